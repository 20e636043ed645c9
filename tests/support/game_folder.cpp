/*
 * Builds a fake game client folder inside a QTemporaryDir, which deletes it when the GameFolder
 * goes. Every builder ends in path and file, so callers give paths relative to the client folder
 * and get *this back for chaining. The account, character, add-on and marker helpers only compose
 * a relative path and small file contents. A file that cannot be opened is left unwritten, and the
 * chain goes on without reporting it.
 */
#include "support/game_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zorvu::test {

GameFolder::GameFolder(const QString& exeName)
{
    // The client folder is <temp>/client, one level below the temporary root.
    m_root = m_dir.path() + QStringLiteral("/client");
    QDir().mkpath(m_root);
    m_exe = m_root + QLatin1Char('/') + exeName;
    // Writes the executable with a few bytes so that isValid, which needs a regular file at m_exe,
    // succeeds.
    file(exeName, QByteArray("MZ"));
}

bool GameFolder::isValid() const
{
    return m_dir.isValid() && QFileInfo(m_exe).isFile();
}

QString GameFolder::root() const { return m_root; }
QString GameFolder::exePath() const { return m_exe; }

QString GameFolder::path(const QString& relative) const
{
    // An empty relative path yields the client folder itself; path("Fonts/a.ttf") gives
    // <root>/Fonts/a.ttf.
    return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
}

GameFolder& GameFolder::file(const QString& relative, const QByteArray& bytes)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile out(full);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(bytes);
    return *this;
}

GameFolder& GameFolder::folder(const QString& relative)
{
    QDir().mkpath(path(relative));
    return *this;
}

GameFolder& GameFolder::account(const QString& account, const QStringList& markers)
{
    const QString base = QStringLiteral("WTF/Account/") + account;
    folder(base);
    // Each marker file holds "x"; an empty list leaves only the folder.
    for (const QString& marker : markers)
        file(base + QLatin1Char('/') + marker, QByteArray("x"));
    return *this;
}

GameFolder& GameFolder::realm(const QString& account, const QString& realm)
{
    return folder(QStringLiteral("WTF/Account/%1/%2").arg(account, realm));
}

GameFolder& GameFolder::character(const QString& account, const QString& realm, const QString& character,
                                  const QStringList& markers)
{
    const QString base = QStringLiteral("WTF/Account/%1/%2/%3").arg(account, realm, character);
    folder(base);
    for (const QString& marker : markers)
        file(base + QLatin1Char('/') + marker, QByteArray("x"));
    return *this;
}

GameFolder& GameFolder::savedVariables(const QString& account, const QString& name, const QByteArray& bytes)
{
    return file(QStringLiteral("WTF/Account/%1/SavedVariables/%2").arg(account, name), bytes);
}

GameFolder& GameFolder::font(const QString& name, const QByteArray& bytes)
{
    return file(QStringLiteral("Fonts/") + name, bytes);
}

GameFolder& GameFolder::texture(const QString& name, const QByteArray& bytes)
{
    // The name is used twice: texture("Foo") writes Interface/Foo/Foo.blp.
    return file(QStringLiteral("Interface/%1/%1.blp").arg(name), bytes);
}

GameFolder& GameFolder::addon(const QString& name, const QByteArray& toc)
{
    const QString base = QStringLiteral("Interface/AddOns/") + name;
    file(base + QLatin1Char('/') + name + QStringLiteral(".lua"), QByteArray("-- ") + name.toUtf8());
    // isNull, not isEmpty: an empty but non-null toc still writes an empty .toc file; only a
    // default-constructed QByteArray skips it.
    if (!toc.isNull())
        file(base + QLatin1Char('/') + name + QStringLiteral(".toc"), toc);
    return *this;
}

GameFolder& GameFolder::shareMarker(const QString& relativeFolder, qint64 id, qint64 time)
{
    // A bare name means an add-on folder; a name with a slash is taken as a path relative to the
    // client folder and kept as is.
    const QString folderPath = relativeFolder.contains(QLatin1Char('/')) ? relativeFolder
                                                                         : QStringLiteral("Interface/AddOns/") + relativeFolder;
    // id 5 and time 10 give {"id":5,"time":10}.
    return file(folderPath + QStringLiteral("/version2.txt"),
                QStringLiteral("{\"id\":%1,\"time\":%2}").arg(id).arg(time).toUtf8());
}

QByteArray GameFolder::toc(const QList<QPair<QString, QString>>& keys)
{
    QByteArray text;
    // Each pair becomes one line in list order: {"Title","X"} gives "## Title: X\n".
    for (const auto& [key, value] : keys)
        text += "## " + key.toUtf8() + ": " + value.toUtf8() + "\n";
    return text;
}

} // namespace zorvu::test
