#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zorvu::test {
class FakeService;
}

// The cloud backups of the development service and the storage behind them: saved records
// per member (list, rename, delete, a slot limit), every item with an id of its own, and
// archives and pictures kept in `storageFolder` under addresses this service signs itself
// ("/storage/<key>" with an expiry and an HMAC made with a key drawn at start); an address
// that was not signed, has expired or was signed for another method or key is refused with
// 403. `publicBase` is where the launcher reaches the service. Thread-safe: the routes run on
// the service's threads.
class CloudBackups {
public:
    CloudBackups(const QString& publicBase, const QString& storageFolder);

    QString storageFolder() const { return m_folder; }
    // Where the object of `awsKey` lies (a flat, fixed-length name below the storage folder).
    QString archivePath(const QString& awsKey) const;
    bool isStored(const QString& awsKey) const;
    QString signedAddress(const QByteArray& method, const QString& awsKey) const;
    // The storage key a request's address was signed for, when it was signed for this
    // method and has not expired.
    std::optional<QString> verifiedKey(const QString& path, const QString& expires, const QByteArray& given,
                                       const QByteArray& method) const;

    // Saves a backup record of `memberId`; every item gets an "id". Its id, or nullopt when
    // the member's slots are full.
    std::optional<qint64> add(qint64 memberId, int clientVersionId, const QString& name, const QJsonArray& infos);
    // The items of the member's backup `backupId` whose ids are listed, in the backup's
    // order, with the client version of the backup; nullopt when the backup is not the
    // member's or an id names none of its items.
    struct Picked {
        int clientVersionId = 0;
        QJsonArray items;
    };
    std::optional<Picked> items(qint64 memberId, qint64 backupId, const QList<qint64>& itemIds) const;

    // Storage keys something else still names (shares made from a backup): deleting the
    // backup leaves their archives in place.
    void setKeysInUse(std::function<QSet<QString>()> keysInUse);
    // Which keys anyone may fetch, signed in or not (the pictures of shares anyone reads);
    // every other key needs a member.
    void setPublicKeys(std::function<bool(const QString& awsKey)> isPublic);
    bool isPublic(const QString& awsKey) const;

    static constexpr int kSlots = 6;

private:
    friend void registerBackupRoutes(zorvu::test::FakeService&, const std::shared_ptr<CloudBackups>&);

    struct Record {
        qint64 id = 0;
        qint64 memberId = 0;
        QString name;
        qint64 time = 0;
        int clientVersionId = 0;
        QJsonArray infos;
    };
    static QSet<QString> keysOf(const QList<Record>& records);

    mutable std::mutex m_mutex;
    QList<Record> m_records;
    qint64 m_nextId = 1;
    qint64 m_nextItemId = 1;
    std::function<QSet<QString>()> m_keysInUse;
    std::function<bool(const QString&)> m_isPublic;
    QByteArray m_secret;
    const QString m_folder;
    const QString m_publicBase;
};

// The backup calls, answered from `backups`, and its storage addresses.
void registerBackupRoutes(zorvu::test::FakeService& service, const std::shared_ptr<CloudBackups>& backups);

// The counts of a backup's or share's items: "addons_num", "wtf_num" (accounts whose
// settings are among them), "textures_num", "fonts_num".
QJsonObject contentCounts(const QJsonArray& infos);

// Where the archive of `awsKey` lies below the storage folder (a flat, fixed-length name).
QString storedArchiveName(const QString& awsKey);
