/*
 * Imports a YAML file of first-run settings into the Store. loadInitConfig checks that the file is
 * there, and importFile reads it up to a size bound and parses it with yaml-cpp. It then walks
 * kKeys in order, and importKey stores each present value. Path values are first resolved against
 * the working folder by initConfigPath, which uses cleanWindowsPath for Windows-style paths.
 * Finally the Store is flushed and the file is renamed to ".back".
 */
#include "core/settings/init_config.h"

#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <yaml-cpp/yaml.h>

namespace zorvu {

namespace {

constexpr auto kFileName = "zorvu_init.yaml";
constexpr auto kBackupName = "zorvu_init.yaml.back";
// Far above any real file of thirteen settings; a larger one is not ours to parse.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

enum class FieldKind { Integer, Text, Path };

struct InitKey {
    StoreKeys key;
    FieldKind kind;
};

// The import walks this list in order and stops at the first failure. Keys that the document holds
// but this list lacks are ignored.
const InitKey kKeys[] = {
    {StoreKeys::clientVersionType, FieldKind::Integer},
    {StoreKeys::realmlist, FieldKind::Text},
    {StoreKeys::clientPath_112, FieldKind::Path},
    {StoreKeys::clientPath_114, FieldKind::Path},
    {StoreKeys::hermesProxyAccountDataDir_114, FieldKind::Path},
    {StoreKeys::realmlist70, FieldKind::Text},
    {StoreKeys::clientPath_243, FieldKind::Path},
    {StoreKeys::clientPath_253, FieldKind::Path},
    {StoreKeys::hermesProxyAccountDataDir_253, FieldKind::Path},
    {StoreKeys::realmlist80, FieldKind::Text},
    {StoreKeys::clientPath_335, FieldKind::Path},
    {StoreKeys::clientPath_343, FieldKind::Path},
    {StoreKeys::hermesProxyAccountDataDir_343, FieldKind::Path},
};

bool isWindowsSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool isDriveAbsolute(const QString& path)
{
    // "C:\x" and "C:/x" count as absolute; drive-relative "C:x" does not, so initConfigPath puts
    // it after the working folder.
    return path.size() >= 3 && path[0].isLetter() && path[1] == u':' && isWindowsSeparator(path[2]);
}

bool isUncPath(const QString& path)
{
    return path.size() >= 2 && isWindowsSeparator(path[0]) && isWindowsSeparator(path[1]);
}

// Splits off a root (a UNC host and share, a drive with or without a separator, or a single
// leading separator). It then drops "." in the rest and resolves "..", and joins the kept segments
// with backslashes.
QString cleanWindowsPath(const QString& path)
{
    QString root;
    QString rest = path;
    if (isUncPath(path)) {
        // "\\host\share" is the root; ".." never climbs above it.
        const QStringList parts = path.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
        // For example, "\\host\share\a\..\b" gives the root "\\host\share" and the rest "a\..\b",
        // which cleans to "\\host\share\b".
        root = QStringLiteral("\\\\") + parts.mid(0, 2).join(u'\\');
        rest = parts.mid(2).join(u'\\');
    } else if (path.size() >= 2 && path[0].isLetter() && path[1] == u':') {
        root = path.left(2);
        rest = path.mid(2);
        // "C:\x" gets the root "C:\"; "C:x" keeps the root "C:" and stays drive-relative.
        if (!rest.isEmpty() && isWindowsSeparator(rest[0]))
            root += u'\\';
    } else if (!path.isEmpty() && isWindowsSeparator(path[0])) {
        root = QStringLiteral("\\");
    }
    QStringList kept;
    for (const QString& part : rest.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        // ".." removes the previous kept segment. Under a root, a surplus ".." is dropped, so
        // "C:\..\a" becomes "C:\a". Without a root it is kept, so "..\..\a" stays as it is.
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty() && kept.last() != QLatin1String(".."))
                kept.removeLast();
            else if (root.isEmpty())
                kept << part;
            continue;
        }
        kept << part;
    }
    QString joined = kept.join(u'\\');
    // Only a UNC root lacks a trailing separator, so only then is one inserted; a bare "C:" joins
    // directly, as in "C:x".
    if (!root.isEmpty() && !root.endsWith(u'\\') && !joined.isEmpty() && isUncPath(root))
        return root + u'\\' + joined;
    return root + joined;
}

// The failure of one key, or of the whole document: logged, noticed, the import stops.
void reportFailure(const QString& where, const QString& reason)
{
    const QString message = QStringLiteral("初始配置文件导入失败:") + where;
    ddErr(message, reason);
    errAlert().add(message);
}

