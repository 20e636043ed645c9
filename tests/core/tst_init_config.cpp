// The initial configuration file: what it stores, in which order it gives up, and that it is
// consumed once whatever it holds.

#include "core/log/notices.h"
#include "core/settings/init_config.h"
#include "core/settings/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu;

namespace {

// The keys in the order the import handles them; aBadValueStopsAtItsKey treats an index into this
// array as the number of keys stored before the bad one.
const StoreKeys kTableOrder[] = {
    StoreKeys::clientVersionType, StoreKeys::realmlist, StoreKeys::clientPath_112,
    StoreKeys::clientPath_114, StoreKeys::hermesProxyAccountDataDir_114, StoreKeys::realmlist70,
    StoreKeys::clientPath_243, StoreKeys::clientPath_253, StoreKeys::hermesProxyAccountDataDir_253,
    StoreKeys::realmlist80, StoreKeys::clientPath_335, StoreKeys::clientPath_343,
    StoreKeys::hermesProxyAccountDataDir_343,
};

// Every key of the table with a value; a path key gets an absolute path so it reads back as is.
QByteArray fullFile()
{
    // The unrelated key at the end is not in the table, and the full-file test still expects every
    // table key stored.
    return "clientVersionType: 7\n"
           "realmlist: 10.0.0.1\n"
           "clientPath_112: /games/112/Wow.exe\n"
           "clientPath_114: /games/114/WowClassic.exe\n"
           "hermesProxyAccountDataDir_114: /games/114/data\n"
           "realmlist70: 10.0.0.2\n"
           "clientPath_243: /games/243/Wow.exe\n"
           "clientPath_253: /games/253/WowClassic.exe\n"
           "hermesProxyAccountDataDir_253: /games/253/data\n"
           "realmlist80: 10.0.0.3\n"
           "clientPath_335: /games/335/Wow.exe\n"
           "clientPath_343: /games/343/WowClassic.exe\n"
           "hermesProxyAccountDataDir_343: /games/343/data\n"
           "unrelated: ignored\n";
}

// The values fullFile writes for each key; any other key maps to an empty string, which is what
// storedValue returns for an unset key.
QString expectedValue(StoreKeys key)
{
    switch (key) {
    case StoreKeys::clientVersionType: return QStringLiteral("7");
    case StoreKeys::realmlist: return QStringLiteral("10.0.0.1");
    case StoreKeys::clientPath_112: return QStringLiteral("/games/112/Wow.exe");
    case StoreKeys::clientPath_114: return QStringLiteral("/games/114/WowClassic.exe");
    case StoreKeys::hermesProxyAccountDataDir_114: return QStringLiteral("/games/114/data");
    case StoreKeys::realmlist70: return QStringLiteral("10.0.0.2");
    case StoreKeys::clientPath_243: return QStringLiteral("/games/243/Wow.exe");
    case StoreKeys::clientPath_253: return QStringLiteral("/games/253/WowClassic.exe");
    case StoreKeys::hermesProxyAccountDataDir_253: return QStringLiteral("/games/253/data");
    case StoreKeys::realmlist80: return QStringLiteral("10.0.0.3");
    case StoreKeys::clientPath_335: return QStringLiteral("/games/335/Wow.exe");
    case StoreKeys::clientPath_343: return QStringLiteral("/games/343/WowClassic.exe");
    case StoreKeys::hermesProxyAccountDataDir_343: return QStringLiteral("/games/343/data");
    default: return {};
    }
}

// What the settings file holds for a key of the table, as text; "" when it holds nothing.
QString storedValue(StoreKeys key)
{
    const Store store = Store::getInstance();
    // The version type is stored as an integer, so it is read with getInt and turned back into
    // text to compare with expectedValue.
    if (key == StoreKeys::clientVersionType) {
        const auto value = store.getInt(key);
        return value ? QString::number(*value) : QString();
    }
    return store.getString(key).value_or(QString());
}

} // namespace

