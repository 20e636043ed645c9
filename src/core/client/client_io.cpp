/*
 * Derives the client's folder from its executable path and judges whether client files may be
 * written beside that path. It also wraps whole-file Latin-1 reads and atomic writes for client
 * files.
 */
#include "core/client/client_io.h"

#include "core/files/atomic_file.h"
#include "core/l10n/l10n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zorvu {

QString clientFolder(const QString& clientPath)
{
    if (clientPath.isEmpty())
        return {};
    // Taking the later of both separators handles mixed paths: "C:\Games\Wow.exe" cuts at index 8,
    // giving "C:\Games".
    const qsizetype cut = std::max(clientPath.lastIndexOf(u'/'), clientPath.lastIndexOf(u'\\'));
    if (cut < 0)
        return QStringLiteral(".");
    // A separator at index 0, as in "/Wow.exe", keeps the root "/" instead of giving an empty
    // folder.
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
    // The folder must exist, not the executable; a path that fails the absolute check never
    // reaches this disk test.
    if (!QFileInfo(clientFolder(clientPath)).isDir())
        return S::current().clientFolderMissing();
    return {};
}

bool replaceFileContent(const QString& path, const QByteArray& content, QString* error,
                        std::optional<QFileDevice::Permissions> permissions)
{
    // A link at `path` is replaced by the new file; what it pointed to stays untouched.
    return writeFileAtomically(path, content, error, permissions);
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
