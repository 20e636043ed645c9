#include "core/client/client_io.h"

#include <QFile>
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

bool replaceFileContent(const QString& path, const QByteArray& content, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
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