// Each test runs in a new temporary folder made the working directory, because the init file is
// written there and the import must find it there.
class TestInitConfig : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pathsAgainstTheWorkingFolder_data();
    void pathsAgainstTheWorkingFolder();

    void noFileChangesNothing();
    void aFullFileFillsEveryKeyAndIsMovedAside();
    void anEarlierBackupIsReplaced();
    void aNullValueLeavesTheSetting();
    void relativePathsLandBelowTheWorkingFolder();
    void aBadValueStopsAtItsKey_data();
    void aBadValueStopsAtItsKey();
    void anUnreadableFileStoresNothing_data();
    void anUnreadableFileStoresNothing();

private:
    void writeInitFile(const QByteArray& bytes);
    QString initPath() const { return m_dir->filePath(QStringLiteral("zorvu_init.yaml")); }
    QString backupPath() const { return m_dir->filePath(QStringLiteral("zorvu_init.yaml.back")); }
    // Lists files, hidden ones included, sorted by name, so a test can check that only the backup
    // is left and nothing else appeared.
    QStringList folderEntries() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Held by pointer so init can make a new folder for each test and cleanup can delete it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The working directory from before init; cleanup returns to it before removing the temporary
    // folder.
    QString m_previousDir;
};

void TestInitConfig::init()
{
    // Clears the settings so that values stored by an earlier test cannot leak into this one.
    Store::erase();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestInitConfig::cleanup()
{
    // Leaves the temporary folder before deleting it.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestInitConfig::writeInitFile(const QByteArray& bytes)
{
    // The QFile closes when it goes out of scope, so the bytes are on disk before loadInitConfig
    // reads them.
    QFile file(initPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void TestInitConfig::pathsAgainstTheWorkingFolder_data()
{
    // Each row gives a path style, the working folder, the value from the init file and the path
    // expected to be stored.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const int win = int(InitPathStyle::Windows);
    const int posix = int(InitPathStyle::Posix);
    QTest::newRow("windows: relative below the folder")
        << win << "D:\\Apps\\Tool" << "Game\\_classic_\\WowClassic.exe" << "D:\\Apps\\Tool\\Game\\_classic_\\WowClassic.exe";
    QTest::newRow("windows: .. climbs out of the folder")
        << win << "D:\\Apps\\Tool" << "..\\wow\\Wow.exe" << "D:\\Apps\\wow\\Wow.exe";
    QTest::newRow("windows: drive path unchanged") << win << "D:\\Apps\\Tool" << "C:\\WoW335\\Wow.exe" << "C:\\WoW335\\Wow.exe";
    QTest::newRow("windows: forward slashes and . become one style")
        << win << "D:/Apps/Tool" << "./Game/./Wow.exe" << "D:\\Apps\\Tool\\Game\\Wow.exe";
    // A UNC path keeps its server and share as the root, so the two .. segments stop there instead
    // of climbing above the share.
    QTest::newRow("windows: UNC path kept, .. stops at its share")
        << win << "D:\\Apps\\Tool" << "\\\\nas\\games\\..\\..\\wow\\Wow.exe" << "\\\\nas\\games\\wow\\Wow.exe";
    QTest::newRow("windows: a drive letter without separator is relative")
        << win << "D:\\Apps\\Tool" << "Wow.exe" << "D:\\Apps\\Tool\\Wow.exe";
    QTest::newRow("posix: relative below the folder")
        << posix << "/opt/zorvu" << "Game/_classic_/WowClassic.exe" << "/opt/zorvu/Game/_classic_/WowClassic.exe";
    QTest::newRow("posix: .. climbs out of the folder") << posix << "/opt/zorvu" << "../wow/Wow.exe" << "/opt/wow/Wow.exe";
    QTest::newRow("posix: absolute unchanged") << posix << "/opt/zorvu" << "/srv/wow/Wow.exe" << "/srv/wow/Wow.exe";
    // Absolute paths are still cleaned: the . segment and the empty segment drop out, and x/..
    // cancels.
    QTest::newRow("posix: absolute cleaned") << posix << "/opt/zorvu" << "/srv/./wow//x/../Wow.exe" << "/srv/wow/Wow.exe";
}

void TestInitConfig::pathsAgainstTheWorkingFolder()
{
    QFETCH(int, style);
    QFETCH(QString, folder);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The style is passed explicitly, so the Windows rules are checked on any platform.
    QCOMPARE(initConfigPath(value, folder, InitPathStyle(style)), expected);
}

// Without an init file the stored values stay, nothing new is stored and no backup is made.
void TestInitConfig::noFileChangesNothing()
{
    Store::getInstance().setString(StoreKeys::realmlist, QStringLiteral("kept"));
    loadInitConfig();
    QCOMPARE(storedValue(StoreKeys::realmlist), QStringLiteral("kept"));
    QCOMPARE(storedValue(StoreKeys::clientVersionType), QString());
    QVERIFY(folderEntries().isEmpty());
}

void TestInitConfig::aFullFileFillsEveryKeyAndIsMovedAside()
{
    writeInitFile(fullFile());
    loadInitConfig();
    // Read back from the file: the import is on disk before the init file goes.
    Store::reload();
    for (StoreKeys key : kTableOrder)
        QCOMPARE(storedValue(key), expectedValue(key));
    QCOMPARE(Store::getInstance().getInt(StoreKeys::clientVersionType), std::optional<qint64>(7));
    // The init file is renamed to zorvu_init.yaml.back, and the check below shows its bytes
    // unchanged.
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("zorvu_init.yaml.back")});
    QFile backup(backupPath());
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), fullFile());

    // A later start finds only the copy and changes nothing.
    Store::getInstance().setString(StoreKeys::realmlist, QStringLiteral("changed since"));
    loadInitConfig();
    QCOMPARE(storedValue(StoreKeys::realmlist), QStringLiteral("changed since"));
}

