/*
 * Scans the current client's game folders: the WTF account tree, where accounts and characters are
 * recognised by marker files, the Fonts and Interface texture folders, and a search for ElvUI.lua
 * used to copy profile assignments between characters. Each load method reads the client folder on
 * the calling thread, runs the matching scan in the background through runScan, and passes the
 * Scanned result to the callback tied to its context. Listing and existence tests go through
 * nativefs, so names that are not UTF-8 still resolve. A failed listing or test stops a scan and
 * puts the reason in its error.
 */
#include "core/gamedata/game_scan.h"

#include "core/background_work.h"
#include "core/client/client_io.h"
#include "core/files/files.h"
#include "core/files/native_files.h"
#include "core/files/native_names.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/settings/store.h"
#include "core/when_finished.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace zorvu {

namespace {

// Whether a file (or folder) exists; a test that fails for another reason than absence
// (no permission on the folder, an I/O error) is a failure of the scan.
std::optional<bool> pathExists(const QString& path, QString* error)
{
    const nativefs::Entry entry = nativefs::targetAt(path);
    // Error 0 means the test itself worked, so any kind other than Missing counts as present; any
    // other code becomes a shown message and nullopt.
    if (entry.error == 0)
        return entry.kind != nativefs::Kind::Missing;
    *error = S::current().fileCheckFailed() + shownName(path) + QStringLiteral(" (") + systemErrorText(entry.error)
        + QLatin1Char(')');
    return std::nullopt;
}

// The first marker present, tested in order; nullopt on a failed test.
std::optional<bool> hasAnyMarker(const QString& folder, const QStringList& markers, QString* error)
{
    for (const QString& marker : markers) {
        const auto exists = pathExists(folder + QLatin1Char('/') + marker, error);
        // A failed test ends the search at once, even when a later marker would have been found.
        if (!exists)
            return std::nullopt;
        if (*exists)
            return true;
    }
    return false;
}

const QStringList& accountMarkers()
{
    // A folder under WTF/Account counts as an account only if at least one of these files sits
    // directly in it.
    static const QStringList markers = {
        QStringLiteral("bindings-cache.wtf"), QStringLiteral("cache.md5"), QStringLiteral("macros-cache.txt"),
        QStringLiteral("macros-local.txt"),   QStringLiteral("SavedVariables.lua"), QStringLiteral("config-cache.wtf"),
    };
    return markers;
}

const QStringList& characterMarkers()
{
    static const QStringList markers = {
        QStringLiteral("AddOns.txt"),       QStringLiteral("cache.md5"),        QStringLiteral("chat-cache.txt"),
        QStringLiteral("config-cache.wtf"), QStringLiteral("layout-local.txt"), QStringLiteral("layout-cache.txt"),
        QStringLiteral("camera-settings.txt"),
    };
    return markers;
}

// The work runs off the calling thread; its Scanned result is handed to done through whenFinished
// with the given context.
template <typename T, typename Work>
void runScan(QObject* context, Work work, std::function<void(const Scanned<T>&)> done)
{
    whenFinished(runInBackground(std::move(work)), context,
                 [done = std::move(done)](const Scanned<T>& result) { done(result); });
}

// The entries of a client sub-folder (created when missing) that `keep` accepts; nothing
// without a client folder.
template <typename Keep>
Scanned<QFileInfoList> listClientChildren(const QString& clientFolder, const QString& subFolder, Keep keep)
{
    Scanned<QFileInfoList> result;
    if (clientFolder.isEmpty())
        return result;
    const QString path = clientFolder + subFolder;
    // Creating the folder first means a fresh client gets an empty list rather than a listing
    // error.
    createDirectoryPath(path);
    const auto names = listFolder(path, &result.error);
    if (!names)
        return result;
    for (const QString& name : *names) {
        // The record only carries the path: Qt's own tests would miss a name that is not UTF-8.
        const QString entry = path + QLatin1Char('/') + name;
        // The folder test goes through nativefs on the joined path, not through QFileInfo.
        if (keep(name, nativefs::isFolder(entry)))
            result.value << QFileInfo(entry);
    }
    return result;
}

bool findFileIn(const QString& folder, QSet<nativefs::FileId>& visited, QString* found)
{
    const std::optional<nativefs::FileId> id = nativefs::fileIdAt(folder);
    // Visited folders are keyed by file identity, not by path, so a link back to an ancestor ends
    // the descent instead of looping. A folder whose identity cannot be read is skipped.
    if (!id || visited.contains(*id))
        return false;
    visited.insert(*id);
    QString error;
    const auto names = listFolder(folder, &error);
    // An unreadable folder is passed over quietly and the search goes on with its siblings, so a
    // failure here is never reported to the caller.
    if (!names)
        return false;
    for (const QString& name : *names) {
        const QString path = folder + QLatin1Char('/') + name;
        const nativefs::Kind kind = nativefs::targetAt(path).kind;
        // Depth-first in listing order, so the first match wins. The test is a case-sensitive
        // suffix of the whole path.
        if (kind == nativefs::Kind::File && path.endsWith(QLatin1String("ElvUI.lua"))) {
            *found = path;
            return true;
        }
        if (kind == nativefs::Kind::Folder && findFileIn(path, visited, found))
            return true;
    }
    return false;
}

} // namespace

