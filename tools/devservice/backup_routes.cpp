/*
 * Holds cloud backup records in memory and serves the backup routes on a FakeService: slot
 * counting, listing, upload signing, saving, renaming, deleting, download addresses, and the
 * storage PUT and GET that write and read archive files. Archives live in one folder, each file
 * named by the SHA-256 hex of its key. Storage requests need a signature made from a per-instance
 * random secret, the method, the key and an expiry. Records are guarded by m_mutex, which the
 * route lambdas also take directly; the keys-in-use and public-key callbacks are copied under the
 * lock and called outside it. A client asks upload_sign for addresses, PUTs each archive, then
 * calls save, which refuses any info whose archive is not stored yet.
 */
#include "backup_routes.h"

#include "replies.h"
#include "support/fake_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

using zorvu::test::FakeReply;
using zorvu::test::FakeRequest;
using zorvu::test::FakeService;
using namespace devservice;

namespace {

// Signed addresses put the key after this path, and verifiedKey strips exactly this many
// characters from the request path to get the key back.
const QString kStoragePrefix = QStringLiteral("/storage/");
// A signed address stays valid for one hour after it is made.
constexpr qint64 kAddressLifetimeSecs = 3600;
// Longest name update_name accepts, counted in UTF-16 code units because QString::size is used.
constexpr int kMaxNameLength = 64;

// A name the service turns into part of a storage key: one plain path segment.
bool plainSegment(const QString& name)
{
    // Refuses an empty name, the dot segments and anything over 200 UTF-16 units. Then any slash,
    // backslash or control character is refused, so the name cannot add or climb a path level.
    if (name.isEmpty() || name == u"." || name == u".." || name.size() > 200)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// A lone surrogate is no character: filed under a lossy conversion, two keys would become
// one object. A real service refuses such text, so the launcher must never send it.
bool isWellFormed(const QString& text)
{
    // Walks the UTF-16 units: a high surrogate followed by a low one is a valid pair, and both
    // units are skipped. Any other surrogate fails, such as a low one first or a high one at the
    // end. For example, "a" plus U+D83D fails, while "a" plus U+D83D U+DE00 passes.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

// The file name for a key is the 64-character lowercase hex SHA-256 of its UTF-8 bytes. Any key,
// slashes included, therefore maps to one flat name in the folder, and the same key always maps to
// the same file.
QString storedArchiveName(const QString& awsKey)
{
    return QString::fromLatin1(QCryptographicHash::hash(awsKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Draws a 32-byte secret from the system generator, as eight 32-bit words written straight into
// the byte array, and creates the folder if it is missing. Each instance has its own secret, so
// addresses signed by another instance fail verification.
CloudBackups::CloudBackups(const QString& publicBase, const QString& storageFolder)
    : m_folder(storageFolder), m_publicBase(publicBase)
{
    m_secret.resize(32);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(m_secret.data()),
                                         reinterpret_cast<quint32*>(m_secret.data() + m_secret.size()));
    QDir().mkpath(storageFolder);
}

QString CloudBackups::archivePath(const QString& awsKey) const
{
    return m_folder + QLatin1Char('/') + storedArchiveName(awsKey);
}

bool CloudBackups::isStored(const QString& awsKey) const
{
    // An empty key is never stored. Any other key counts as stored as soon as its file exists,
    // whatever its contents.
    return !awsKey.isEmpty() && QFile::exists(archivePath(awsKey));
}

// Counts infos by their numeric type: type 1 as addons, 4 as textures and 5 as fonts. Types 2, 3
// and 6 count by distinct username, so two such infos of one user add 1 to wtf_num. Other types
// count nowhere.
QJsonObject contentCounts(const QJsonArray& infos)
{
    int addons = 0, textures = 0, fonts = 0;
    QSet<QString> accounts;
    for (const QJsonValue& v : infos) {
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
    return {{"addons_num", addons}, {"wtf_num", int(accounts.size())}, {"textures_num", textures}, {"fonts_num", fonts}};
}

namespace {

// The signed text is the method, the key in UTF-8 and the expiry seconds, joined by newlines. An
// address made for PUT therefore fails for GET, and for any other key or expiry. The HMAC-SHA-256
// comes back as 64 hex characters.
QByteArray signature(const QByteArray& secret, const QByteArray& method, const QString& awsKey, qint64 expires)
{
    const QByteArray text = method + '\n' + awsKey.toUtf8() + '\n' + QByteArray::number(expires);
    return QMessageAuthenticationCode::hash(text, secret, QCryptographicHash::Sha256).toHex();
}

} // namespace

QString CloudBackups::signedAddress(const QByteArray& method, const QString& awsKey) const
{
    // The expiry is an absolute epoch second, one lifetime from now, and travels in the query in
    // clear. The signature binds it, so editing it fails verification.
    const qint64 expires = QDateTime::currentSecsSinceEpoch() + kAddressLifetimeSecs;
    // The key is percent-encoded with slashes kept, so its segments appear as path levels under
    // the storage prefix.
    return m_publicBase + kStoragePrefix + QString::fromLatin1(QUrl::toPercentEncoding(awsKey, "/"))
           + QStringLiteral("?X-Amz-Expires=%1&X-Amz-Signature=").arg(expires)
           + QString::fromLatin1(signature(m_secret, method, awsKey, expires));
}

std::optional<QString> CloudBackups::verifiedKey(const QString& path, const QString& expiresText, const QByteArray& given,
                                                 const QByteArray& method) const
{
    // The key is whatever follows the prefix. An empty key, an expiry that does not parse, or one
    // already past is refused before any hashing.
    const QString key = path.mid(kStoragePrefix.size());
    bool ok = false;
    const qint64 expires = expiresText.toLongLong(&ok);
    if (key.isEmpty() || !ok || expires < QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    const QByteArray expected = signature(m_secret, method, key, expires);
    // Same length always (hex of one digest); compare every byte.
    if (given.size() != expected.size())
        return std::nullopt;
    // Differences are OR-ed over every byte rather than stopping at the first mismatch.
    int diff = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        diff |= given.at(i) ^ expected.at(i);
    if (diff != 0)
        return std::nullopt;
    return key;
}

std::optional<qint64> CloudBackups::add(qint64 memberId, int clientVersionId, const QString& name, const QJsonArray& infos)
{
    // Counting the member's records and appending happen under one lock, so two concurrent saves
    // cannot both take the last slot below kSlots.
    std::lock_guard lock(m_mutex);
    const auto own = std::count_if(m_records.cbegin(), m_records.cend(),
                                   [memberId](const Record& r) { return r.memberId == memberId; });
    if (own >= kSlots)
        return std::nullopt;
    Record r;
    // Record ids and item ids come from two separate counters. Each info gets a fresh id field,
    // replacing any id the client sent.
    r.id = m_nextId++;
    r.memberId = memberId;
    r.name = name;
    r.time = QDateTime::currentSecsSinceEpoch();
    r.clientVersionId = clientVersionId;
    for (const QJsonValue& v : infos) {
        QJsonObject item = v.toObject();
        item.insert("id", m_nextItemId++);
        r.infos.append(item);
    }
    m_records.append(r);
    return r.id;
}

// Only a record with this id owned by this member is found; another member's record counts as
// absent. Every asked item id must occur in the record, or nothing is returned. Duplicate ids
// collapse in the set, and items come back in record order, not asked order.
std::optional<CloudBackups::Picked> CloudBackups::items(qint64 memberId, qint64 backupId, const QList<qint64>& itemIds) const
{
    std::lock_guard lock(m_mutex);
    for (const Record& r : m_records) {
        if (r.id != backupId || r.memberId != memberId)
            continue;
        Picked picked{r.clientVersionId, {}};
        QSet<qint64> wanted(itemIds.cbegin(), itemIds.cend());
        for (const QJsonValue& v : r.infos) {
            if (wanted.remove(v.toObject().value("id").toInteger()))
                picked.items.append(v);
        }
        if (!wanted.isEmpty())
            return std::nullopt;
        return picked;
    }
    return std::nullopt;
}

void CloudBackups::setKeysInUse(std::function<QSet<QString>()> keysInUse)
{
    std::lock_guard lock(m_mutex);
    m_keysInUse = std::move(keysInUse);
}

void CloudBackups::setPublicKeys(std::function<bool(const QString&)> isPublic)
{
    std::lock_guard lock(m_mutex);
    m_isPublic = std::move(isPublic);
}

// With no callback set, or with an empty key, a key is never public.
bool CloudBackups::isPublic(const QString& awsKey) const
{
    std::function<bool(const QString&)> isPublic;
    {
        std::lock_guard lock(m_mutex);
        isPublic = m_isPublic;
    }
    // Asked outside the lock: the shares' store asks the backups too.
    return !awsKey.isEmpty() && isPublic && isPublic(awsKey);
}

// Collects the aws_key of every info across the records. An info without one adds an empty string.
QSet<QString> CloudBackups::keysOf(const QList<Record>& records)
{
    QSet<QString> keys;
    for (const Record& r : records) {
        for (const QJsonValue& v : r.infos)
            keys.insert(v.toObject().value("aws_key").toString());
    }
    return keys;
}

namespace {

// A listed row carries the stored fields, with the four counts from contentCounts merged in at the
// top level.
QJsonObject rowOf(qint64 id, const QString& name, qint64 time, int clientVersionId, const QJsonArray& infos)
{
    QJsonObject row{{"id", id}, {"name", name}, {"time", time}, {"client_version_id", clientVersionId}, {"infos", infos}};
    const QJsonObject counts = contentCounts(infos);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

} // namespace

void registerBackupRoutes(FakeService& service, const std::shared_ptr<CloudBackups>& backups)
{
    // Each route captures a copy of the shared pointer, so the backups live as long as any handler
    // holding it.
    const auto b = backups;

    // Counts the member's records the same way add() counts them against the slot cap.
    service.onRequest("POST", QStringLiteral("/api/backup/check_slot_count"), signedIn([b](const Member& m, const FakeRequest&) {
        std::lock_guard lock(b->m_mutex);
        const auto own = std::count_if(b->m_records.cbegin(), b->m_records.cend(),
                                       [&m](const CloudBackups::Record& r) { return r.memberId == m.id; });
        return envelope(QJsonObject{{"count", int(own)}});
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/list"), signedIn([b](const Member& m, const FakeRequest&) {
        std::lock_guard lock(b->m_mutex);
        QJsonArray rows;
        // Newest first.
        for (auto it = b->m_records.crbegin(); it != b->m_records.crend(); ++it) {
            if (it->memberId == m.id)
                rows.append(rowOf(it->id, it->name, it->time, it->clientVersionId, it->infos));
        }
        return envelope(rows);
    }));

    // Pictures and archives alike: their keys carry the marker by which the launcher knows a
    // picture that is stored already.
    service.onRequest("POST", QStringLiteral("/api/backup/upload_sign"), signedIn([b](const Member& m, const FakeRequest& request) {
        // The body must be a JSON array. One bad entry refuses the whole request, so no address is
        // returned for the others.
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        if (!doc.isArray())
            return refusal(400, QStringLiteral("请求格式错误"));
        QJsonArray signedItems;
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject item = v.toObject();
            const QString timeKey = item.value("timeKey").toString();
            const QString key = item.value("key").toString();
            if (!plainSegment(timeKey) || !plainSegment(key) || !isWellFormed(timeKey) || !isWellFormed(key))
                return refusal(400, QStringLiteral("无效的文件名"));
            // Example: member 7, timeKey "t1" and key "a.bz2" give "static0407/u7/t1/a.bz2". Both
            // parts were checked as single segments, so the key stays under the member's own
            // prefix.
            const QString awsKey = QStringLiteral("static0407/u%1/%2/%3").arg(m.id).arg(timeKey, key);
            signedItems.append(QJsonObject{{"preSignURL", b->signedAddress("PUT", awsKey)},
                                           {"key", key},
                                           {"awsKey", awsKey},
                                           {"md5_root", 1}});
        }
        return envelope(signedItems);
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/save"), signedIn([b](const Member& m, const FakeRequest& request) {
        // A non-numeric client_version_id or missing or empty infos is refused. Then every listed
        // text field must be well-formed and every archive already PUT before add() takes a slot.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QJsonValue version = body.value("client_version_id");
        const QJsonValue infos = body.value("infos");
        if (!version.isDouble() || !infos.isArray() || infos.toArray().isEmpty())
            return refusal(400, QStringLiteral("请求格式错误"));
        for (const QJsonValue& v : infos.toArray()) {
            const QJsonObject info = v.toObject();
            for (const char* field : {"aws_key", "name", "server_name", "username", "char_name", "version"}) {
                if (!isWellFormed(info.value(QLatin1String(field)).toString()))
                    return refusal(400, QStringLiteral("无效的名称"));
            }
            if (!b->isStored(info.value("aws_key").toString()))
                return refusal(400, QStringLiteral("备份文件没有上传完整"));
        }
        // A new backup starts with an empty name. add() returns nothing once the member is at the
        // cap.
        if (!b->add(m.id, version.toInt(), QString(), infos.toArray()))
            return refusal(400, QStringLiteral("您已经到达了备份的上限"));
        return done();
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/update_name"), signedIn([b](const Member& m, const FakeRequest& request) {
        const qint64 id = request.field(QStringLiteral("backup_id")).toLongLong();
        const QString name = request.field(QStringLiteral("name"));
        // The length is checked before the lock is taken. Only a record with this id owned by the
        // caller is renamed; any other id gets 404.
        if (name.size() > kMaxNameLength)
            return refusal(400, QStringLiteral("名字太长"));
        std::lock_guard lock(b->m_mutex);
        for (CloudBackups::Record& r : b->m_records) {
            if (r.id == id && r.memberId == m.id) {
                r.name = name;
                return done();
            }
        }
        return refusal(404, QStringLiteral("备份不存在"));
    }));

    service.onRequest("POST", QStringLiteral("/api/backup/delete"), signedIn([b](const Member& m, const FakeRequest& request) {
        const qint64 id = request.field(QStringLiteral("backup_id")).toLongLong();
        // Takes the removed record's keys and drops those still used by the remaining records,
        // then drops those the keys-in-use callback reports, and deletes only the files left.
        // Example: a record holds keys A and B, another backup holds B, and the callback returns
        // A, so no file is deleted.
        QSet<QString> unnamed;
        std::function<QSet<QString>()> keysInUse;
        {
            std::lock_guard lock(b->m_mutex);
            const auto gone = std::find_if(b->m_records.begin(), b->m_records.end(),
                                           [&](const CloudBackups::Record& r) { return r.id == id && r.memberId == m.id; });
            if (gone == b->m_records.end())
                return refusal(404, QStringLiteral("备份不存在"));
            unnamed = CloudBackups::keysOf({*gone});
            b->m_records.erase(gone);
            unnamed.subtract(CloudBackups::keysOf(b->m_records));
            keysInUse = b->m_keysInUse;
        }
        // Asked outside the lock: the shares' store asks the backups too.
        if (keysInUse)
            unnamed.subtract(keysInUse());
        for (const QString& key : unnamed)
            QFile::remove(b->archivePath(key));
        return done();
    }));

    // A reader needs no account for the pictures of the shares anyone may read; the rest
    // (backup archives, a member's private share) is for members only.
    const auto mayFetch = [b](const FakeRequest& request, const QStringList& keys) {
        return memberOf(request) || std::all_of(keys.cbegin(), keys.cend(), [b](const QString& key) { return b->isPublic(key); });
    };

    // Addresses only for archives that are stored; the restore reports the rest missing.
    service.onRequest("POST", QStringLiteral("/api/backup/get_aws_download_url"), [b, mayFetch](const FakeRequest& request) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        // A malformed body from a signed-in caller gets 400, but an anonymous caller gets the same
        // answer as a refused fetch.
        if (!doc.isArray())
            return memberOf(request) ? refusal(400, QStringLiteral("请求格式错误")) : notSignedIn();
        QStringList keys;
        for (const QJsonValue& v : doc.array()) {
            keys << v.toObject().value("aws_key").toString();
            if (!isWellFormed(keys.last()))
                return refusal(400, QStringLiteral("无效的文件名"));
        }
        if (!mayFetch(request, keys))
            return notSignedIn();
        QJsonArray addresses;
        // Keys whose archive is not stored are left out, so the reply can hold fewer entries than
        // the request.
        for (const QString& key : std::as_const(keys)) {
            if (b->isStored(key))
                addresses.append(QJsonObject{{"aws_key", key}, {"download_url", b->signedAddress("GET", key)}});
        }
        return envelope(addresses);
    });

    service.onRequest("POST", QStringLiteral("/api/backup/get_aws_download_url_single"), [b, mayFetch](const FakeRequest& request) {
        const QString key = request.field(QStringLiteral("aws_key"));
        if (!isWellFormed(key))
            return refusal(400, QStringLiteral("无效的文件名"));
        if (!mayFetch(request, {key}))
            return notSignedIn();
        // Unlike the batch route, a key that is not stored is a 404 here.
        if (!b->isStored(key))
            return refusal(404, QStringLiteral("文件不存在"));
        return envelope(QJsonObject{{"aws_key", key}, {"download_url", b->signedAddress("GET", key)}});
    });

    // Reads the expiry and signature from the query. The method is passed in, so an address signed
    // for GET fails on PUT.
    const auto verified = [b](const FakeRequest& request, const QByteArray& method) {
        return b->verifiedKey(request.path, request.queryValue(QStringLiteral("X-Amz-Expires")),
                              request.queryValue(QStringLiteral("X-Amz-Signature")).toLatin1(), method);
    };

    service.onPrefix("PUT", kStoragePrefix, [b, verified](const FakeRequest& request) {
        const std::optional<QString> key = verified(request, "PUT");
        if (!key)
            return FakeReply::withStatus(403, "signature does not match");
        // QSaveFile writes to a temporary file and replaces the archive only on commit, so a
        // failed or short write leaves any earlier archive intact and is reported as 507.
        QSaveFile file(b->archivePath(*key));
        if (!file.open(QIODevice::WriteOnly) || file.write(request.body) != request.body.size() || !file.commit())
            return FakeReply::withStatus(507, "cannot store the object");
        // The ETag is the quoted MD5 hex of the body as received.
        const QByteArray etag = '"' + QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex() + '"';
        return FakeReply::bytes({}, {}, 200).withHeader("ETag", etag);
    });

    service.onPrefix("GET", kStoragePrefix, [b, verified](const FakeRequest& request) {
        const std::optional<QString> key = verified(request, "GET");
        if (!key)
            return FakeReply::withStatus(403, "signature does not match");
        // A valid signature for a key whose file is absent gets 404. The body is always labelled
        // as bzip2.
        QFile file(b->archivePath(*key));
        if (!file.open(QIODevice::ReadOnly))
            return FakeReply::withStatus(404, "no such object");
        return FakeReply::bytes(file.readAll(), "application/x-bzip2");
    });
}
