#include "core/gamedata/game_scan.h"

#include "core/background_work.h"
#include "core/client/client_io.h"
#include "core/files/files.h"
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
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    *error = S::current().fileCheckFailed() + path + QStringLiteral(" (") + systemErrorText(errno) + QLatin1Char(')');
    return std::nullopt;
}

// The first marker present, tested in order; nullopt on a failed test.
std::optional<bool> hasAnyMarker(const QString& folder, const QStringList& markers, QString* error)
{
    for (const QString& marker : markers) {
        const auto exists = pathExists(folder + QLatin1Char('/') + marker, error);
        if (!exists)
            return std::nullopt;
        if (*exists)
            return true;
    }
    return false;
}

const QStringList& accountMarkers()
{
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
    createDirectoryPath(path);
    const auto names = listFolder(path, &result.error);
    if (!names)
        return result;
    for (const QString& name : *names) {
        const QFileInfo info(path + QLatin1Char('/') + name);
        if (keep(name, info))
            result.value << info;
    }
    return result;
}

bool findFileIn(const QString& folder, QSet<QString>& visited, QString* found)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return false;
    visited.insert(canonical);
    QString error;
    const auto names = listFolder(folder, &error);
    if (!names)
        return false;
    for (const QString& name : *names) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (info.isFile() && path.endsWith(QLatin1String("ElvUI.lua"))) {
            *found = path;
            return true;
        }
        if (info.isDir() && findFileIn(path, visited, found))
            return true;
    }
    return false;
}

} // namespace

std::optional<QStringList> listFolder(const QString& path, QString* error)
{
    int code = 0;
    std::optional<QStringList> names = folderEntries(path, &code);
    if (!names && error)
        *error = S::current().folderListFailed() + path + QStringLiteral(" (") + systemErrorText(code) + QLatin1Char(')');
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
    if (!QFileInfo(clientFolder + QStringLiteral("/WTF")).isDir() || !QFileInfo(accountRoot).isDir())
        return result;

    const auto accountNames = listFolder(accountRoot, &result.error);
    if (!accountNames)
        return result;
    for (const QString& accountName : *accountNames) {
        const QString accountPath = accountRoot + QLatin1Char('/') + accountName;
        if (!QFileInfo(accountPath).isDir())
            continue;
        const auto valid = hasAnyMarker(accountPath, accountMarkers(), &result.error);
        if (!valid)
            return result;
        if (!*valid) {
            printConsoleLine(accountPath + QStringLiteral(" 不是正确的账号文件夹，已经忽略"));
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
            if (realmName == QLatin1String("SavedVariables") || !QFileInfo(realmPath).isDir())
                continue;
            WtfAccountServer server;
            server.name = realmName;
            const auto characterNames = listFolder(realmPath, &result.error);
            if (!characterNames)
                return result;
            for (const QString& characterName : *characterNames) {
                const QString characterPath = realmPath + QLatin1Char('/') + characterName;
                if (!QFileInfo(characterPath).isDir())
                    continue;
                const auto isCharacter = hasAnyMarker(characterPath, characterMarkers(), &result.error);
                if (!isCharacter)
                    return result;
                if (*isCharacter)
                    server.characters << characterName;
                else
                    printConsoleLine(characterPath + QStringLiteral(" 不是正确的角色文件夹，已经忽略"));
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

QString WtfClass::elvUIText(const QString& source, const QString& newName, const QString& newRealm,
                            const QString& oldName, const QString& oldRealm)
{
    QString text = source;
    text.replace(QStringLiteral("] = \""), QStringLiteral("]=\""));
    const auto key = [](const QString& name, const QString& realm) {
        return QStringLiteral("[\"") + name + QStringLiteral(" - ") + realm + QStringLiteral("\"]=\"");
    };
    const QString oldKey = key(oldName, oldRealm);
    const QString newKey = key(newName, newRealm);
    QString out;
    out.reserve(text.size() * 2);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(oldKey)) {
            QString copy = line;
            out += copy.replace(oldKey, newKey);
            out += QLatin1Char('\n');
        }
        out += line;
        out += QLatin1Char('\n');
    }
    return out;
}

bool WtfClass::elvUI(const QString& folder, const QString& newName, const QString& newRealm,
                     const QString& oldName, const QString& oldRealm, QString* error)
{
    const auto file = findFile(folder);
    if (!file)
        return true;
    QFile in(*file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const QString text = QString::fromUtf8(in.readAll());
    in.close();
    const QString rewritten = elvUIText(text, newName, newRealm, oldName, oldRealm);
    return replaceFileContent(*file, rewritten.toUtf8(), error);
}

QString FontsClass::getDirPath()
{
    const QString folder = currentClientFolder();
    if (folder.isEmpty())
        return {};
    const QString path = folder + QStringLiteral("/Fonts");
    createDirectoryPath(path);
    return path;
}

Scanned<QFileInfoList> FontsClass::scanFonts(const QString& clientFolder)
{
    return listClientChildren(clientFolder, QStringLiteral("/Fonts"), [](const QString& name, const QFileInfo& info) {
        return !info.isDir() && name.toLower().endsWith(QLatin1String(".ttf"));
    });
}

void FontsClass::loadFonts(QObject* context, std::function<void(const Scanned<QFileInfoList>&)> done)
{
    const QString folder = currentClientFolder();
    runScan<QFileInfoList>(context, [folder] { return scanFonts(folder); }, std::move(done));
}

Scanned<QFileInfoList> TextureClass::scanTextures(const QString& clientFolder)
{
    return listClientChildren(clientFolder, QStringLiteral("/Interface"), [](const QString& name, const QFileInfo& info) {
        return info.isDir() && name != QLatin1String("AddOns");
    });
}

void TextureClass::loadTexture(QObject* context, std::function<void(const Scanned<QFileInfoList>&)> done)
{
    const QString folder = currentClientFolder();
    runScan<QFileInfoList>(context, [folder] { return scanTextures(folder); }, std::move(done));
}

std::optional<QString> findFile(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    QSet<QString> visited;
    QString found;
    if (findFileIn(folder, visited, &found))
        return found;
    return std::nullopt;
}

} // namespace zorvu