std::optional<QStringList> listFolder(const QString& path, QString* error)
{
    int code = 0;
    std::optional<QStringList> names = folderEntries(path, &code);
    // The error pointer may be null when the caller only needs success or failure.
    if (!names && error)
        *error = S::current().folderListFailed() + shownName(path) + QStringLiteral(" (") + systemErrorText(code) + QLatin1Char(')');
    return names;
}

QString currentClientFolder()
{
    const QString clientPath = Store::getInstance().getClientPath();
    return clientPath.isEmpty() ? QString() : clientFolder(clientPath);
}

Scanned<Wtf> WtfClass::scanWtf(const QString& clientFolder)
{
    Scanned<Wtf> result;
    if (clientFolder.isEmpty())
        return result;
    const QString accountRoot = clientFolder + QStringLiteral("/WTF/Account");
    // A missing WTF or WTF/Account folder gives an empty, successful result; nothing is created.
    if (!nativefs::isFolder(clientFolder + QStringLiteral("/WTF")) || !nativefs::isFolder(accountRoot))
        return result;

    const auto accountNames = listFolder(accountRoot, &result.error);
    if (!accountNames)
        return result;
    for (const QString& accountName : *accountNames) {
        const QString accountPath = accountRoot + QLatin1Char('/') + accountName;
        if (!nativefs::isFolder(accountPath))
            continue;
        const auto valid = hasAnyMarker(accountPath, accountMarkers(), &result.error);
        // Any failed marker test or listing returns at once, leaving the accounts gathered so far
        // with the error set.
        if (!valid)
            return result;
        if (!*valid) {
            printConsoleLine(shownName(accountPath) + QStringLiteral(" 不是正确的账号文件夹，已经忽略"));
            continue;
        }
        WtfAccount account;
        account.dir = QFileInfo(accountPath);
        account.name = accountName;
        const auto realmNames = listFolder(accountPath, &result.error);
        if (!realmNames)
            return result;
        for (const QString& realmName : *realmNames) {
            const QString realmPath = accountPath + QLatin1Char('/') + realmName;
            // SavedVariables holds account-wide data, not a realm, so it is skipped together with
            // plain files.
            if (realmName == QLatin1String("SavedVariables") || !nativefs::isFolder(realmPath))
                continue;
            WtfAccountServer server;
            server.name = realmName;
            const auto characterNames = listFolder(realmPath, &result.error);
            if (!characterNames)
                return result;
            for (const QString& characterName : *characterNames) {
                const QString characterPath = realmPath + QLatin1Char('/') + characterName;
                if (!nativefs::isFolder(characterPath))
                    continue;
                const auto isCharacter = hasAnyMarker(characterPath, characterMarkers(), &result.error);
                if (!isCharacter)
                    return result;
                // A character folder without any marker is logged and left out. Its realm is still
                // added, even with no characters.
                if (*isCharacter)
                    server.characters << characterName;
                else
                    printConsoleLine(shownName(characterPath) + QStringLiteral(" 不是正确的角色文件夹，已经忽略"));
            }
            account.servers << server;
        }
        result.value.accounts << account;
    }
    return result;
}

