#include "core/client/client_io.h"

#include "core/l10n/l10n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zorvu {

QString clientFolder(const QString& clientPath)
{
    if (clientPath.isEmpty())
        return {};
    const qsizetype cut = std::max(clientPath.lastIndexOf(u'/'), clientPath.lastIndexOf(u'\\'));
    if (cut < 0)
        return QStringLiteral(".");
    if (cut == 0)
        return clientPath.left(1);
    return clientPath.left(cut);
}

bool isUsableClientPath(const QString& clientPath)
{
    // ":/" names Qt's built-in resources, which QDir counts as absolute.
    return !clientPath.isEmpty() && !clientPath.startsWith(u':') && QDir::isAbsolutePath(clientPath);
}

QString clientFolderProblem(const QString& clientPath)
{
    if (!isUsableClientPath(clientPath))
        return S::current().clientPathInvalid();
    if (!QFileInfo(clientFolder(clientPath)).isDir())
        return S::current().clientFolderMissing();
    return {};
}

bool replaceFileContent(const QString& path, const QByteArray& content, QString* error,
                        std::optional<QFileDevice::Permissions> permissions)
{
    // QSaveFile follows a link and rewrites its target, which may lie anywhere: the link goes
    // first, so the new file takes its place.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        if (error)
            *error = QStringLiteral("%1: cannot delete the link").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || (permissions && !file.setPermissions(*permissions))
        || file.write(content) != content.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool readLatin1File(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    *text = QString::fromLatin1(file.readAll());
    return true;
}

} // namespace zorvu