// A .back left by an earlier import is overwritten, and the realmlist it holds is never imported.
void TestInitConfig::anEarlierBackupIsReplaced()
{
    {
        QFile old(backupPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("realmlist: old\n");
    }
    writeInitFile("clientVersionType: 3\n");
    loadInitConfig();
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("zorvu_init.yaml.back")});
    QFile backup(backupPath());
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), QByteArray("clientVersionType: 3\n"));
    QCOMPARE(storedValue(StoreKeys::clientVersionType), QStringLiteral("3"));
    QCOMPARE(storedValue(StoreKeys::realmlist), QString());
}

void TestInitConfig::aNullValueLeavesTheSetting()
{
    Store store = Store::getInstance();
    store.setString(StoreKeys::realmlist, QStringLiteral("kept"));
    store.setString(StoreKeys::realmlist70, QStringLiteral("kept 70"));
    // An empty value and YAML's ~ are both null and leave the stored setting; only realmlist80,
    // which has a value, is written.
    writeInitFile("realmlist:\nrealmlist70: ~\nrealmlist80: set\n");
    loadInitConfig();
    QCOMPARE(storedValue(StoreKeys::realmlist), QStringLiteral("kept"));
    QCOMPARE(storedValue(StoreKeys::realmlist70), QStringLiteral("kept 70"));
    QCOMPARE(storedValue(StoreKeys::realmlist80), QStringLiteral("set"));
}

void TestInitConfig::relativePathsLandBelowTheWorkingFolder()
{
    // Relative paths resolve against the working folder, with .. climbing one level; the absolute
    // path is kept as written.
    writeInitFile("clientPath_114: Game/_classic_/WowClassic.exe\nclientPath_112: ../wow/Wow.exe\n"
                  "clientPath_335: /srv/wow/Wow.exe\n");
    loadInitConfig();
    const QString folder = QDir::currentPath();
    QCOMPARE(storedValue(StoreKeys::clientPath_114), folder + QStringLiteral("/Game/_classic_/WowClassic.exe"));
    // QFileInfo(folder).path() is the parent of the working folder, which is where ../wow lands.
    QCOMPARE(storedValue(StoreKeys::clientPath_112), QFileInfo(folder).path() + QStringLiteral("/wow/Wow.exe"));
    QCOMPARE(storedValue(StoreKeys::clientPath_335), QStringLiteral("/srv/wow/Wow.exe"));
}

