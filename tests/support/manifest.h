#pragma once

// What a folder tree holds, to compare before and after: every file with its size and
// SHA-256, every folder, every link with its target (never followed).

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace zorvu::test {

using Manifest = QMap<QString, QString>;   // relative path -> description

inline QString describe(const QFileInfo& info)
{
    if (info.isSymLink())
        return QStringLiteral("link ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("dir");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QStringLiteral("file %1 %2").arg(info.size()).arg(QString::fromLatin1(hash.result().toHex()));
}

// `skip` leaves out paths (relative) for which it returns true, with what lies below them.
inline Manifest manifestOf(const QString& root, const std::function<bool(const QString&)>& skip = {})
{
    Manifest m;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (skip && skip(rel))
            continue;
        m.insert(rel, describe(it.fileInfo()));
    }
    return m;
}

// Drops `rel` and everything below it.
inline void dropTree(Manifest& m, const QString& rel)
{
    m.remove(rel);
    for (const QString& key : m.keys()) {
        if (key.startsWith(rel + QLatin1Char('/')))
            m.remove(key);
    }
}

// A skip for manifestOf: the safety copies a restore leaves at the top of the game folder.
inline bool isSafetyCopy(const QString& rel)
{
    return !rel.contains(QLatin1Char('/')) && rel.startsWith(QStringLiteral("Zorvu备份 "));
}

// The lines that differ, for a readable failure message.
inline QString manifestDiff(const Manifest& expected, const Manifest& actual)
{
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key()))
            lines << QStringLiteral("- ") + it.key() + QStringLiteral(" ") + it.value();
        else if (actual.value(it.key()) != it.value())
            lines << QStringLiteral("~ ") + it.key() + QStringLiteral(" ") + it.value() + QStringLiteral(" -> ")
                    + actual.value(it.key());
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!expected.contains(it.key()))
            lines << QStringLiteral("+ ") + it.key() + QStringLiteral(" ") + it.value();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace zorvu::test
