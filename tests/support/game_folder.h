#pragma once

// A game client folder built in a temporary folder: the executable, account-settings tree
// (accounts, realms, characters), fonts, texture folders and add-ons. Shared by the scanner,
// archive, backup, restore and sharing tests. Paths are relative to the client folder.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zorvu::test {

class GameFolder {
public:
    // Creates the folder with the executable `exeName` in it.
    explicit GameFolder(const QString& exeName = QStringLiteral("Wow.exe"));

    bool isValid() const;
    QString root() const;                     // the client folder
    QString exePath() const;                  // what the settings store as the client path
    QString path(const QString& relative) const;

    // A file (parent folders made) with the given bytes; a folder.
    GameFolder& file(const QString& relative, const QByteArray& bytes = {});
    GameFolder& folder(const QString& relative);

    // WTF/Account/<account>, with the given marker files (an empty list makes a folder
    // the scanner must skip).
    GameFolder& account(const QString& account,
                        const QStringList& markers = {QStringLiteral("config-cache.wtf")});
    // WTF/Account/<account>/<realm>, no marker files.
    GameFolder& realm(const QString& account, const QString& realm);
    // WTF/Account/<account>/<realm>/<character> with the given marker files.
    GameFolder& character(const QString& account, const QString& realm, const QString& character,
                          const QStringList& markers = {QStringLiteral("AddOns.txt")});
    // WTF/Account/<account>/SavedVariables/<file>.
    GameFolder& savedVariables(const QString& account, const QString& file, const QByteArray& bytes);

    // Fonts/<name>.
    GameFolder& font(const QString& name, const QByteArray& bytes = QByteArray("font"));
    // Interface/<name> with one file in it.
    GameFolder& texture(const QString& name, const QByteArray& bytes = QByteArray("blp"));

    // Interface/AddOns/<name> with <name>.toc holding `toc` (no .toc when null) and a
    // "<name>.lua" file.
    GameFolder& addon(const QString& name, const QByteArray& toc = QByteArray("## Interface: 11200\n"));
    // Writes version2.txt ({"id":..,"time":..}) into Interface/AddOns/<name> or any folder.
    GameFolder& shareMarker(const QString& relativeFolder, qint64 id, qint64 time);

    // The table of contents text for the given key/value pairs ("## key: value" lines).
    static QByteArray toc(const QList<QPair<QString, QString>>& keys);

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_exe;
};

} // namespace zorvu::test
