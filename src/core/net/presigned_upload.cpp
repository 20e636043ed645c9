/*
 * Uploads one file to a signed address and retries after failures. Everything one upload needs
 * sits in a shared Upload that each callback and timer holds, so it outlives every attempt.
 * uploadAttempt sends a PUT whose body is read from the file. Any failure goes to attemptFailed,
 * which after a pause starts the next attempt or, once the attempt limit is reached, reports
 * failure.
 */
#include "core/net/presigned_upload.h"

#include "core/log/log.h"
#include "core/net/endpoints.h"
#include "core/net/http.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace zorvu {

namespace {

struct Upload {
    QString path;
    QString url;
    QPointer<QObject> context;
    bool hadContext = false;
    std::function<void(bool)> done;
    int attempts = 0;

    // hadContext tells a null context, which never counts as gone, apart from one that was
    // destroyed.
    bool gone() const { return hadContext && !context; }
    // QTimer needs a live receiver; without a context the application object stands in.
    QObject* timerContext() const { return context ? context.data() : QCoreApplication::instance(); }
};

// A storage error body names the request, signature included: only its code is shown.
QString storageErrorCode(const QByteArray& body)
{
    static const QRegularExpression code(QStringLiteral("<Code>([A-Za-z0-9.]{1,64})</Code>"));
    return code.match(QString::fromUtf8(body)).captured(1);
}

void uploadAttempt(const std::shared_ptr<Upload>& up);

void attemptFailed(const std::shared_ptr<Upload>& up)
{
    printConsoleLine(QStringLiteral("Error uploading file: 尝试重连 %1").arg(up->attempts));
    QTimer::singleShot(upload::kPauseMs, up->timerContext(), [up] {
        if (up->gone())
            return;
        if (up->attempts >= upload::kAttempts)
            up->done(false);
        else
            uploadAttempt(up);
    });
}

void uploadAttempt(const std::shared_ptr<Upload>& up)
{
    // Counted before sending: with a limit of 4, the fourth failure finds attempts at 4 and ends
    // with done(false).
    ++up->attempts;
    HttpClient::Request request;
    request.method = "PUT";
    // Parsed from its encoded form, so the query goes out byte for byte as it was signed.
    request.url = QUrl::fromEncoded(up->url.toUtf8(), QUrl::StrictMode);
    request.headers = {{"x-amz-acl", "private"}};
    request.body = RequestBody::raw({}, "application/x-bzip2");
    request.bodyFilePath = up->path;
    // An address that cannot be parsed still uses up an attempt and goes through the pause.
    if (!request.url.isValid()) {
        ddErr(QString(), QStringLiteral("not a valid address: ") + redactedAddress(QUrl(up->url)));
        attemptFailed(up);
        return;
    }
    getUploadDio().send(request, up->context, [up](const HttpResult& result) {
        if (result.ok() && result.status == 200) {
            up->done(true);
            return;
        }
        // Status 0 means no reply arrived, so there is no storage body to read a code from.
        if (result.status != 0) {
            const QString code = storageErrorCode(result.body);
            printConsoleLine(QStringLiteral("上传错误: %1%2").arg(result.status).arg(code.isEmpty() ? QString() : QLatin1Char(' ') + code));
        } else {
            ddErr(QString(), result.details());
        }
        attemptFailed(up);
    });
}

} // namespace

void uploadFileToPreSignedUrl(const QString& path, const QString& url, QObject* context,
                              std::function<void(bool)> done, int md5Root)
{
    auto up = std::make_shared<Upload>();
    up->path = path;
    up->url = url;
    up->context = context;
    up->hadContext = context != nullptr;
    up->done = std::move(done);
    if (md5Root == 0) {
        printConsoleLine(QStringLiteral("叶子节点不用上传 ") + path);
        // Deferred, so done runs only after this call has returned.
        QTimer::singleShot(0, up->timerContext(), [up] { up->done(true); });
        return;
    }
    uploadAttempt(up);
}

} // namespace zorvu
