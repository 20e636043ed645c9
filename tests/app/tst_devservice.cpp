/*
 * Runs the development service as a child process on two free ports and checks over plain HTTP the
 * calls it answers: the probe and configuration on both hosts, banners and slides with their
 * pictures, the live and version calls, the demo user, resources, and a backup sent up and fetched
 * back through signed addresses. initTestCase starts the process and reads its output until it
 * prints ready; every test after that shares this one process. The last slot stops the service and
 * checks that its storage folder is gone, so it relies on QtTest running slots in the order they
 * are declared.
 */
#include "child_process.h"
#include "support/free_port.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>

namespace {

// status stays 0 when no HTTP status came back, as after a refused connection or a timeout.
struct Reply {
    int status = 0;
    QByteArray body;
};

// Sends one request and runs a local event loop until it finishes; a transfer that stalls for 5 s
// is aborted, so the loop cannot wait forever on a silent service. The authorization header and
// JSON content type are set only when given.
Reply send(const QByteArray& method, const QString& address, const QByteArray& body = {},
           const QByteArray& token = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(5000);
    if (!token.isEmpty())
        request.setRawHeader("authorization", token);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Read before deleteLater takes effect, which happens only once control returns to an event
    // loop.
    Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return result;
}

// Unwraps the service's envelope: content only when code is 200, otherwise an empty object, so a
// failed call shows up as missing fields.
QJsonObject content(const Reply& reply)
{
    const QJsonObject envelope = QJsonDocument::fromJson(reply.body).object();
    return envelope.value("code").toInt() == 200 ? envelope.value("content").toObject() : QJsonObject();
}

} // namespace

class TestDevService : public QObject {
    Q_OBJECT

    QProcess m_service;
    int m_primary = 0;
    int m_fallback = 0;

private slots:
    void initTestCase()
    {
        m_primary = zorvu::test::freePort();
        m_fallback = zorvu::test::freePort();
        // The service needs two distinct ports.
        QVERIFY(m_primary != m_fallback);
        m_service.start(QStringLiteral(ZORVU_DEVSERVICE),
                        {"--primary-port", QString::number(m_primary), "--fallback-port", QString::number(m_fallback)});
        QVERIFY(m_service.waitForStarted(5000));
        QByteArray out;
        // Collects stdout across reads until the ready line appears, since it may arrive in
        // pieces; 10 s without output fails with the service's stderr as the message.
        while (!out.contains("ready")) {
            QVERIFY2(m_service.waitForReadyRead(10000), m_service.readAllStandardError().constData());
            out += m_service.readAllStandardOutput();
        }
    }

    void cleanupTestCase() { zorvu::test::endChild(m_service); }

