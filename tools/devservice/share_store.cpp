/*
 * Keeps every share record, like and comment of the development service in memory, with one list
 * of JSON records per family. Each public method takes the mutex. Records get per-family ids from
 * add, likes are kept as "family/id/member" keys, and comments sit in one list across all
 * families. remove drops a record together with its likes and comments. Likes and comments keep
 * love_num and comment_num on the record in step.
 */
#include "share_store.h"

#include "backup_routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

ShareStore::ShareStore(std::shared_ptr<CloudBackups> backups) : m_backups(std::move(backups)) {}

// Every caller in this file holds the mutex. The returned pointer stays valid only until that
// family's list changes.
QJsonObject* ShareStore::recordOf(Family family, qint64 id)
{
    for (QJsonObject& record : m_records[family]) {
        if (record.value("id").toInteger() == id)
            return &record;
    }
    return nullptr;
}

QString ShareStore::likeKey(Family family, qint64 id, qint64 member)
{
    // For example, id 5 and member 10001 give "<family>/5/10001".
    return QStringLiteral("%1/%2/%3").arg(int(family)).arg(id).arg(member);
}

qint64 ShareStore::add(Family family, QJsonObject record)
{
    std::lock_guard lock(m_mutex);
    qint64& next = m_nextId[family];
    // Pre-increment, so each new id is above every id the family has given. Ids of removed records
    // are not reused.
    const qint64 id = ++next;
    record.insert("id", id);
    // Counts the caller already set are kept; any missing count starts at 0.
    for (const char* count : {"love_num", "comment_num"}) {
        if (!record.contains(QLatin1String(count)))
            record.insert(QLatin1String(count), 0);
    }
    m_records[family].append(record);
    return id;
}

std::optional<QJsonObject> ShareStore::find(Family family, qint64 id) const
{
    std::lock_guard lock(m_mutex);
    // const_cast only reuses the lookup; the record is copied out and is not changed.
    if (const QJsonObject* record = const_cast<ShareStore*>(this)->recordOf(family, id))
        return *record;
    return std::nullopt;
}

QList<QJsonObject> ShareStore::all(Family family) const
{
    std::lock_guard lock(m_mutex);
    QList<QJsonObject> list = m_records.value(family);
    // add appends, so reversing puts the newest record first.
    std::reverse(list.begin(), list.end());
    return list;
}

bool ShareStore::change(Family family, qint64 id, const std::function<void(QJsonObject&)>& edit)
{
    std::lock_guard lock(m_mutex);
    QJsonObject* record = recordOf(family, id);
    if (!record)
        return false;
    // The edit runs while the lock is held, against the stored record itself.
    edit(*record);
    return true;
}

bool ShareStore::remove(Family family, qint64 id)
{
    std::lock_guard lock(m_mutex);
    QList<QJsonObject>& records = m_records[family];
    const auto gone = std::find_if(records.begin(), records.end(),
                                   [id](const QJsonObject& r) { return r.value("id").toInteger() == id; });
    if (gone == records.end())
        return false;
    records.erase(gone);
    // "<family>/5/0" chopped to "<family>/5/" matches every member's like on record 5 but not on
    // record 50, because the slash ends the id.
    const QString prefix = likeKey(family, id, 0).chopped(1);
    m_likes.removeIf([&prefix](const QString& key) { return key.startsWith(prefix); });
    m_comments.removeIf([family, id](const Comment& c) { return c.family == family && c.itemId == id; });
    return true;
}

bool ShareStore::likes(Family family, qint64 id, qint64 member) const
{
    std::lock_guard lock(m_mutex);
    return m_likes.contains(likeKey(family, id, member));
}

bool ShareStore::setLike(Family family, qint64 id, qint64 member, bool like)
{
    std::lock_guard lock(m_mutex);
    QJsonObject* record = recordOf(family, id);
    if (!record)
        return false;
    const QString key = likeKey(family, id, member);
    // Asking for the state already held changes nothing and still returns true, so repeated likes
    // do not inflate love_num.
    if (like == m_likes.contains(key))
        return true;
    if (like)
        m_likes.insert(key);
    else
        m_likes.remove(key);
    // Moves love_num by one, never below 0.
    record->insert("love_num", std::max<qint64>(0, record->value("love_num").toInteger() + (like ? 1 : -1)));
    return true;
}

