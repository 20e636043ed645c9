#pragma once

// Trees whose names are bytes, made and read with POSIX calls only: the test sees what the
// file system holds, never what Qt's file classes make of a name that is not UTF-8.

#include "core/files/native_names.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace zorvu::test {

// Every level of `path` (bytes) as a folder.
inline bool makeRawPath(const QByteArray& path)
{
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray level = slash < 0 ? path : path.left(slash);
        struct stat st;
        if (::stat(level.constData(), &st) != 0 && ::mkdir(level.constData(), 0755) != 0)
            return false;
        if (slash < 0)
            return true;
    }
}

inline bool writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makeRawPath(path.left(slash)))
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

inline QByteArray readRaw(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    ::close(fd);
    return out;
}

// The names in a folder ("." and ".." left out); empty when it cannot be listed.
inline QList<QByteArray> rawNames(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

// Everything below `root`, by path relative to it: a file's content, "<folder>" for a
// folder, "-> text" for a link. Names left out when `skip` holds them (top level only).
inline QMap<QByteArray, QByteArray> readRawTree(const QByteArray& root, const QList<QByteArray>& skip = {},
                                               const QByteArray& prefix = {})
{
    QMap<QByteArray, QByteArray> tree;
    for (const QByteArray& name : rawNames(root)) {
        if (prefix.isEmpty() && skip.contains(name))
            continue;
        const QByteArray path = root + '/' + name;
        const QByteArray rel = prefix.isEmpty() ? name : prefix + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            char text[4096];
            const ssize_t n = ::readlink(path.constData(), text, sizeof text);
            tree.insert(rel, "-> " + QByteArray(text, n < 0 ? 0 : int(n)));
        } else if (S_ISDIR(st.st_mode)) {
            tree.insert(rel, "<folder>");
            tree.insert(readRawTree(path, {}, rel));
        } else {
            tree.insert(rel, readRaw(path));
        }
    }
    return tree;
}

// Removes a tree by its bytes (a temporary folder's own clean-up cannot spell such names).
inline void removeRawTree(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.constData(), 0700);
        for (const QByteArray& name : rawNames(path))
            removeRawTree(path + '/' + name);
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

// Every difference, one line each, names as hexadecimal where they are not plain.
inline QString treeDiff(const QMap<QByteArray, QByteArray>& expected, const QMap<QByteArray, QByteArray>& actual)
{
    const auto shown = [](const QByteArray& bytes) {
        return carriesForeignBytes(nameFromNative(bytes)) ? QString::fromLatin1(bytes.toHex(' ')) : QString::fromUtf8(bytes);
    };
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key()))
            lines << QStringLiteral("missing: ") + shown(it.key());
        else if (actual.value(it.key()) != it.value())
            lines << QStringLiteral("differs: ") + shown(it.key()) + QStringLiteral(" = ") + shown(actual.value(it.key()));
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!expected.contains(it.key()))
            lines << QStringLiteral("extra: ") + shown(it.key());
    }
    return lines.mid(0, 40).join(QLatin1Char('\n'));
}

} // namespace zorvu::test