// Stores the value of one key; false (reported) when it is of the wrong kind.
bool importKey(const YAML::Node& document, const InitKey& entry, const QString& folder)
{
    const QString name = storeKeyName(entry.key);
    // A key that is missing or null is skipped, and the stored setting keeps its value.
    const YAML::Node node = document[name.toStdString()];
    if (!node.IsDefined() || node.IsNull())
        return true;
    if (!node.IsScalar()) {
        reportFailure(name, QStringLiteral("not a single value"));
        return false;
    }
    Store store = Store::getInstance();
    if (entry.kind == FieldKind::Integer) {
        qint64 value = 0;
        // A quoted number is text in YAML; only a plain integer counts.
        if (node.Tag() == "!" || !YAML::convert<qint64>::decode(node, value)) {
            reportFailure(name, QStringLiteral("not an integer"));
            return false;
        }
        // A plain write: start-up reads the type afresh once the file is imported.
        store.setInt(entry.key, value);
        return true;
    }
    const QString text = QString::fromStdString(node.Scalar());
    // With the working folder "D:\game", the value "data\..\wow" is stored as "D:\game\wow".
    store.setString(entry.key, entry.kind == FieldKind::Path ? initConfigPath(text, folder) : text);
    return true;
}

// Reads and applies the document; false once something failed (already reported).
bool importFile(const QString& path, const QString& folder)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportFailure(QString::fromLatin1(kFileName), file.errorString());
        return false;
    }
    // The size is refused before anything is parsed; the read below also stops one byte past the
    // bound.
    if (file.size() > kMaxFileBytes) {
        reportFailure(QString::fromLatin1(kFileName), QStringLiteral("file too large"));
        return false;
    }
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    YAML::Node document;
    try {
        document = YAML::Load(bytes.toStdString());
    } catch (const std::exception& e) {
        reportFailure(QString::fromLatin1(kFileName), QString::fromUtf8(e.what()));
        return false;
    }
    try {
        for (const InitKey& entry : kKeys) {
            // Because the mapping check sits inside the loop, a document that is not a mapping
            // fails at the first key and is reported under that key's name. This try also catches
            // yaml-cpp exceptions thrown while reading values.
            if (!document.IsMap()) {
                reportFailure(storeKeyName(entry.key), QStringLiteral("the document is not a mapping"));
                return false;
            }
            if (!importKey(document, entry, folder))
                return false;
        }
    } catch (const std::exception& e) {
        reportFailure(QString::fromLatin1(kFileName), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Keeps the file as ".back" and removes it, so it is applied once.
void moveAside(const QString& path, const QString& backup)
{
    // The old backup goes first because QFile::copy does not overwrite an existing file. If both
    // the copy and the rename fail, the file is still deleted.
    if (QFile::exists(backup) && !QFile::remove(backup))
        ddErr(QStringLiteral("初始配置文件备份删除失败"), backup);
    if (QFile::copy(path, backup)) {
        deleteFilePath(path);
    } else if (!QFile::rename(path, backup)) {
        // Kept in place it would be applied at every start; the settings hold what it gave.
        ddErr(QStringLiteral("初始配置文件备份失败"), backup);
        deleteFilePath(path);
    }
}

} // namespace

InitPathStyle nativeInitPathStyle()
{
#ifdef Q_OS_WIN
    return InitPathStyle::Windows;
#else
    return InitPathStyle::Posix;
#endif
}

QString initConfigPath(const QString& value, const QString& workingFolder, InitPathStyle style)
{
    if (style == InitPathStyle::Posix) {
        // With the working folder "/home/u", the value "cfg/../wow" becomes "/home/u/wow".
        const QString joined = value.startsWith(u'/') ? value : workingFolder + u'/' + value;
        return QDir::cleanPath(joined);
    }
    const bool absolute = isDriveAbsolute(value) || isUncPath(value);
    return cleanWindowsPath(absolute ? value : workingFolder + u'/' + value);
}

void loadInitConfig()
{
    const QString folder = workingDir();
    const QString path = folder + u'/' + QString::fromLatin1(kFileName);
    if (!QFileInfo(path).isFile())
        return;
    dd(QStringLiteral("导入初始配置文件"));
    // The result is not checked: a failed import still reaches the flush and the move aside below.
    importFile(path, QDir::toNativeSeparators(folder));
    // Flushing first puts the imported values on disk before the file that gave them is removed.
    Store::flush();
    moveAside(path, folder + u'/' + QString::fromLatin1(kBackupName));
}

} // namespace zorvu
