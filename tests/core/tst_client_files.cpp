/*
 * Tests the writers that prepare a game client's files: the Config.wtf portal and account lines,
 * realmlist.wtf and its Data copies, the proxy's realm.txt, the build check, the client folder
 * split and cache deletion. init() builds a fresh temporary tree, with the client at game/Wow and
 * the program folder as the working directory, and clears the three proxy port settings. It also
 * replaces the port probe with a lambda that records each asked port and answers from m_listening.
 * Outcomes are read from file bytes, compared with kMissing, and from notices caught by spying on
 * errAlert() and successAlert(). cleanup() resets the probe and the working folder before the tree
 * is deleted.
 */
#include "core/background_work.h"
#include "core/client/client_checks.h"
#include "core/client/client_io.h"
#include "core/client/config_wtf.h"
#include "core/net/built_in.h"
#include "core/client/realm_list.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/process/port_check.h"
#include "core/settings/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace zorvu;

namespace {

// Stands for a file that does not exist or cannot be opened. In data rows it also means the file
// is not created beforehand.
const QByteArray kMissing("<missing>");

// The file's bytes, or kMissing.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kMissing;
    return file.readAll();
}

bool put(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders and truncates, so shorter bytes fully replace longer content.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList texts(const QSignalSpy& spy)
{
    // The first argument of each emission, in order, as text.
    QStringList out;
    for (const auto& args : spy)
        out << args.at(0).toString();
    return out;
}

// Stores the client path and realm address under the keys the given type uses. Several types share
// a realm key: V112, V114 and V114b all write realmlist, so they overwrite each other's address.
// Types without a case only set the current type.
void setClient(int type, const QString& exePath, const QString& realm)
{
    setCurrentClientVersionType(type);
    Store store = Store::getInstance();
    switch (type) {
    case ClientType::V112: store.setString(StoreKeys::clientPath_112, exePath); store.setString(StoreKeys::realmlist, realm); break;
    case ClientType::V114:
    case ClientType::V114b: store.setString(StoreKeys::clientPath_114, exePath); store.setString(StoreKeys::realmlist, realm); break;
    case ClientType::V243: store.setString(StoreKeys::clientPath_243, exePath); store.setString(StoreKeys::realmlist70, realm); break;
    case ClientType::V253: store.setString(StoreKeys::clientPath_253, exePath); store.setString(StoreKeys::realmlist70, realm); break;
    case ClientType::Turtle: store.setString(StoreKeys::clientPath_turtle, exePath); store.setString(StoreKeys::turtleServerAddress, realm); break;
    case ClientType::V335: store.setString(StoreKeys::clientPath_335, exePath); store.setString(StoreKeys::realmlist80, realm); break;
    case ClientType::V343: store.setString(StoreKeys::clientPath_343, exePath); store.setString(StoreKeys::realmlist80, realm); break;
    default: break;
    }
}

// While it lives, file modes bind this thread as they bind an ordinary user: a superuser's
// thread gives up, from its effective set only, the capabilities that override them. The
// writers under test run on the calling thread.
class FileModesBind {
public:
    FileModesBind()
    {
        // A thread that is not root is already bound by file modes, so nothing is changed and
        // nothing is restored.
        if (::geteuid() != 0) {
            m_ok = true;
            return;
        }
        // Version 3 moves 64 capability bits in two data structs. The current values are kept in
        // m_saved for the destructor.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Only effective bits of the first word are lowered, which is where these three
        // capabilities sit. The permitted set keeps them, so the destructor can raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        // If capget failed above, m_ok stays false and nothing was dropped.
        m_ok = m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FileModesBind()
    {
        // Restores only what this object changed.
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FileModesBind(const FileModesBind&) = delete;
    FileModesBind& operator=(const FileModesBind&) = delete;

    bool ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
    bool m_dropped = false;
};

// Permission, setuid, setgid and sticky bits, or 0 if stat fails.
mode_t fileModeBits(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TstClientFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;   // per test function: client and program folders
    QString m_client;                       // client folder
    QString m_exe;                          // client executable path
    QString m_program;                      // working folder of the program
    // Every port the probe was asked about, in order.
    QList<int> m_askedPorts;
    // Ports the probe reports as listening.
    QList<int> m_listening;

private slots:
    void init()
    {
        // A new tree each time, so files from one test never leak into the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_client = m_dir->filePath("game/Wow");
        m_exe = m_client + "/Wow.exe";
        m_program = m_dir->filePath("program");
        QVERIFY(QDir().mkpath(m_client));
        QVERIFY(QDir().mkpath(m_program + "/tools/velmo-proxy"));
        // Relative client paths resolve against the program folder, which lets the relative-path
        // tests check that nothing is written there.
        QVERIFY(QDir::setCurrent(m_program));
        m_askedPorts.clear();
        m_listening.clear();
        // Replaces the real probe: it records the port and answers from m_listening.
        setPortCheck([this](int port) {
            m_askedPorts << port;
            return m_listening.contains(port);
        });
        Store store = Store::getInstance();
        // The settings are removed so the writers fall back to the default ports the rows expect.
        for (StoreKeys key : {StoreKeys::cm112ProxyPort, StoreKeys::cm243ProxyPort, StoreKeys::cm335ProxyPort})
            store.remove(key);
    }

    void cleanup()
    {
        // Leaves the temporary tree before it is deleted and removes the probe that captures this
        // object.
        QDir::setCurrent(QDir::tempPath());
        setPortCheck({});
        m_dir.reset();
    }

    void clientFolderOfPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("slashes") << "/games/wow/Wow.exe" << "/games/wow";
        QTest::newRow("backslashes") << "C:\\Games\\World of Warcraft\\Wow.exe" << "C:\\Games\\World of Warcraft";
        // Whichever separator comes last ends the folder, slash or backslash.
        QTest::newRow("mixed, last separator wins") << "D:/a\\b/Wow.exe" << "D:/a\\b";
        // A path without a separator gives the current folder.
        QTest::newRow("bare name") << "Wow.exe" << ".";
    }

    void clientFolderOfPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(clientFolder(path), folder);
    }

    void configWtf_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("notices");

        // The portal line for port 9123, the port every checkConfigWtf call here passes.
        const QByteArray portal = "SET portal \"127.0.0.1:9123\"";
        // A missing file is created with the portal and two locale lines, no final break, and one
        // notice.
        QTest::newRow("missing: created with three lines, no final break")
            << 2 << kMissing
            << portal + "\nSET audioLocale \"zhCN\"\nSET textLocale \"zhCN\""
            << QStringList{QStringLiteral("未找到游戏目录下 WTF/Config.wtf 文件，已经自动创建")};
        const QByteArray present = "SET gxApi \"D3D11\"\nSET portal \"eu.example\"\n" + portal + "\nSET overrideArchive \"0\"";
        QTest::newRow("target present: untouched, other portal lines too") << 2 << present << present << QStringList{};
        // For type 8 an overrideArchive line is removed even when the portal is already right, and
        // the rewritten file gains a final line break.
        QTest::newRow("type 8, target and overrideArchive: that line goes")
            << 8 << QByteArray(portal + "\nSET overrideArchive \"0\"\nSET gxApi \"D3D11\"")
            << QByteArray(portal + "\nSET gxApi \"D3D11\"\n") << QStringList{};
        QTest::newRow("type 8, target without overrideArchive: untouched")
            << 8 << QByteArray("SET a \"1\"\n" + portal) << QByteArray("SET a \"1\"\n" + portal) << QStringList{};
        // Each SET portal line is replaced where it stands, and the rewritten file ends in a line
        // break.
        QTest::newRow("every portal line replaced")
            << 4 << QByteArray("SET a \"1\"\nSET portal \"us\"\nSET b \"2\"\nSET portal \"eu\"")
            << QByteArray("SET a \"1\"\n" + portal + "\nSET b \"2\"\n" + portal + "\n") << QStringList{};
        // Kept lines keep their CR, while written lines end in LF only.
        QTest::newRow("CRLF: kept lines keep their CR, written lines end in LF")
            << 2 << QByteArray("SET a \"1\"\r\nSET portal \"eu\"\r\nSET b \"2\"\r\n")
            << QByteArray("SET a \"1\"\r\n" + portal + "\nSET b \"2\"\r\n") << QStringList{};
        QTest::newRow("no portal line, final break: appended without an empty line")
            << 2 << QByteArray("SET a \"1\"\n") << QByteArray("SET a \"1\"\n" + portal + "\n") << QStringList{};
        // Matching is case-sensitive: a lower-case set portal line is kept and the target line
        // appended.
        QTest::newRow("lower-case portal is not ours: target appended beside it")
            << 2 << QByteArray("set portal \"eu\"") << QByteArray("set portal \"eu\"\n" + portal + "\n") << QStringList{};
        QTest::newRow("type 2 keeps overrideArchive")
            << 2 << QByteArray("SET overrideArchive \"0\"") << QByteArray("SET overrideArchive \"0\"\n" + portal + "\n")
            << QStringList{};
        // Runs of blank lines are squeezed, so three breaks in a row become two.
        QTest::newRow("three breaks in a row become two")
            << 2 << QByteArray("SET a \"1\"\n\n\nSET b \"2\"") << QByteArray("SET a \"1\"\n\nSET b \"2\"\n" + portal + "\n")
            << QStringList{};
        // Bytes that are not valid UTF-8 pass through unchanged.
        QTest::newRow("Latin-1 bytes survive")
            << 2 << QByteArray("SET realmName \"Caf\xE9 \xFF\"\nSET portal \"x\"")
            << QByteArray("SET realmName \"Caf\xE9 \xFF\"\n" + portal + "\n") << QStringList{};
    }

    void configWtf()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, notices);
        // The type picks the rules; the client path is passed directly, not read from the
        // settings.
        setCurrentClientVersionType(type);
        const QString config = m_client + "/WTF/Config.wtf";
        if (before != kMissing)
            QVERIFY(put(config, before));
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QVERIFY(checkConfigWtf(m_exe, 9123));
        QCOMPARE(contentOf(config), after);
        QCOMPARE(texts(errors), notices);
    }

    void configWtfWriteFailure()
    {
        setCurrentClientVersionType(2);
        // A folder where the file should be makes the write fail with exactly one notice.
        QVERIFY(QDir().mkpath(m_client + "/WTF/Config.wtf")); // a folder where the file should be
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QVERIFY(!checkConfigWtf(m_exe, 9123));
        QCOMPARE(errors.count(), 1);
    }

    void configWtfNeedsAClientFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no client path") << QString() << QStringLiteral("客户端路径未设置");
        // A relative path is refused instead of being resolved against the working folder.
        QTest::newRow("relative path") << "Wow.exe" << S::current().clientPathInvalid();
        // "已经自动创建" is for a missing WTF folder only: a missing client is no client.
        QTest::newRow("client folder missing") << "MISSING" << S::current().clientFolderMissing();
    }

    void configWtfNeedsAClientFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, notice);
        // MISSING stands for a path inside a folder that does not exist.
        if (path == "MISSING")
            path = m_dir->filePath("nowhere/Wow.exe");
        setCurrentClientVersionType(2);
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QVERIFY(!checkConfigWtf(path, 9123));
        QCOMPARE(texts(errors), QStringList{notice});
        // Neither a WTF folder in the working folder nor the missing client folder may be created.
        QVERIFY(!QFileInfo::exists(m_program + "/WTF"));
        QVERIFY(!QFileInfo::exists(m_dir->filePath("nowhere")));
    }

    void accountNameNeedsAnAbsolutePath()
    {
        // The working folder holds a Config.wtf that a relative client path would reach.
        const QByteArray before = "SET accountName \"old\"";
        QVERIFY(put(m_program + "/WTF/Config.wtf", before));
        QSignalSpy errors(&errAlert(), &Notice::notified);
        // The relative path must be refused silently: no notice, and the working folder's file
        // keeps its bytes.
        setConfigAccountName(QStringLiteral("Wow.exe"), QStringLiteral("bob"));
        QCOMPARE(contentOf(m_program + "/WTF/Config.wtf"), before);
        QCOMPARE(texts(errors), QStringList{});
    }

    // A client file that is a link to a file elsewhere: the writer puts a file of its own in
    // the link's place and leaves the other file alone.
    void writersReplaceALink_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("file");  // relative to the client folder
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("realmlist.wtf") << "realmlist112" << "realmlist.wtf" << QByteArray("SET realmlist r.example");
        QTest::newRow("3.3.5 realmlist.wtf") << "realmlist335" << "realmlist.wtf" << QByteArray("SET realmlist r.example");
        QTest::newRow("3.3.5 Data copy") << "realmlist335" << "Data/zhCN/realmlist.wtf"
                                         << QByteArray("SET realmlist r.example");
        QTest::newRow("Config.wtf, portal") << "portal" << "WTF/Config.wtf"
                                            << QByteArray("SET accountName \"old\"\nSET portal \"127.0.0.1:9123\"\n");
        QTest::newRow("Config.wtf, account") << "account" << "WTF/Config.wtf"
                                             << QByteArray("SET portal \"eu\"\nSET accountName \"bob\"\n");
    }

    void writersReplaceALink()
    {
        QFETCH(QString, writer);
        QFETCH(QString, file);
        QFETCH(QByteArray, after);
        // The outside file has both an account line and a portal line, so the Config.wtf writers
        // have lines to keep.
        const QByteArray outsideBytes = "SET accountName \"old\"\nSET portal \"eu\"";
        const QString outside = m_dir->filePath("elsewhere/settings.txt");
        QVERIFY(put(outside, outsideBytes));
        const QString link = m_client + '/' + file;
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        // On this platform QFile::link makes a symbolic link, which the next check confirms.
        QVERIFY(QFile::link(outside, link));
        QVERIFY(QFileInfo(link).isSymLink());

        QSignalSpy errors(&errAlert(), &Notice::notified);
        if (writer == "realmlist112") {
            setClient(1, m_exe, QStringLiteral("r.example"));
            QVERIFY(writeRealmListFile112());
        } else if (writer == "realmlist335") {
            setClient(7, m_exe, QStringLiteral("r.example"));
            QVERIFY(writeRealmListFile335());
        } else if (writer == "portal") {
            setCurrentClientVersionType(2);
            QVERIFY(checkConfigWtf(m_exe, 9123));
        } else {
            setConfigAccountName(m_exe, QStringLiteral("bob"));
        }
        QCOMPARE(texts(errors), QStringList{});
        // The linked-to file keeps its bytes while the path now holds a regular file. The portal
        // and account rows show the writer started from the linked file's lines.
        QCOMPARE(contentOf(outside), outsideBytes);
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(link).isFile());
        QCOMPARE(contentOf(link), after);
    }

    // A client file the player made read-only stays as it is, byte for byte and read-only:
    // the writer fails with its own notice, as the plain write it replaced did. File modes
    // do not stop the superuser, so a test run as root sets its override aside meanwhile.
    void writersLeaveAReadOnlyFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("file");  // relative to the client folder, or "realm.txt"
        QTest::addColumn<QString>("notice");
        const QString realmList = QStringLiteral("realmlist.wft文件写入失败");
        QTest::newRow("realmlist.wtf") << "realmlist112" << "realmlist.wtf" << realmList;
        QTest::newRow("3.3.5 realmlist.wtf") << "realmlist335" << "realmlist.wtf" << realmList;
        QTest::newRow("3.3.5 Data copy") << "realmlist335" << "Data/zhCN/realmlist.wtf" << realmList;
        QTest::newRow("realm.txt") << "modifier112" << "realm.txt" << QStringLiteral("realm.txt文件写入失败");
        QTest::newRow("Config.wtf, portal") << "portal" << "WTF/Config.wtf" << QStringLiteral("Config.wtf文件写入失败");
        QTest::newRow("Config.wtf, account") << "account" << "WTF/Config.wtf"
                                             << QStringLiteral("默认账号设置失败，请不要设置为中文");
    }

    void writersLeaveAReadOnlyFile()
    {
        QFETCH(QString, writer);
        QFETCH(QString, file);
        QFETCH(QString, notice);
        // realm.txt lives in the proxy tool folder under the working folder, not in the client.
        const QString path = file == "realm.txt" ? m_program + "/tools/velmo-proxy/realm.txt" : m_client + '/' + file;
        const QByteArray before = "SET portal \"eu\"\nSET accountName \"old\"\n";
        QVERIFY(put(path, before));
        // A locale Data folder exists, so the 335 writer has a copy to write.
        QVERIFY(QDir().mkpath(m_client + "/Data/zhCN"));
        if (writer == "realmlist112" || writer == "modifier112")
            setClient(1, m_exe, QStringLiteral("r.example"));
        else if (writer == "realmlist335")
            setClient(7, m_exe, QStringLiteral("r.example"));
        else
            setCurrentClientVersionType(2);
        // 13146, the 112 proxy's default port in realmList_data, is reported as listening so the
        // 112 writer goes through realm.txt.
        if (writer == "modifier112")
            m_listening << 13146;
        // Settings are flushed while the thread still has its full rights.
        Store::flush();
        // Runs the writer under test and reports its success. The account writer returns nothing,
        // so its success is judged by bob appearing in the file.
        const auto write = [&] {
            if (writer == "realmlist112" || writer == "modifier112")
                return writeRealmListFile112(true);
            if (writer == "realmlist335")
                return writeRealmListFile335();
            if (writer == "portal")
                return checkConfigWtf(m_exe, 9123);
            setConfigAccountName(m_exe, QStringLiteral("bob"));
            return contentOf(path).contains("bob");
        };
        // Read-only for everyone, 0444, before the override is dropped.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);

        // From here to the end of the function the thread is bound by file modes, for both the
        // failing write and the succeeding one.
        FileModesBind asUser;
        QVERIFY2(asUser.ok(), "cannot drop the superuser's override of file modes");
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QVERIFY(!write());
        QCOMPARE(texts(errors), QStringList{notice});
        QCOMPARE(contentOf(path), before);
        QCOMPARE(fileModeBits(path), mode_t(0444));
        // The folder holds only the original file, so no temporary or replacement file is left
        // behind after the failure.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});

        // The same writer, the same user: a file the user may write is written.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        // The owner may change the mode back without any override. With the spy cleared, the same
        // write must now succeed without a notice and change the bytes.
        errors.clear();
        QVERIFY(write());
        QCOMPARE(texts(errors), QStringList{});
        QVERIFY(contentOf(path) != before);
    }

    void accountName_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("refused");

        // The account writer does not create a missing Config.wtf and gives no notice.
        QTest::newRow("missing file is not created") << kMissing << "bob" << kMissing << false;
        // An empty name changes nothing.
        QTest::newRow("empty name does nothing") << QByteArray("SET accountName \"old\"") << QString()
                                                 << QByteArray("SET accountName \"old\"") << false;
        const QByteArray present = "SET accountList \"a|b\"\nSET accountName \"bob\"";
        // When accountName already equals the name, the file is left untouched, accountList line
        // included.
        QTest::newRow("already set: untouched, accountList included") << present << "bob" << present << false;
        // Otherwise every accountName and accountList line is removed, and one accountName line is
        // appended at the end with a final break.
        QTest::newRow("account lines replaced by one at the end")
            << QByteArray("SET a \"1\"\nSET accountName \"old\"\nSET accountList \"old|x\"\nSET b \"2\"\n")
            << "bob" << QByteArray("SET a \"1\"\nSET b \"2\"\nSET accountName \"bob\"\n") << false;
        QTest::newRow("CRLF kept on kept lines")
            << QByteArray("SET a \"1\"\r\nSET accountName \"old\"\r\nSET b \"2\"\r\n")
            << "bob" << QByteArray("SET a \"1\"\r\nSET b \"2\"\r\nSET accountName \"bob\"\n") << false;
        // A name within Latin-1 is encoded as Latin-1, so é becomes the single byte 0xE9.
        QTest::newRow("Latin-1 name written as Latin-1")
            << QByteArray("SET a \"1\"") << QStringLiteral("José")
            << QByteArray("SET a \"1\"\nSET accountName \"Jos\xE9\"\n") << false;
        const QByteArray untouched = "SET a \"1\"\nSET accountName \"old\"\n";
        // A name outside Latin-1, or one holding a quote, CR or LF, is refused with the one notice
        // and the file kept.
        QTest::newRow("Chinese name refused") << untouched << QStringLiteral("张三") << untouched << true;
        QTest::newRow("quote refused") << untouched << QStringLiteral("bo\"b") << untouched << true;
        QTest::newRow("line break refused") << untouched << QStringLiteral("bob\nSET portal \"x\"") << untouched << true;
        QTest::newRow("carriage return refused") << untouched << QStringLiteral("bob\r") << untouched << true;
    }

    void accountName()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, name);
        QFETCH(QByteArray, after);
        QFETCH(bool, refused);
        // Config.wtf sits in the WTF folder of the client folder derived from m_exe.
        const QString config = m_client + "/WTF/Config.wtf";
        if (before != kMissing)
            QVERIFY(put(config, before));
        QSignalSpy errors(&errAlert(), &Notice::notified);
        setConfigAccountName(m_exe, name);
        QCOMPARE(contentOf(config), after);
        QCOMPARE(texts(errors), refused ? QStringList{QStringLiteral("默认账号设置失败，请不要设置为中文")} : QStringList{});
    }

    void realmList_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("release");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("checkChangeModel");
        QTest::addColumn<int>("portSetting");   // 0: not set
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QStringList>("dataFolders");
        QTest::addColumn<QByteArray>("realmlist");
        QTest::addColumn<QByteArray>("realmTxt");
        QTest::addColumn<QStringList>("dataCopies");
        QTest::addColumn<int>("askedPort");     // 0: the probe must not be asked

        const int v112 = int(RealmListRelease::V112);
        const int v243 = int(RealmListRelease::V243);
        const int v335 = int(RealmListRelease::V335);
        // The built-in Asia logon host is taken from the program itself, so the rows follow
        // whatever it returns.
        const QString asia = builtIn::turtleAsiaLogonHost();
        const QByteArray asiaBytes = asia.toUtf8();

        // Plain 112: one realmlist line, no trailing break, no realm.txt and no probe.
        QTest::newRow("112 plain, no line end")
            << 1 << v112 << "realm.example:3725" << false << 0 << false << QStringList{}
            << QByteArray("SET realmlist realm.example:3725") << kMissing << QStringList{} << 0;
        // The Asia host adds a patchlist line with the same host, still without a final break.
        QTest::newRow("112 Asia host: two lines, none at the end")
            << 5 << v112 << asia << false << 0 << false << QStringList{}
            << QByteArray("SET realmlist " + asiaBytes + "\nSET patchlist " + asiaBytes) << kMissing << QStringList{} << 0;
        QTest::newRow("112 model modifier, default port, no port in the address")
            << 1 << v112 << "realm.example" << true << 0 << true << QStringList{}
            << QByteArray("SET realmlist 127.0.0.1:13146") << QByteArray("realm.example:3724") << QStringList{} << 13146;
        // Through the proxy, the Asia host gets no patchlist line.
        QTest::newRow("112 model modifier on the Asia host: no patch list")
            << 5 << v112 << asia << true << 0 << true << QStringList{}
            << QByteArray("SET realmlist 127.0.0.1:13146") << QByteArray(asiaBytes + ":3724") << QStringList{} << 13146;
        // If nothing listens, the address is written directly, yet the probe was still asked once.
        QTest::newRow("112 check asked but nothing listens")
            << 1 << v112 << "realm.example" << true << 0 << false << QStringList{}
            << QByteArray("SET realmlist realm.example") << kMissing << QStringList{} << 13146;
        // Only the first two colon-separated pieces reach realm.txt, and a stored port setting
        // replaces the default.
        QTest::newRow("243 model modifier on its own port, extra pieces dropped")
            << 3 << v243 << "host:1234:x" << true << 40123 << true << QStringList{}
            << QByteArray("SET realmlist 127.0.0.1:40123") << QByteArray("host:1234") << QStringList{} << 40123;
        // An empty port piece stays empty in realm.txt. 12146 is the 243 default, since no setting
        // is stored.
        QTest::newRow("243 empty port piece kept empty")
            << 3 << v243 << "host:" << true << 0 << true << QStringList{}
            << QByteArray("SET realmlist 127.0.0.1:12146") << QByteArray("host:") << QStringList{} << 12146;
        QTest::newRow("243 Asia host gets no patch list")
            << 3 << v243 << asia << false << 0 << false << QStringList{}
            << QByteArray("SET realmlist " + asiaBytes) << kMissing << QStringList{} << 0;
        // For 335, copies go to zhCN and esGB, not enUS, and to Data itself, beside the main file.
        QTest::newRow("335 copies into the listed locale folders and Data only")
            << 7 << v335 << "服务器.example" << false << 0 << false
            << QStringList{"Data/zhCN", "Data/enUS", "Data/esGB"}
            << QByteArray("SET realmlist " + QStringLiteral("服务器.example").toUtf8()) << kMissing
            << QStringList{"Data/zhCN", "Data/esGB", "Data"} << 0;
        // enGB alone gets no copy, which leaves only Data; 11146 is the 335 default port.
        QTest::newRow("335 with an unlisted locale only: single copy in Data")
            << 7 << v335 << "r.example" << true << 0 << true << QStringList{"Data/enGB"}
            << QByteArray("SET realmlist 127.0.0.1:11146") << QByteArray("r.example:3724") << QStringList{"Data"} << 11146;
    }

    void realmList()
    {
        QFETCH(int, type);
        QFETCH(int, release);
        QFETCH(QString, address);
        QFETCH(bool, checkChangeModel);
        QFETCH(int, portSetting);
        QFETCH(bool, listening);
        QFETCH(QStringList, dataFolders);
        QFETCH(QByteArray, realmlist);
        QFETCH(QByteArray, realmTxt);
        QFETCH(QStringList, dataCopies);
        QFETCH(int, askedPort);

        setClient(type, m_exe, address);
        // Picks the proxy port key of the release, whose default is the port the writer will
        // probe.
        const StoreKeys portKey = release == int(RealmListRelease::V112) ? StoreKeys::cm112ProxyPort
                                  : release == int(RealmListRelease::V243) ? StoreKeys::cm243ProxyPort
                                                                           : StoreKeys::cm335ProxyPort;
        if (portSetting)
            Store::getInstance().setInt(portKey, portSetting);
        // The port marked as listening is the stored setting if there is one, else the key's
        // default, so it matches the row's askedPort.
        if (listening)
            m_listening << (portSetting ? portSetting : int(Store::defaultInt(portKey)));
        for (const QString& folder : dataFolders)
            QVERIFY(QDir().mkpath(m_client + '/' + folder));
        // An old realmlist.wtf with a final break, so each row shows the file is fully replaced.
        QVERIFY(put(m_client + "/realmlist.wtf", "SET realmlist old.example\n"));

        QSignalSpy errors(&errAlert(), &Notice::notified);
        bool ok = false;
        switch (RealmListRelease(release)) {
        case RealmListRelease::V112: ok = writeRealmListFile112(checkChangeModel); break;
        case RealmListRelease::V243: ok = writeRealmListFile243(checkChangeModel); break;
        case RealmListRelease::V335: ok = writeRealmListFile335(checkChangeModel); break;
        }
        QVERIFY(ok);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(contentOf(m_client + "/realmlist.wtf"), realmlist);
        QCOMPARE(contentOf(m_program + "/tools/velmo-proxy/realm.txt"), realmTxt);
        // The probe must be asked exactly once, or never when askedPort is 0.
        QCOMPARE(m_askedPorts, askedPort ? QList<int>{askedPort} : QList<int>{});
        // Every created folder plus Data is checked: a copy exists exactly where dataCopies lists
        // it, with the main file's bytes.
        for (const QString& folder : dataFolders + QStringList{"Data"}) {
            const QByteArray expected = dataCopies.contains(folder) ? realmlist : kMissing;
            QVERIFY2(contentOf(m_client + '/' + folder + "/realmlist.wtf") == expected, qPrintable(folder));
        }
    }

    void realmListNothingToWrite_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QByteArray>("realmTxt");
        const QStringList failed{QStringLiteral("realmlist.wft文件写入失败")};
        // No client path, or no address, makes the writer fail without a notice.
        QTest::newRow("no client path") << QString() << "r.example" << QStringList{} << kMissing;
        QTest::newRow("no realm address") << "EXE" << QString() << QStringList{} << kMissing;
        // An address with a line break or a quote is refused with the write-failure notice, before
        // realm.txt is written.
        QTest::newRow("address with a line break") << "EXE" << "r.example\nSET patchlist x" << failed << kMissing;
        QTest::newRow("address with a quote") << "EXE" << "r.example\"" << failed << kMissing;
        // The model modifier has been told the realm before the client's file fails.
        QTest::newRow("client folder missing") << "MISSING" << "r.example" << failed << QByteArray("r.example:3724");
        // It would land in the working folder.
        QTest::newRow("relative client path") << "Wow.exe" << "r.example" << failed << kMissing;
    }

    void realmListNothingToWrite()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        QFETCH(QStringList, notices);
        QFETCH(QByteArray, realmTxt);
        // EXE stands for the valid executable, and MISSING for a path in a folder that does not
        // exist.
        if (path == "EXE")
            path = m_exe;
        else if (path == "MISSING")
            path = m_dir->filePath("nowhere/Wow.exe");
        setClient(1, path, address);
        // The proxy is reported listening, so the writer would go through realm.txt.
        m_listening << 13146;
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QVERIFY(!writeRealmListFile112(true));
        QCOMPARE(texts(errors), notices);
        // Nothing lands in the client folder, nor in the working folder, which the relative path
        // would reach.
        QCOMPARE(contentOf(m_client + "/realmlist.wtf"), kMissing);
        QCOMPARE(contentOf(m_program + "/realmlist.wtf"), kMissing);
        QCOMPARE(contentOf(m_program + "/tools/velmo-proxy/realm.txt"), realmTxt);
    }

    void realmTxtFailureStopsBeforeRealmList()
    {
        setClient(1, m_exe, QStringLiteral("r.example"));
        m_listening << 13146;
        // Without the proxy folder, realm.txt cannot be written, so the writer must fail before
        // touching realmlist.wtf.
        QVERIFY(QDir(m_program + "/tools/velmo-proxy").removeRecursively());
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QVERIFY(!writeRealmListFile112(true));
        QCOMPARE(texts(errors), QStringList{QStringLiteral("realm.txt文件写入失败")});
        QCOMPARE(contentOf(m_client + "/realmlist.wtf"), kMissing);
        QVERIFY(!QFileInfo::exists(m_program + "/tools/velmo-proxy")); // never created
    }

    void dataCopyFailureKeepsEarlierCopies()
    {
        setClient(7, m_exe, QStringLiteral("r.example"));
        QVERIFY(QDir().mkpath(m_client + "/Data/zhCN"));
        // A folder where the enCN copy would go makes that copy fail.
        QVERIFY(QDir().mkpath(m_client + "/Data/enCN/realmlist.wtf")); // cannot be replaced
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QVERIFY(!writeRealmListFile335());
        QCOMPARE(texts(errors), QStringList{QStringLiteral("realmlist.wft文件写入失败")});
        // The main file and the zhCN copy are written before the failure stops the writer; the
        // Data copy comes later and is never written.
        QCOMPARE(contentOf(m_client + "/realmlist.wtf"), QByteArray("SET realmlist r.example"));
        QCOMPARE(contentOf(m_client + "/Data/zhCN/realmlist.wtf"), QByteArray("SET realmlist r.example"));
        QCOMPARE(contentOf(m_client + "/Data/realmlist.wtf"), kMissing);
    }

    void capturedTargetIgnoresTheCurrentType()
    {
        setClient(1, m_exe, QStringLiteral("first.example"));
        // The target keeps the client path and address of this moment, so later settings for
        // another type must not redirect it.
        const RealmListTarget launched = currentRealmListTarget();
        const QString other = m_dir->filePath("other/Wow.exe");
        QVERIFY(QDir().mkpath(clientFolder(other)));
        setClient(7, other, QStringLiteral("second.example"));
        QVERIFY(writeRealmListFile(RealmListRelease::V112, launched));
        QCOMPARE(contentOf(m_client + "/realmlist.wtf"), QByteArray("SET realmlist first.example"));
        QCOMPARE(contentOf(clientFolder(other) + "/realmlist.wtf"), kMissing);
    }

    void realmTxt_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("host and port") << "logon.example:3725" << QByteArray("logon.example:3725");
        QTest::newRow("no port") << "logon.example" << QByteArray("logon.example:3724");
        QTest::newRow("pieces after the second dropped") << "host:1234:x" << QByteArray("host:1234");
        QTest::newRow("empty port") << "host:" << QByteArray("host:");
        // An empty address still gets the default port.
        QTest::newRow("empty address") << "" << QByteArray(":3724");
        QTest::newRow("UTF-8") << QStringLiteral("服务器:1") << QStringLiteral("服务器:1").toUtf8();
    }

    void realmTxt()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, content);
        // Old content longer than any row's result shows that the file is truncated.
        QVERIFY(put(m_program + "/tools/velmo-proxy/realm.txt", "old content that is longer\n"));
        QVERIFY(writeRealmTxt(address));
        QCOMPARE(contentOf(m_program + "/tools/velmo-proxy/realm.txt"), content);
    }

    void writableTexts()
    {
        QVERIFY(isWritableRealmAddress(QStringLiteral("logon.example:3724")));
        QVERIFY(isWritableRealmAddress(QStringLiteral("服务器.example")));
        for (const QString& bad : {QStringLiteral("a\"b"), QStringLiteral("a\rb"), QStringLiteral("a\nb")}) {
            QVERIFY(!isWritableRealmAddress(bad));
            QVERIFY(!isWritableAccountName(bad));
        }
        // Account names allow Latin-1 up to U+00FF but nothing beyond, as U+0100 shows.
        QVERIFY(isWritableAccountName(QStringLiteral("Jos\u00E9\u00FF")));
        QVERIFY(!isWritableAccountName(QStringLiteral("a\u0100")));
        QVERIFY(!isWritableAccountName(QStringLiteral("张三")));
    }

    void buildInfo_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("notice");
        const QString wrong114 = QStringLiteral("检查到客户端不是 1.14.2.42597 版本，请把鼠标放在WowClassic.exe文件上悬停查看当前客户端版本");
        const QString wrong343 = QStringLiteral("检查到客户端不是 3.4.3.52237 或者 3.4.3.54261 版本，请把鼠标放在WowClassic.exe文件上悬停查看当前客户端版本。（可以尝试重新解压客户端，可能是被战网升级了）");
        // A missing .build.info gives a notice that the version check failed.
        QTest::newRow("missing") << 2 << kMissing << false << QStringLiteral("检测客户端版本失败，请检查客户端路径是否正确");
        // The version is found anywhere in the file, not only in one column.
        QTest::newRow("1.14.2 found") << 2 << QByteArray("Branch!STRING|Version!STRING\neu|1.14.2.42597\n") << true << QString();
        QTest::newRow("type 6 is 1.14.2 too") << 6 << QByteArray("1.14.2.42597") << true << QString();
        QTest::newRow("1.14.2 wrong build") << 2 << QByteArray("1.14.3.42597") << false << wrong114;
        QTest::newRow("2.5.3") << 4 << QByteArray("x 2.5.3.42328 y") << true << QString();
        // Type 8 accepts either of its builds, here the second of several versions listed.
        QTest::newRow("3.4.3 second build among several") << 8 << QByteArray("3.4.3.50000|3.4.3.54261") << true << QString();
        QTest::newRow("3.4.3 wrong") << 8 << QByteArray("3.4.3.50000") << false << wrong343;
        // Types without a build rule return false and give no notice.
        QTest::newRow("other types accept nothing, silently") << 1 << QByteArray("1.14.2.42597") << false << QString();
    }

    void buildInfo()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QFETCH(QString, notice);
        setCurrentClientVersionType(type);
        // .build.info is placed beside the client folder, one level up.
        if (content != kMissing)
            QVERIFY(put(m_client + "/../.build.info", content));
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QCOMPARE(checkModernWowClientBuildInfo(m_exe), accepted);
        QCOMPARE(texts(errors), notice.isEmpty() ? QStringList{} : QStringList{notice});
    }

    void deleteCache_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("kept");
        // Types 2, 4 and 8 clear Cache and the others clear WDB; the other folder is always left
        // alone.
        QTest::newRow("1 (1.12.1) clears WDB") << 1 << "WDB" << "Cache";
        QTest::newRow("2 (1.14.2) clears Cache") << 2 << "Cache" << "WDB";
        QTest::newRow("3 (2.4.3) clears WDB") << 3 << "WDB" << "Cache";
        QTest::newRow("4 (2.5.3) clears Cache") << 4 << "Cache" << "WDB";
        QTest::newRow("5 (community realm) clears WDB") << 5 << "WDB" << "Cache";
        QTest::newRow("6 (second 1.14.2 value) clears WDB") << 6 << "WDB" << "Cache";
        QTest::newRow("7 (3.3.5) clears WDB") << 7 << "WDB" << "Cache";
        QTest::newRow("8 (3.4.3) clears Cache") << 8 << "Cache" << "WDB";
    }

    void deleteCache()
    {
        QFETCH(int, type);
        QFETCH(QString, deleted);
        QFETCH(QString, kept);
        setClient(type, m_exe, QStringLiteral("r.example"));
        // A nested file shows the folder is removed with everything in it.
        QVERIFY(put(m_client + '/' + deleted + "/sub/creaturecache.wdb", "x"));
        QVERIFY(put(m_client + '/' + kept + "/keep.txt", "x"));
        QSignalSpy ok(&successAlert(), &Notice::notified);
        QSignalSpy errors(&errAlert(), &Notice::notified);
        deleteWDB();
        // The deletion runs on a worker: the call returns before any outcome is known, and
        // the notice comes back through the event loop.
        QVERIFY(texts(ok).isEmpty());
        // QTRY_COMPARE spins the event loop until the worker's success notice arrives or the wait
        // times out.
        QTRY_COMPARE(texts(ok), QStringList{QStringLiteral("清除成功")});
        QVERIFY(!QFileInfo::exists(m_client + '/' + deleted));
        QVERIFY(QFileInfo::exists(m_client + '/' + kept + "/keep.txt"));

        deleteWDB(); // nothing left to delete still counts as cleared
        // Waits for the second success notice; no error may have arrived over both runs.
        QTRY_COMPARE(texts(ok).size(), 2);
        QCOMPARE(texts(errors), QStringList{});
    }

    void deleteCacheWithoutClientFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no client path") << QString() << QStringLiteral("未设置服务器路径");
        // Relative to the working folder, which holds a WDB folder of its own.
        QTest::newRow("relative path") << "Wow.exe" << S::current().clientPathInvalid();
        QTest::newRow("client folder missing") << "MISSING" << S::current().clientFolderMissing();
    }

    void deleteCacheWithoutClientFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, notice);
        if (path == "MISSING")
            path = m_dir->filePath("nowhere/Wow.exe");
        setClient(1, path, QStringLiteral("r.example"));
        // A WDB folder in the working folder, which a relative client path would reach; it must
        // survive.
        QVERIFY(put(m_program + "/WDB/keep.wdb", "x"));
        QSignalSpy ok(&successAlert(), &Notice::notified);
        QSignalSpy errors(&errAlert(), &Notice::notified);
        deleteWDB();
        // The refusal is reported at once, before any worker could run.
        QCOMPARE(texts(errors), QStringList{notice});
        // Whatever a worker might still do has been done and reported.
        backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        // No success notice may follow the error.
        QCOMPARE(texts(ok), QStringList{});
        QCOMPARE(errors.size(), 1);
        QVERIFY(QFileInfo::exists(m_program + "/WDB/keep.wdb"));
        QVERIFY(!QFileInfo::exists(m_dir->filePath("nowhere")));
    }
};

QTEST_GUILESS_MAIN(TstClientFiles)

#include "tst_client_files.moc"
