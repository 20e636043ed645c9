#include "backup_routes.h"

#include "support/fake_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <memory>
#include <mutex>

using zorvu::test::FakeReply;
using zorvu::test::FakeRequest;
using zorvu::test::FakeService;

namespace {

const QString kStoragePrefix = QStringLiteral("/storage/");
constexpr int kSlots = 6;
constexpr qint64 kAddressLifetimeSecs = 3600;
constexpr int kMemberId = 10001;
constexpr int kMaxNameLength = 64;

struct Record {
    qint64 id = 0;
    QString name;
    qint64 time = 0;
    int clientVersionId = 0;
    QJsonArray infos;
};

struct Backups {
    std::mutex mutex;
    QList<Record> records;
    qint64 nextId = 1;
    QByteArray secret;
    QString folder;
    QString publicBase;

    QString archivePath(const QString& awsKey) const { return folder + QLatin1Char('/') + storedArchiveName(awsKey); }
};

FakeReply envelope(const QJsonValue& content, int code = 200, const QString& msg = QStringLiteral("ok"))
{
    QJsonObject o{{"code", code}, {"msg", msg}};
    if (!content.isUndefined())
        o.insert("content", content);
    return FakeReply::json(o);
}

FakeReply refusal(int code, const QString& msg)
{
    return envelope(QJsonValue(QJsonValue::Undefined), code, msg);
}

// What the service would say to a request without a sign-in.
bool signedIn(const FakeRequest& request)
{
    return !request.header("authorization").trimmed().isEmpty();
}

// A name the service turns into part of a storage key: one plain path segment.
bool plainSegment(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.size() > 200)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QByteArray signature(const Backups& b, const QByteArray& method, const QString& awsKey, qint64 expires)
{
    const QByteArray text = method + '\n' + awsKey.toUtf8() + '\n' + QByteArray::number(expires);
    return QMessageAuthenticationCode::hash(text, b.secret, QCryptographicHash::Sha256).toHex();
}

QString signedAddress(const Backups& b, const QByteArray& method, const QString& awsKey)
{
    const qint64 expires = QDateTime::currentSecsSinceEpoch() + kAddressLifetimeSecs;
    return b.publicBase + kStoragePrefix + QString::fromLatin1(QUrl::toPercentEncoding(awsKey, "/"))
           + QStringLiteral("?X-Amz-Expires=%1&X-Amz-Signature=").arg(expires)
           + QString::fromLatin1(signature(b, method, awsKey, expires));
}

// The storage key a request's address was signed for, when it was signed for this method
// and has not expired.
std::optional<QString> verifiedKey(const Backups& b, const FakeRequest& request, const QByteArray& method)
{
    const QString key = request.path.mid(kStoragePrefix.size());
    bool ok = false;
    const qint64 expires = request.queryValue(QStringLiteral("X-Amz-Expires")).toLongLong(&ok);
    if (key.isEmpty() || !ok || expires < QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    const QByteArray given = request.queryValue(QStringLiteral("X-Amz-Signature")).toLatin1();
    const QByteArray expected = signature(b, method, key, expires);
    // Same length always (hex of one digest); compare every byte.
    if (given.size() != expected.size())
        return std::nullopt;
    int diff = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        diff |= given.at(i) ^ expected.at(i);
    if (diff != 0)
        return std::nullopt;
    return key;
}

QJsonObject rowOf(const Record& r)
{
    int addons = 0, textures = 0, fonts = 0;
    QSet<QString> accounts;
    for (const QJsonValue& v : r.infos) {
        const QJsonObject info = v.toObject();
        switch (info.value("type").toInt()) {
        case 1: ++addons; break;
        case 4: ++textures; break;
        case 5: ++fonts; break;
        case 2:
        case 3:
        case 6: accounts.insert(info.value("username").toString()); break;
        default: break;
        }
    }
    return {{"id", r.id},
            {"name", r.name},
            {"time", r.time},
            {"client_version_id", r.clientVersionId},
            {"addons_num", addons},
            {"wtf_num", int(accounts.size())},
            {"textures_num", textures},
            {"fonts_num", fonts},
            {"infos", r.infos}};
}

QSet<QString> keysOf(const QList<Record>& records)
{
    QSet<QString> keys;
    for (const Record& r : records) {
        for (const QJsonValue& v : r.infos)
            keys.insert(v.toObject().value("aws_key").toString());
    }
    return keys;
}

} // namespace

QString storedArchiveName(const QString& awsKey)
{
    return QString::fromLatin1(QCryptographicHash::hash(awsKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void registerBackupRoutes(FakeService& service, const QString& publicBase, const QString& storageFolder)
{
    auto b = std::make_shared<Backups>();
    b->folder = storageFolder;
    b->publicBase = publicBase;
    b->secret.resize(32);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(b->secret.data()),
                                         reinterpret_cast<quint32*>(b->secret.data() + b->secret.size()));
    QDir().mkpath(storageFolder);

    const auto guarded = [](FakeService::Responder responder) {
        return [responder = std::move(responder)](const FakeRequest& request) {
            if (!signedIn(request))
                return refusal(1001, QStringLiteral("请先登录"));
            return responder(request);
        };
    };

    service.onRequest("POST", QStringLiteral("/api/backup/check_slot_count"), guarded([b](const FakeRequest&) {
        std::lock_guard lock(b->mutex);
        return envelope(QJsonObject{{"count", int(b->records.size())}});
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/list"), guarded([b](const FakeRequest&) {
        std::lock_guard lock(b->mutex);
        QJsonArray rows;
        // Newest first.
        for (auto it = b->records.crbegin(); it != b->records.crend(); ++it)
            rows.append(rowOf(*it));
        return envelope(rows);
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/upload_sign"), guarded([b](const FakeRequest& request) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        if (!doc.isArray())
            return refusal(400, QStringLiteral("请求格式错误"));
        QJsonArray signedItems;
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject item = v.toObject();
            const QString timeKey = item.value("timeKey").toString();
            const QString key = item.value("key").toString();
            if (!plainSegment(timeKey) || !plainSegment(key))
                return refusal(400, QStringLiteral("无效的文件名"));
            const QString awsKey = QStringLiteral("u%1/%2/%3").arg(kMemberId).arg(timeKey, key);
            signedItems.append(QJsonObject{{"preSignURL", signedAddress(*b, "PUT", awsKey)},
                                           {"key", key},
                                           {"awsKey", awsKey},
                                           {"md5_root", 1}});
        }
        return envelope(signedItems);
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/save"), guarded([b](const FakeRequest& request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QJsonValue version = body.value("client_version_id");
        const QJsonValue infos = body.value("infos");
        if (!version.isDouble() || !infos.isArray() || infos.toArray().isEmpty())
            return refusal(400, QStringLiteral("请求格式错误"));
        for (const QJsonValue& v : infos.toArray()) {
            const QString key = v.toObject().value("aws_key").toString();
            if (key.isEmpty() || !QFile::exists(b->archivePath(key)))
                return refusal(400, QStringLiteral("备份文件没有上传完整"));
        }
        std::lock_guard lock(b->mutex);
        if (b->records.size() >= kSlots)
            return refusal(400, QStringLiteral("您已经到达了备份的上限"));
        Record r;
        r.id = b->nextId++;
        r.time = QDateTime::currentSecsSinceEpoch();
        r.clientVersionId = version.toInt();
        r.infos = infos.toArray();
        b->records.append(r);
        return envelope(QJsonValue(QJsonValue::Undefined));
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/update_name"), guarded([b](const FakeRequest& request) {
        const qint64 id = request.field(QStringLiteral("backup_id")).toLongLong();
        const QString name = request.field(QStringLiteral("name"));
        if (name.size() > kMaxNameLength)
            return refusal(400, QStringLiteral("名字太长"));
        std::lock_guard lock(b->mutex);
        for (Record& r : b->records) {
            if (r.id == id) {
                r.name = name;
                return envelope(QJsonValue(QJsonValue::Undefined));
            }
        }
        return refusal(404, QStringLiteral("备份不存在"));
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/delete"), guarded([b](const FakeRequest& request) {
        const qint64 id = request.field(QStringLiteral("backup_id")).toLongLong();
        std::lock_guard lock(b->mutex);
        for (qsizetype i = 0; i < b->records.size(); ++i) {
            if (b->records.at(i).id != id)
                continue;
            const Record gone = b->records.takeAt(i);
            // Archives no other backup names go with it.
            const QSet<QString> kept = keysOf(b->records);
            for (const QString& key : keysOf({gone})) {
                if (!kept.contains(key))
                    QFile::remove(b->archivePath(key));
            }
            return envelope(QJsonValue(QJsonValue::Undefined));
        }
        return refusal(404, QStringLiteral("备份不存在"));
    }));

    // Addresses only for archives that are stored; the restore reports the rest missing.
    service.onRequest("POST", QStringLiteral("/api/backup/get_aws_download_url"), guarded([b](const FakeRequest& request) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        if (!doc.isArray())
            return refusal(400, QStringLiteral("请求格式错误"));
        QJsonArray addresses;
        for (const QJsonValue& v : doc.array()) {
            const QString key = v.toObject().value("aws_key").toString();
            if (!key.isEmpty() && QFile::exists(b->archivePath(key)))
                addresses.append(QJsonObject{{"aws_key", key}, {"download_url", signedAddress(*b, "GET", key)}});
        }
        return envelope(addresses);
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/get_aws_download_url_single"),
                      guarded([b](const FakeRequest& request) {
                          const QString key = request.field(QStringLiteral("aws_key"));
                          if (key.isEmpty() || !QFile::exists(b->archivePath(key)))
                              return refusal(404, QStringLiteral("文件不存在"));
                          return envelope(QJsonObject{{"aws_key", key}, {"download_url", signedAddress(*b, "GET", key)}});
                      }));

    service.onPrefix("PUT", kStoragePrefix, [b](const FakeRequest& request) {
        const std::optional<QString> key = verifiedKey(*b, request, "PUT");
        if (!key)
            return FakeReply::withStatus(403, "signature does not match");
        QSaveFile file(b->archivePath(*key));
        if (!file.open(QIODevice::WriteOnly) || file.write(request.body) != request.body.size() || !file.commit())
            return FakeReply::withStatus(507, "cannot store the object");
        const QByteArray etag = '"' + QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex() + '"';
        return FakeReply::bytes({}, {}, 200).withHeader("ETag", etag);
    });

    service.onPrefix("GET", kStoragePrefix, [b](const FakeRequest& request) {
        const std::optional<QString> key = verifiedKey(*b, request, "GET");
        if (!key)
            return FakeReply::withStatus(403, "signature does not match");
        QFile file(b->archivePath(*key));
        if (!file.open(QIODevice::ReadOnly))
            return FakeReply::withStatus(404, "no such object");
        return FakeReply::bytes(file.readAll(), "application/x-bzip2");
    });
}
