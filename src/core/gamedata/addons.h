#pragma once

#include "core/gamedata/game_scan.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace zorvu {

// One entry of Interface/AddOns. Records and their lists are shared: every holder of a list
// (the per-path map, the add-on cache, a page) sees the online marks and removals at once.
struct Addons {
    QString path;
    int state = 0;        // 2 once a table-of-contents key line was taken
    QString dirname;
    QString title;
    QString notes;
    QString version;
    QString author;
    qint64 id = 0;        // share id from version2.txt; 0: not from a share
    qint64 time = 0;      // share time from version2.txt, epoch seconds
    bool primary = true;  // false for later folders of one share the service knows
    QVariantMap remote;   // the service's share record
    int update = 0;       // 1 when the service's share is newer
    QStringList deps;
    bool online = false;
};

using AddonsRef = std::shared_ptr<Addons>;
using AddonsList = QList<AddonsRef>;
using AddonsListRef = std::shared_ptr<AddonsList>;

// `error` is "" on success; a failed listing gives an empty list and the reason to show.
using AddonsCallback = std::function<void(const AddonsListRef& list, const QString& error)>;
// `error` is "" when everything asked for is gone.
using RemovalCallback = std::function<void(bool ok, const QString& error)>;

// The add-on scanner of the current client. Listing and reading run in workers and build
// fresh records; the per-path map and the records change only on the interface thread.
// Callbacks run on the interface thread, never while `context` is gone (no context: always).
class AddonsClass {
public:
    // "<client folder>/Interface/AddOns" and "<client folder>/WTF", created when missing.
    static QString getAddonsDirPath();
    static QString getWTFDirPath();

    static void loadAddons(bool force, QObject* context, AddonsCallback done);
    // The scan itself, stored under the client path.
    static void _getAddons(QObject* context, AddonsCallback done);
    // The scan of one AddOns folder as the given client release sees it, for workers: first
    // the records with a table of contents, then the rest, each in listing order.
    static Scanned<AddonsList> scanAddonsFolder(const QString& addonsDir, int clientVersionType);
    // The table-of-contents file names the release tries for a folder, the first existing one
    // being read: the release's own names first, then "<folder>.toc". Each is found in any
    // letter case, as the game's file systems find it; the exact spelling goes first.
    static QStringList tocFileNames(const QString& dirname, int clientVersionType);
    // What of a table of contents is read: far above any real one (the largest seen were some
    // 14 KB), it bounds what a huge or hostile file costs. The game keeps at most
    // kTocLineBytes of a line.
    static constexpr qint64 kTocBytes = 1024 * 1024;
    static constexpr qsizetype kTocLineBytes = 1024;
    // Reads the first kTocBytes of a table of contents into the record, each line cut to
    // kTocLineBytes at a whole character; a byte beyond them tells whether a character was
    // cut at the bound. False, the record untouched, when what is read is not UTF-8.
    static bool readToc(const QByteArray& bytes, Addons& record);

    static QString formatAddonsText(const QString& text);

    // Asks the service which installed shares it knows and marks the records in place.
    static void checkAddonsState2(QObject* context, AddonsCallback done);

    static void removeFromAddonsDirname(const QString& dirname, QObject* context, RemovalCallback done);
    static void removeFromAddonsByShare2Id(qint64 id, QObject* context, RemovalCallback done);

    // Client executable path -> the list last scanned for it.
    static QHash<QString, AddonsListRef>& addonsClientPathMap();
};

} // namespace zorvu
