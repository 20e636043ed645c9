#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CloudBackups;

// Every share of the development service, of the three families, with its likes and
// comments, for as long as the service runs. Records are the JSON objects the service
// hands out, with every field the launcher reads; the store issues their ids and keeps
// "love_num" and "comment_num" in step with the likes and comments. Thread-safe: the
// routes run on the service's threads.
class ShareStore {
public:
    // The families; the numbers are the comment calls' "type".
    enum Family { Configuration = 1, Addon = 2, Macro = 3 };

    explicit ShareStore(std::shared_ptr<CloudBackups> backups);

    CloudBackups& backups() const { return *m_backups; }

    // Adds a record under a new id (set in it, with "love_num" and "comment_num" 0 when
    // absent); the id.
    qint64 add(Family family, QJsonObject record);
    std::optional<QJsonObject> find(Family family, qint64 id) const;
    // Every record of the family, the latest added first.
    QList<QJsonObject> all(Family family) const;
    // Changes the record in place; false when there is none.
    bool change(Family family, qint64 id, const std::function<void(QJsonObject&)>& edit);
    // Takes the record away with its likes and comments; false when there is none.
    bool remove(Family family, qint64 id);

    // Whether `member` likes the record; setting it moves "love_num" only on a change.
    // False when there is no such record.
    bool likes(Family family, qint64 id, qint64 member) const;
    bool setLike(Family family, qint64 id, qint64 member, bool like);

    // Comments: the record of one, as the comment calls hand it out (with "is_love" for
    // `viewer`), newest first below `lessThanId` (0: from the newest), at most `count`.
    QList<QJsonObject> comments(Family family, qint64 itemId, qint64 lessThanId, int count, qint64 viewer) const;
    // A new comment on an existing record; nullopt when there is no such record.
    std::optional<QJsonObject> addComment(Family family, qint64 itemId, const QJsonObject& author, const QString& content);
    // The comment's family, record and author ids, when it exists.
    struct CommentOwners {
        Family family;
        qint64 itemId;
        qint64 authorId;
    };
    std::optional<CommentOwners> commentOwners(qint64 commentId) const;
    bool removeComment(qint64 commentId);
    bool setCommentLike(qint64 commentId, qint64 member, bool like);

    // The storage keys the configuration and add-on shares name.
    QSet<QString> keysInUse() const;
    // Whether a share that anyone may read (not a private one) shows `awsKey` as a picture:
    // its card's, a showcase's or one in its description.
    bool showsPublicly(const QString& awsKey) const;

private:
    struct Comment {
        qint64 id = 0;
        Family family = Configuration;
        qint64 itemId = 0;
        QJsonObject record;
        QSet<qint64> likedBy;
    };
    QJsonObject* recordOf(Family family, qint64 id);
    static QString likeKey(Family family, qint64 id, qint64 member);

    mutable std::mutex m_mutex;
    std::shared_ptr<CloudBackups> m_backups;
    QHash<int, QList<QJsonObject>> m_records;   // by family, in the order added
    QHash<int, qint64> m_nextId;
    QSet<QString> m_likes;
    QList<Comment> m_comments;                  // oldest first
    qint64 m_nextCommentId = 1;
};
