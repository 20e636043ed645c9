#pragma once

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zorvu {

// The outcome of a game-folder scan. A folder that cannot be listed ends the scan with its
// reason in `error` (the caller shows it); the value is then incomplete and not to be used.
template <typename T>
struct Scanned {
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Names of a folder's entries in the order the file system lists them ("." and ".."
// left out); nullopt with the reason when the folder cannot be listed.
std::optional<QStringList> listFolder(const QString& path, QString* error);

struct WtfAccountServer {
    QString name;
    QStringList characters;
};

struct WtfAccount {
    QFileInfo dir;   // its path only: a name that is not UTF-8 would mislead Qt's own tests
    QString name;
    QList<WtfAccountServer> servers;
    qint64 size = 0;
    bool selected = true;
};

struct Wtf {
    QList<WtfAccount> accounts;
};

// The account-settings tree WTF/Account of the current client. Creates nothing.
class WtfClass {
public:
    static void loadWtf(QObject* context, std::function<void(const Scanned<Wtf>&)> done);
    // The scan itself, for workers; clientFolder "" gives an empty result.
    static Scanned<Wtf> scanWtf(const QString& clientFolder);

    // Copies the old character's ElvUI profile assignments to the new character in the
    // first "ElvUI.lua" below `folder`. Nothing happens without such a file; false with the
    // reason when it cannot be read or written. Synchronous: the caller picks the thread.
    static bool elvUI(const QString& folder, const QString& newName, const QString& newRealm,
                      const QString& oldName, const QString& oldRealm, QString* error = nullptr);
    // The rewrite itself, on the file's bytes.
    static QByteArray elvUIText(const QByteArray& text, const QString& newName, const QString& newRealm,
                                const QString& oldName, const QString& oldRealm);
};

// The font and texture scans give each entry as a QFileInfo for its path alone: read
// filePath() and fileName(), and test the file through core/files/native_files.h.
class FontsClass {
public:
    // The client folder followed by "/Fonts", created when missing; "" with no client path.
    static QString getDirPath();
    static void loadFonts(QObject* context, std::function<void(const Scanned<QFileInfoList>&)> done);
    static Scanned<QFileInfoList> scanFonts(const QString& clientFolder);
};

class TextureClass {
public:
    static void loadTexture(QObject* context, std::function<void(const Scanned<QFileInfoList>&)> done);
    // Folders of "<clientFolder>/Interface" other than "AddOns" (created when missing);
    // clientFolder "" gives an empty list.
    static Scanned<QFileInfoList> scanTextures(const QString& clientFolder);
};

// The first file below `folder` (links followed, each folder visited once) whose path ends
// with "ElvUI.lua"; nullopt when there is none or the folder does not exist.
std::optional<QString> findFile(const QString& folder);

// The current client's folder ("" with no client path set).
QString currentClientFolder();

} // namespace zorvu