void WtfClass::loadWtf(QObject* context, std::function<void(const Scanned<Wtf>&)> done)
{
    const QString folder = currentClientFolder();
    runScan<Wtf>(context, [folder] { return scanWtf(folder); }, std::move(done));
}

QByteArray WtfClass::elvUIText(const QByteArray& source, const QString& newName, const QString& newRealm,
                               const QString& oldName, const QString& oldRealm)
{
    // Worked on as bytes: whatever the file holds that is not UTF-8 stays as it was.
    QByteArray text = source;
    // Spacing around the equals sign is normalised first, so keys written as `] = "` also match
    // the old key.
    text.replace("] = \"", "]=\"");
    const auto key = [](const QString& name, const QString& realm) {
        // Builds a key such as ["Bob - Realm"]=" from native-encoded names, the form the lookup
        // and the replacement both use.
        return "[\"" + nativeName(name) + " - " + nativeName(realm) + "\"]=\"";
    };
    const QByteArray oldKey = key(oldName, oldRealm);
    const QByteArray newKey = key(newName, newRealm);
    QByteArray out;
    // Roughly the size reached when every line gets a copy.
    out.reserve(text.size() * 2);
    for (const QByteArray& line : text.split('\n')) {
        // A matching line is kept, and a copy with the new key goes before it. For example, with
        // old Bob/Realm and new Ann/Other, `["Bob - Realm"]="Default",` becomes `["Ann -
        // Other"]="Default",` followed by the original line.
        if (line.contains(oldKey)) {
            QByteArray copy = line;
            out += copy.replace(oldKey, newKey);
            out += '\n';
        }
        out += line;
        out += '\n';
    }
    return out;
}

bool WtfClass::elvUI(const QString& folder, const QString& newName, const QString& newRealm,
                     const QString& oldName, const QString& oldRealm, QString* error)
{
    const auto file = findFile(folder);
    // No ElvUI.lua below the folder is not a failure: there is nothing to copy, so the result is
    // true.
    if (!file)
        return true;
    const std::optional<QByteArray> text = nativefs::readFile(*file, error);
    if (!text)
        return false;
    return replaceFileContent(*file, elvUIText(*text, newName, newRealm, oldName, oldRealm), error);
}

QString FontsClass::getDirPath()
{
    const QString folder = currentClientFolder();
    if (folder.isEmpty())
        return {};
    const QString path = folder + QStringLiteral("/Fonts");
    // Creates the folder on each call, so a caller gets a path that exists whenever a client is
    // set.
    createDirectoryPath(path);
    return path;
}

Scanned<QFileInfoList> FontsClass::scanFonts(const QString& clientFolder)
{
    return listClientChildren(clientFolder, QStringLiteral("/Fonts"), [](const QString& name, bool folder) {
        // The extension test ignores letter case, so ".TTF" is accepted; folders are never
        // included.
        return !folder && name.toLower().endsWith(QLatin1String(".ttf"));
    });
}

void FontsClass::loadFonts(QObject* context, std::function<void(const Scanned<QFileInfoList>&)> done)
{
    const QString folder = currentClientFolder();
    runScan<QFileInfoList>(context, [folder] { return scanFonts(folder); }, std::move(done));
}

Scanned<QFileInfoList> TextureClass::scanTextures(const QString& clientFolder)
{
    return listClientChildren(clientFolder, QStringLiteral("/Interface"), [](const QString& name, bool folder) {
        // The name comparison is exact, so only the folder spelled "AddOns" is left out.
        return folder && name != QLatin1String("AddOns");
    });
}

void TextureClass::loadTexture(QObject* context, std::function<void(const Scanned<QFileInfoList>&)> done)
{
    const QString folder = currentClientFolder();
    runScan<QFileInfoList>(context, [folder] { return scanTextures(folder); }, std::move(done));
}

std::optional<QString> findFile(const QString& folder)
{
    // Without this test, a missing folder would just yield nullopt from the search, with no way to
    // tell it apart from a folder that has no match.
    if (!nativefs::isFolder(folder))
        return std::nullopt;
    QSet<QPair<quint64, quint64>> visited;
    QString found;
    if (findFileIn(folder, visited, &found))
        return found;
    return std::nullopt;
}

} // namespace zorvu
