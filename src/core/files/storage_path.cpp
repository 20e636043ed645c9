/*
 * Maps a storage key to a path under a root folder. It returns "" for an empty root or key, a bad
 * segment, or a result outside the root.
 */
#include "core/files/storage_path.h"

#include <QDir>
#include <QFileInfo>

namespace zorvu {

QString storageKeyPath(const QString& root, const QString& key)
{
    if (root.isEmpty() || key.isEmpty())
        return {};
    const QStringList segments = key.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
            || segment.contains(QLatin1Char('\\')) || segment.contains(QLatin1Char(':'))
            || segment.contains(QChar(0)))
            return {};
    }
    const QString cleanRoot = QDir::cleanPath(root);
    const QString path = QDir::cleanPath(cleanRoot + QLatin1Char('/') + key);
    // For example, root "/data/" cleans to "/data", so key "a/b" gives "/data/a/b", which passes
    // this check.
    if (!path.startsWith(cleanRoot + QLatin1Char('/')))
        return {};
    return path;
}

} // namespace zorvu