QList<QJsonObject> ShareStore::comments(Family family, qint64 itemId, qint64 lessThanId, int count, qint64 viewer) const
{
    std::lock_guard lock(m_mutex);
    QList<QJsonObject> page;
    // Walks newest first and stops after count matches; a count of 0 or less returns nothing.
    for (auto it = m_comments.crbegin(); it != m_comments.crend() && page.size() < count; ++it) {
        // With lessThanId 0 the newest comments come. Otherwise only smaller ids qualify: for
        // example, 40 returns comment 39 and older.
        if (it->family != family || it->itemId != itemId || (lessThanId > 0 && it->id >= lessThanId))
            continue;
        QJsonObject record = it->record;
        // love_num and is_love are worked out on each call from likedBy and the viewer, replacing
        // the zeros stored at creation.
        record.insert("love_num", int(it->likedBy.size()));
        record.insert("is_love", it->likedBy.contains(viewer) ? 1 : 0);
        page << record;
    }
    return page;
}

std::optional<QJsonObject> ShareStore::addComment(Family family, qint64 itemId, const QJsonObject& author, const QString& content)
{
    std::lock_guard lock(m_mutex);
    QJsonObject* item = recordOf(family, itemId);
    // A comment on a record the store does not hold gives nullopt and changes no count.
    if (!item)
        return std::nullopt;
    Comment c;
    c.id = m_nextCommentId++;
    c.family = family;
    c.itemId = itemId;
    c.record = QJsonObject{{"id", c.id},
                           {"content", content},
                           {"time", QDateTime::currentSecsSinceEpoch()},
                           {"love_num", 0},
                           {"is_love", 0},
                           {"city", QStringLiteral("本机")},
                           {"member", author}};
    m_comments.append(c);
    item->insert("comment_num", item->value("comment_num").toInteger() + 1);
    return c.record;
}

std::optional<ShareStore::CommentOwners> ShareStore::commentOwners(qint64 commentId) const
{
    std::lock_guard lock(m_mutex);
    for (const Comment& c : m_comments) {
        if (c.id == commentId)
            return CommentOwners{c.family, c.itemId, c.record.value("member").toObject().value("id").toInteger()};
    }
    return std::nullopt;
}

bool ShareStore::removeComment(qint64 commentId)
{
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_comments.size(); ++i) {
        const Comment& c = m_comments.at(i);
        if (c.id != commentId)
            continue;
        // If the record is not found, the comment is still removed. comment_num never drops below
        // 0.
        if (QJsonObject* item = recordOf(c.family, c.itemId))
            item->insert("comment_num", std::max<qint64>(0, item->value("comment_num").toInteger() - 1));
        m_comments.removeAt(i);
        return true;
    }
    return false;
}

bool ShareStore::setCommentLike(qint64 commentId, qint64 member, bool like)
{
    std::lock_guard lock(m_mutex);
    for (Comment& c : m_comments) {
        if (c.id != commentId)
            continue;
        // Set insert and remove make a repeated like or unlike by one member change nothing; an
        // unknown comment id returns false.
        if (like)
            c.likedBy.insert(member);
        else
            c.likedBy.remove(member);
        return true;
    }
    return false;
}

QSet<QString> ShareStore::keysInUse() const
{
    std::lock_guard lock(m_mutex);
    QSet<QString> keys;
    // Only configuration and add-on records are read; macro records are skipped.
    for (const int family : {Configuration, Addon}) {
        for (const QJsonObject& record : m_records.value(family)) {
            for (const QJsonValue& item : record.value("infos").toArray())
                keys.insert(item.toObject().value("aws_key").toString());
        }
    }
    return keys;
}

bool ShareStore::showsPublicly(const QString& awsKey) const
{
    std::lock_guard lock(m_mutex);
    for (const QList<QJsonObject>& records : m_records) {
        for (const QJsonObject& record : records) {
            // Records with share_type 1 are skipped; any other value, including the fixed 2 of
            // add-on shares and macros, counts.
            if (record.value("share_type").toInt() == 1)
                continue;
            if (record.value("image").toString() == awsKey)
                return true;
            // The lists are kept as the JSON text the service hands out.
            for (const char* list : {"images", "delta_images"}) {
                // Text that does not parse gives an empty array, which matches nothing.
                const QJsonArray keys = QJsonDocument::fromJson(record.value(QLatin1String(list)).toString().toUtf8()).array();
                if (keys.contains(awsKey))
                    return true;
            }
        }
    }
    return false;
}