    void bothHostsAnswerTheProbeAndServeTheConfiguration()
    {
        for (int port : {m_primary, m_fallback}) {
            const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
            // A GET on the bare base address is the probe and must answer 200 on each port.
            QCOMPARE(send("GET", base).status, 200);
            const QJsonObject config = content(send("GET", base + "api/index/get_config"));
            QCOMPARE(config.value("open_slide_177").toString(), QStringLiteral("on"));
            // Full addresses point at the primary host, where the launcher looks first.
            const QString advertisement = config.value("left_adv_image").toString();
            QVERIFY2(advertisement.startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(m_primary)), qPrintable(advertisement));
            // The address must fetch and decode as a picture.
            QVERIFY(!QImage::fromData(send("GET", advertisement).body).isNull());
        }
    }

    void bannerSlotsAndSlidesHavePictures()
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(m_primary);
        const QJsonObject slots_ = content(send("POST", base + "api/slide/data"));
        for (const char* slot : {"banner_1", "banner_2", "banner_3", "banner_4", "banner_5", "banner_6", "banner_super_macro"}) {
            const QJsonObject banner = slots_.value(slot).toObject();
            QVERIFY2(!banner.isEmpty(), slot);
            // Banner links are full https addresses.
            QCOMPARE(banner.value("url").toString().left(8), QStringLiteral("https://"));
            // Banner pictures are served from static/ under the primary host.
            QVERIFY2(!QImage::fromData(send("GET", base + "static/" + banner.value("image").toString()).body).isNull(), slot);
        }
        const QJsonArray slides = QJsonDocument::fromJson(send("POST", base + "api/slide/list").body)
                                      .object().value("content").toArray();
        QVERIFY(!slides.isEmpty());
        for (const QJsonValue& slide : slides) {
            QCOMPARE(slide.toObject().value("c0_id").toInt(), 178);
            QVERIFY(!QImage::fromData(send("GET", base + "static/" + slide.toObject().value("image").toString()).body).isNull());
        }
    }

    void liveAndTheDemoUserAnswer()
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(m_fallback);
        // Asked of the fallback port, so the second host answers these calls too.
        QCOMPARE(send("POST", base + "api/index/live").status, 200);
        // The running version: no update panel during development runs.
        QCOMPARE(content(send("POST", base + "api/index/get_new_version_info")).value("version").toString(),
                 QStringLiteral(ZORVU_VERSION));
        const QJsonObject user = content(send("POST", base + "api/afdian/refresh_token"));
        QVERIFY(!user.value("token").toString().isEmpty());
        QVERIFY(!user.value("name").toString().isEmpty());
        // The avatar is a full address that must decode as a picture.
        QVERIFY(!QImage::fromData(send("GET", user.value("avatar").toString()).body).isNull());
    }

    void resourcesOfEachKindAndAFileForTheBuiltInDownload()
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(m_primary);
        const QJsonArray list = content(send("POST", base + "api/yellow/page")).value("list").toArray();
        QList<int> types;
        for (const QJsonValue& item : list)
            types << item.toObject().value("download_type").toInt();
        // Exactly three resources with download types 4, 1 and 2 in that order; the first one's
        // address must serve a non-empty file.
        QCOMPARE(types, (QList<int>{4, 1, 2}));
        const Reply file = send("GET", list.first().toObject().value("address").toString());
        QCOMPARE(file.status, 200);
        QVERIFY(!file.body.isEmpty());
    }

    void aBackupIsStoredListedAndServedBack()
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(m_primary);
        const QByteArray token = "dev-token-10001";
        // The signing body is a JSON array of items with timeKey, key and md5; the content array
        // gives back one item per entry with preSignURL and awsKey.
        const QJsonArray signedItems = QJsonDocument::fromJson(
            send("POST", base + "api/backup/upload_sign", R"([{"timeKey":"t","key":"addons_A.tbz","md5":""}])", token).body)
                                           .object().value("content").toArray();
        QCOMPARE(signedItems.size(), 1);
        const QJsonObject item = signedItems.first().toObject();
        // The signed address takes the archive bytes with a PUT.
        QCOMPARE(send("PUT", item.value("preSignURL").toString(), "bz archive").status, 200);
        // The record names the uploaded archive through its awsKey under one info of type 1.
        const QJsonObject record{{"client_version_id", 1},
                                 {"infos", QJsonArray{QJsonObject{{"type", 1}, {"name", "A"}, {"aws_key", item.value("awsKey")}}}}};
        QCOMPARE(QJsonDocument::fromJson(send("POST", base + "api/backup/save", QJsonDocument(record).toJson(), token).body)
                     .object().value("code").toInt(), 200);
        const QJsonArray rows = QJsonDocument::fromJson(send("POST", base + "api/backup/list", {}, token).body)
                                    .object().value("content").toArray();
        // Newest first, above the demo backup the service made at start.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().toObject().value("addons_num").toInt(), 1);
        QCOMPARE(rows.last().toObject().value("name").toString(), QStringLiteral("演示备份"));
        // The returned download_url must give back exactly the bytes that were uploaded.
        const QJsonArray addresses = QJsonDocument::fromJson(
            send("POST", base + "api/backup/get_aws_download_url?open_zorvu_aws_proxy=0",
                 QJsonDocument(QJsonArray{QJsonObject{{"aws_key", item.value("awsKey")}}}).toJson(), token).body)
                                         .object().value("content").toArray();
        QCOMPARE(addresses.size(), 1);
        QCOMPARE(send("GET", addresses.first().toObject().value("download_url").toString()).body, QByteArray("bz archive"));
    }

    void aTakenPortEndsTheServiceWithAnError()
    {
        // The running service already holds the primary port, so this second one must exit with
        // code 1 and say "cannot listen" on stderr.
        QProcess second;
        second.start(QStringLiteral(ZORVU_DEVSERVICE),
                     {"--primary-port", QString::number(m_primary), "--fallback-port", QString::number(zorvu::test::freePort())});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("cannot listen"));
    }

    void theStorageFolderGoesWithTheService()
    {
        // TMPDIR is this test's own: the folder the service made is the only one there.
        const QDir temp(QDir::tempPath());
        const QStringList folders = temp.entryList({"zorvu-devservice-*"}, QDir::Dirs);
        QCOMPARE(folders.size(), 1);
        // Ending the child must count as a normal exit, and the folder must be gone afterwards.
        zorvu::test::endChild(m_service);
        QCOMPARE(m_service.exitStatus(), QProcess::NormalExit);
        QVERIFY(!temp.exists(folders.first()));
    }
};

QTEST_GUILESS_MAIN(TestDevService)
#include "tst_devservice.moc"