void TestInitConfig::aBadValueStopsAtItsKey_data()
{
    QTest::addColumn<QByteArray>("content");
    // Worked counts: clientPath_243 is the seventh table key, so six precede it; realmlist80 is
    // the tenth, so nine; a bad version type stops at the first key, so none.
    QTest::addColumn<int>("storedBefore"); // how many keys of the table order were stored
    QTest::newRow("a list for a path") << QByteArray(fullFile()).replace("clientPath_243: /games/243/Wow.exe",
                                                                         "clientPath_243: [a, b]")
                                       << 6;
    QTest::newRow("a mapping for a text") << QByteArray(fullFile()).replace("realmlist80: 10.0.0.3",
                                                                            "realmlist80: {host: x}")
                                          << 9;
    QTest::newRow("a word for the version type") << QByteArray(fullFile()).replace("clientVersionType: 7",
                                                                                   "clientVersionType: seven")
                                                 << 0;
    // A quoted 7 is text, not a number, so it is rejected just like a word.
    QTest::newRow("a quoted number for the version type")
        << QByteArray(fullFile()).replace("clientVersionType: 7", "clientVersionType: \"7\"") << 0;
}

void TestInitConfig::aBadValueStopsAtItsKey()
{
    QFETCH(QByteArray, content);
    QFETCH(int, storedBefore);
    writeInitFile(content);
    // The spy counts the error notices raised while the file is imported.
    QSignalSpy errors(&errAlert(), &Notice::notified);
    loadInitConfig();
    Store::reload();
    // Keys before the bad one keep their imported values, while the bad key and every later one
    // stay unset, because the import stops at the first bad value.
    for (int i = 0; i < int(std::size(kTableOrder)); ++i) {
        const StoreKeys key = kTableOrder[i];
        QCOMPARE(storedValue(key), i < storedBefore ? expectedValue(key) : QString());
    }
    // QTRY_COMPARE gives the notice time to arrive through the event loop.
    QTRY_COMPARE(errors.size(), 1);
    // The message must name the key at which the import stopped.
    QVERIFY(errors.first().first().toString().contains(storeKeyName(kTableOrder[storedBefore])));
    // The file is moved aside even when the import fails part way.
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("zorvu_init.yaml.back")});
}

void TestInitConfig::anUnreadableFileStoresNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    // None of these parses as a single top-level mapping, except the huge row: after its first
    // line it is all one comment, so only its size can reject it.
    QTest::newRow("malformed") << QByteArray("clientVersionType: [1, 2\nrealmlist: x\n");
    QTest::newRow("a list at the top") << QByteArray("- clientVersionType: 1\n- realmlist: x\n");
    QTest::newRow("a single text") << QByteArray("just text\n");
    QTest::newRow("binary") << QByteArray::fromHex("00ff10fe8000c3287f0a3a3a7b5b");
    QTest::newRow("huge") << (QByteArray("realmlist: x\n") + QByteArray(2 * 1024 * 1024, '#'));
}

void TestInitConfig::anUnreadableFileStoresNothing()
{
    QFETCH(QByteArray, content);
    // Several rows also contain realmlist: x, which must not replace this value.
    Store::getInstance().setString(StoreKeys::realmlist, QStringLiteral("kept"));
    writeInitFile(content);
    QSignalSpy errors(&errAlert(), &Notice::notified);
    loadInitConfig();
    QCOMPARE(storedValue(StoreKeys::realmlist), QStringLiteral("kept"));
    QCOMPARE(storedValue(StoreKeys::clientVersionType), QString());
    // Each rejected file raises exactly one error notice.
    QTRY_COMPARE(errors.size(), 1);
    // Moved aside all the same: it must not stand in the way of every later start.
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("zorvu_init.yaml.back")});
}

QTEST_GUILESS_MAIN(TestInitConfig)
#include "tst_init_config.moc"
