/*
 * Tests the settings store against its JSON file on disk, where each key is saved under its
 * "StoreKeys." name. Covered here are the read rules, defaults and floors, lookups by client type,
 * change notifications, the private background write, how damaged or odd files are moved aside,
 * killed writes, the size bound and settings folders that cannot be kept private. Before each
 * test, `init` empties the file and resets the current client type. The same binary also runs as a
 * child process in the modes that `main` picks from its arguments, and the round-trip and
 * killed-write tests start it that way.
 */
#include "core/files/atomic_file.h"
#include "core/log/log.h"
#include "core/notifier.h"
#include "core/settings/settings_file.h"
#include "core/settings/store.h"
#include "support/deletion_lock.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvu;

namespace {

// Replaces the settings file with `bytes` and makes the store load it again.
void writeSettingsFile(const QByteArray& bytes)
{
    Store::reload();
    QFile file(Store::settingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The second reload makes the store's in-memory values come from these bytes, so reads right
    // after this call see them.
    Store::reload();
}

// Flushes first, so the file holds every value set so far. Returns an empty object if the file is
// missing or does not hold a JSON object.
QJsonObject fileContents()
{
    Store::flush();
    QFile file(Store::settingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The settings folder's temporary copies, as a killed write leaves them.
QStringList staleCopies()
{
    const QFileInfo settings(Store::settingsFilePath());
    QStringList copies;
    for (const QString& name : settings.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Keeps only the entries that `atomicTempTarget` maps back to the settings file's own
        // name.
        if (atomicTempTarget(name) == settings.fileName())
            copies << settings.dir().filePath(name);
    }
    return copies;
}

// What the log file gains from its creation on.
class LogSince {
public:
    // Flushes pending log lines first, so lines from before this point count toward `m_start` and
    // not toward `text()`. A missing file reports size 0.
    LogSince()
    {
        logging::flushPending();
        m_start = std::max<qint64>(QFileInfo(logging::logFilePath()).size(), 0);
    }
    QString text() const
    {
        logging::flushPending();
        QByteArray bytes = readAll(logging::logFilePath());
        // A full log file is moved aside and started afresh: the start of what came is there.
        if (bytes.size() < m_start)
            bytes = readAll(logging::logFilePath() + QStringLiteral(".1")) + bytes;
        return QString::fromUtf8(bytes.mid(m_start));
    }

private:
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    qint64 m_start = 0;
};

// The child half of the round trip: writes or prints settings in a separate process.
int childMain(const QString& mode)
{
    // The parent waits for "in-write" and then kills this process, so the settings file is never
    // replaced while the temporary copy stays behind.
    if (mode == QLatin1String("--hang-in-write")) {
        // Stops the write between its temporary file and its rename, for the parent to kill.
        files::setWriteFunction([](int fd, const void* data, size_t size) {
            const ssize_t written = ::write(fd, data, size);
            std::fputs("in-write\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
            return written;
        });
        // The token makes the temporary copy carry "secret-token", which the parent looks for.
        Store::getInstance().setString(StoreKeys::token, QStringLiteral("secret-token"));
        // Keeps the process alive until it is killed; the write itself stops in the hook above.
        for (;;)
            ::pause();
    }
    Store store = Store::getInstance();
    if (mode == QLatin1String("--write")) {
        store.setString(StoreKeys::clientPath_turtle, QStringLiteral("C:/游戏/Wow.exe"));
        store.setInt(StoreKeys::velmoProxyPort80, 7123);
        store.setStringList(StoreKeys::realmlistStandbyList80, {QStringLiteral("a.example:3724"), QStringLiteral("备用")});
        return 0; // the pending write is flushed when the application object goes away
    }
    // "--read" prints one compact JSON object, and the parent parses it from standard output.
    QJsonObject out;
    out[QStringLiteral("path")] = store.string(StoreKeys::clientPath_114);
    out[QStringLiteral("type")] = store.getClientVersionType();
    out[QStringLiteral("list")] = QJsonArray::fromStringList(store.stringList(StoreKeys::realmlistStandbyList));
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT

private slots:
    // Each test starts with an empty settings file and current client type 0, so values from
    // earlier tests cannot leak in.
    void init() { writeSettingsFile("{}"); setCurrentClientVersionType(0); }

    void keysAreStoredUnderTheirExactNames()
    {
        // There are 96 keys and 96 distinct names below, so no two keys are stored under the same
        // name.
        QCOMPARE(allStoreKeys().size(), 96);
        QCOMPARE(storeKeyPath(StoreKeys::velmoProxyRename_114), QStringLiteral("StoreKeys.velmoProxyRename_114"));
        Store store = Store::getInstance();
        store.setString(StoreKeys::clientPath_turtle, QStringLiteral("x"));
        store.setInt(StoreKeys::realmlist80, 1);
        const QJsonObject json = fileContents();
        QCOMPARE(json.value(QStringLiteral("StoreKeys.clientPath_turtle")).toString(), QStringLiteral("x"));
        QVERIFY(json.contains(QStringLiteral("StoreKeys.realmlist80")));
        QSet<QString> names;
        for (StoreKeys key : allStoreKeys())
            names.insert(storeKeyName(key));
        QCOMPARE(names.size(), 96);
    }

    // Among these rows, only 1, 7 and 8 read back unchanged. An absent value, 0, 6, 9, negative
    // numbers, text, fractions and lists all read as 2.
    void clientVersionTypeReadRules_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QByteArray() << 2;
        QTest::newRow("0") << QByteArray("0") << 2;
        QTest::newRow("1") << QByteArray("1") << 1;
        QTest::newRow("6 reads as 1.14.2") << QByteArray("6") << 2;
        QTest::newRow("7") << QByteArray("7") << 7;
        QTest::newRow("8") << QByteArray("8") << 8;
        QTest::newRow("9") << QByteArray("9") << 2;
        QTest::newRow("-3") << QByteArray("-3") << 2;
        QTest::newRow("text") << QByteArray("\"7\"") << 2;
        QTest::newRow("fraction") << QByteArray("7.5") << 2;
        QTest::newRow("list") << QByteArray("[7]") << 2;
    }
    void clientVersionTypeReadRules()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        // An empty row leaves the key out entirely. Any other row is spliced in as raw JSON, so
        // "7.5" becomes {"StoreKeys.clientVersionType":7.5}.
        writeSettingsFile(stored.isEmpty() ? QByteArray("{}") : "{\"StoreKeys.clientVersionType\":" + stored + "}");
        QCOMPARE(Store::getInstance().getClientVersionType(), expected);
    }

    // Each value has the wrong JSON kind for its key: a number for a string, a string for an
    // integer, a list holding a number, and null.
    void valuesOfTheWrongKindReadAsAbsent()
    {
        writeSettingsFile(R"({"StoreKeys.realmlist": 5, "StoreKeys.velmoProxyPort": "9001",
                             "StoreKeys.realmlistStandbyList": ["a", 3], "StoreKeys.accountName": null})");
        Store store = Store::getInstance();
        QVERIFY(!store.getString(StoreKeys::realmlist));
        QVERIFY(!store.getInt(StoreKeys::velmoProxyPort));
        // `getInt` reports nothing, while `integer` falls back to the key's default of 9000
        // instead of the stored text "9001".
        QCOMPARE(store.integer(StoreKeys::velmoProxyPort), 9000);
        QVERIFY(!store.getStringList(StoreKeys::realmlistStandbyList));
        QCOMPARE(store.string(StoreKeys::accountName), QString());
    }

    void defaultsOfIntegerSettings()
    {
        Store store = Store::getInstance();
        QCOMPARE(store.integer(StoreKeys::client112PlusNameplateRange), 20);
        QCOMPARE(store.integer(StoreKeys::velmoProxyPort70), 8000);
        QCOMPARE(store.integer(StoreKeys::cm335ProxyPort), 11146);
        QCOMPARE(store.integer(StoreKeys::cm243Mode), 1);
        // The value is 2^32 + 27, which is past the 32-bit range, so `integer` must keep all 64
        // bits.
        QCOMPARE(store.integer(StoreKeys::bossGoKeyCodeId), Q_INT64_C(4294967323));
        QCOMPARE(store.integer(StoreKeys::client112PlusFov), 0);
    }

    // Types 1 and 2 share a realm key, and so do 7 and 8. Type 6 has a path but no realm, and
    // types outside the table get empty strings for both.
    void lookupsByClientType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("realm");
        QTest::newRow("1.12.1") << 1 << "p112" << "r60";
        QTest::newRow("1.14.2") << 2 << "p114" << "r60";
        QTest::newRow("2.4.3") << 3 << "p243" << "r70";
        QTest::newRow("2.5.3") << 4 << "p253" << "r70";
        QTest::newRow("community") << 5 << "pturtle" << "turtle";
        QTest::newRow("second 1.14.2 has no realm") << 6 << "p114" << "";
        QTest::newRow("3.3.5") << 7 << "p335" << "r80";
        QTest::newRow("3.4.3") << 8 << "p343" << "r80";
        QTest::newRow("0") << 0 << "" << "";
        QTest::newRow("9") << 9 << "" << "";
    }
    void lookupsByClientType()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(QString, realm);
        Store store = Store::getInstance();
        const std::pair<StoreKeys, const char*> values[] = {
            {StoreKeys::clientPath_112, "p112"}, {StoreKeys::clientPath_114, "p114"},
            {StoreKeys::clientPath_243, "p243"}, {StoreKeys::clientPath_253, "p253"},
            {StoreKeys::clientPath_335, "p335"}, {StoreKeys::clientPath_343, "p343"},
            {StoreKeys::clientPath_turtle, "pturtle"}, {StoreKeys::realmlist, "r60"},
            {StoreKeys::realmlist70, "r70"}, {StoreKeys::realmlist80, "r80"},
            {StoreKeys::turtleServerAddress, "turtle"}};
        // Every path and realm key gets its own marker, so the returned text shows which key each
        // lookup read.
        for (const auto& [key, value] : values)
            store.setString(key, QString::fromLatin1(value));
        // `getClientPathById` does not depend on the current type; the other two lookups only use
        // `type` after the current type is set below.
        QCOMPARE(store.getClientPathById(type), path);
        setCurrentClientVersionType(type);
        QCOMPARE(store.getClientPath(), path);
        QCOMPARE(store.getRealmList(), realm);
    }

    // Defaults are 1440 by 930, and stored values are raised to at least 1200 by 800 when read.
    // The setters store at least 1200 by 600, so a stored height of 600 still reads as 800, while
    // 1050 is above both floors and passes through unchanged.
    void windowSizeFloors()
    {
        Store store = Store::getInstance();
        QCOMPARE(store.getAppWidth(), 1440);
        QCOMPARE(store.getAppHeight(), 930);

        writeSettingsFile(R"({"StoreKeys.appWidth": 1000, "StoreKeys.appHeight": 700})");
        QCOMPARE(store.getAppWidth(), 1200);
        QCOMPARE(store.getAppHeight(), 800);

        store.setAppHeight(500);
        store.setAppWidth(1000);
        QCOMPARE(store.getInt(StoreKeys::appHeight), 600); // stored floor is lower than the read floor
        QCOMPARE(store.getAppHeight(), 800);
        QCOMPARE(store.getInt(StoreKeys::appWidth), 1200);
        store.setAppHeight(1050);
        QCOMPARE(store.getAppHeight(), 1050);
    }

    // The quiet setter updates the current type and the title notifier but does not count a
    // rebuild. The plain setter does both.
    void changingTheClientTypeNotifies()
    {
        Store store = Store::getInstance();
        QSignalSpy rebuilds(&Store::clientVersionTypeCounter(), &Counter::notified);
        QSignalSpy titles(&titleCounter(), &IntNotifier::valueChanged);

        store.setClientVersionTypeQuiet(1);
        QCOMPARE(currentClientVersionType(), 1);
        QCOMPARE(titles.count(), 1);
        QCOMPARE(rebuilds.count(), 0);

        store.setClientVersionType(7);
        QCOMPARE(currentClientVersionType(), 7);
        QCOMPARE(titles.count(), 2);
        QCOMPARE(rebuilds.count(), 1);
        QCOMPARE(store.getClientVersionType(), 7);

        // Stored as given; the reading rules apply on the way back.
        store.setClientVersionType(6);
        QCOMPARE(store.getInt(StoreKeys::clientVersionType), 6);
        QCOMPARE(store.getClientVersionType(), 2);
    }

    // Type 0 has its own "unknown" name. Types 5 and 1 share a family name, as do 4 and 3, while 1
    // and 7 differ.
    void familyNames()
    {
        QCOMPARE(Store::getClientVersionNameById(0), QStringLiteral("未知版本"));
        QCOMPARE(Store::getClientVersionNameById(5), Store::getClientVersionNameById(1));
        QCOMPARE(Store::getClientVersionNameById(4), Store::getClientVersionNameById(3));
        QVERIFY(Store::getClientVersionNameById(1) != Store::getClientVersionNameById(7));
    }

    // `QTRY_VERIFY` polls until the background write lands, with no flush call. The file must then
    // be readable and writable by its owner and have no group or other permission bits.
    void fileIsPrivateAndWrittenSoonAfter()
    {
        Store store = Store::getInstance();
        store.setString(StoreKeys::token, QStringLiteral("abc"));
        // Written in the background without any flush.
        QTRY_VERIFY(fileContentsUnflushed().contains(QStringLiteral("StoreKeys.token")));
        const QFileDevice::Permissions permissions = QFile::permissions(Store::settingsFilePath());
        QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(!(permissions & others));
    }

    // Old ".bad" copies are removed first, so only this test's copies are counted.
    void unreadableFileIsMovedAside()
    {
        const QFileInfo settings(Store::settingsFilePath());
        const QStringList pattern{settings.fileName() + QStringLiteral(".*.bad")};
        for (const QString& old : settings.dir().entryList(pattern, QDir::Files))
            QFile::remove(settings.dir().filePath(old));

        // A second damaged file in the same second must not replace the first copy: that
        // one may hold the user's real settings.
        const QList<QByteArray> damaged{"{ this is not json", "[\"second\"]"};
        for (const QByteArray& bytes : damaged) {
            writeSettingsFile(bytes);
            Store store = Store::getInstance();
            QCOMPARE(store.getAppWidth(), 1440);
            // The damaged file has been moved away from the settings path, and the store reads
            // defaults.
            QVERIFY(!QFile::exists(Store::settingsFilePath()));
            // Start-up goes on: writes work again.
            store.setInt(StoreKeys::showCase, 5);
            QCOMPARE(fileContents().value(QStringLiteral("StoreKeys.showCase")).toInt(), 5);
        }
        QList<QByteArray> kept;
        for (const QString& name : settings.dir().entryList(pattern, QDir::Files)) {
            QFile bad(settings.dir().filePath(name));
            QVERIFY(bad.open(QIODevice::ReadOnly));
            kept << bad.readAll();
        }
        // Both lists are sorted because the directory listing order need not match the order of
        // the writes.
        std::sort(kept.begin(), kept.end());
        QList<QByteArray> expected = damaged;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(kept, expected);
    }

    // The flush makes the child read these values from disk. The child's `getClientVersionType`
    // returns 8 unchanged under the read rules.
    void roundTripThroughAnotherProcess()
    {
        Store store = Store::getInstance();
        store.setString(StoreKeys::clientPath_114, QStringLiteral("D:/魔兽/_classic_era_/WowClassic.exe"));
        store.setInt(StoreKeys::clientVersionType, 8);
        store.setStringList(StoreKeys::realmlistStandbyList, {QStringLiteral("127.0.0.1"), QStringLiteral("logon.example")});
        Store::flush();

        QProcess reader;
        reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read")});
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(reader.exitCode(), 0);
        const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QCOMPARE(read.value(QStringLiteral("path")).toString(), QStringLiteral("D:/魔兽/_classic_era_/WowClassic.exe"));
        QCOMPARE(read.value(QStringLiteral("type")).toInt(), 8);
        QCOMPARE(read.value(QStringLiteral("list")).toArray().size(), 2);

        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write")});
        QVERIFY(writer.waitForFinished(20000));
        QCOMPARE(writer.exitCode(), 0);
        // Reloading picks up the child's write. The value 8 stored by this process surviving that
        // write shows the child kept it rather than replacing the whole file.
        Store::reload();
        QCOMPARE(store.string(StoreKeys::clientPath_turtle), QStringLiteral("C:/游戏/Wow.exe"));
        QCOMPARE(store.integer(StoreKeys::velmoProxyPort80), 7123);
        QCOMPARE(store.stringList(StoreKeys::realmlistStandbyList80),
                 (QStringList{QStringLiteral("a.example:3724"), QStringLiteral("备用")}));
        // What this process had stored is still there.
        QCOMPARE(store.getInt(StoreKeys::clientVersionType), 8);
    }

    // A write killed after its temporary file was made and before its rename leaves a whole
    // copy of the settings, the sign-in token with them. The next start of the store, and
    // "clear", take it away.
    void killedWriteLeavesNoCopy_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("next start") << false;
        QTest::newRow("clear") << true;
    }

    // Saves "kept", then snapshots the file before the child's write hangs.
    void killedWriteLeavesNoCopy()
    {
        QFETCH(bool, clear);
        Store::getInstance().setString(StoreKeys::clientPath_114, QStringLiteral("kept"));
        Store::flush();
        const QByteArray before = fileContentsUnflushed().toUtf8();
        QVERIFY(before.contains("kept"));

        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hang-in-write")});
        QByteArray said;
        // Output can arrive in pieces, so it is accumulated until the marker shows. A 20-second
        // timeout fails the test and prints what arrived so far.
        while (!said.contains("in-write")) {
            QVERIFY2(writer.waitForReadyRead(20000), said.constData());
            said += writer.readAllStandardOutput();
        }
        writer.kill();
        QVERIFY(writer.waitForFinished(20000));
        const QStringList left = staleCopies();
        // Exactly one temporary copy is left, and it holds the child's token.
        QCOMPARE(left.size(), 1);
        QFile copy(left.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll().contains("secret-token"));

        if (clear) {
            QVERIFY(Store::erase());
            QVERIFY(!QFileInfo::exists(Store::settingsFilePath()));
        } else {
            Store::reload();
            QCOMPARE(Store::getInstance().string(StoreKeys::clientPath_114), QStringLiteral("kept"));
            // A reload removes the copy and leaves the settings file byte for byte as it was,
            // because the token never reached it.
            QCOMPARE(fileContentsUnflushed().toUtf8(), before);
        }
        QCOMPARE(staleCopies(), QStringList{});
    }

    // The writer never leaves a file its reader refuses: settings past the reader's bound are
    // not written, the file on disk stays, and the next start keeps every key in it. Up to
    // the bound, they are written and read back.
    void settingsPastTheReadersBoundAreNotWritten_data()
    {
        QTest::addColumn<qint64>("over");
        QTest::newRow("at the bound") << qint64(0);
        QTest::newRow("one byte past it") << qint64(1);
    }

    // The long text's length is chosen so that the indented JSON holding it is exactly `kMaxBytes
    // + over` bytes.
    void settingsPastTheReadersBoundAreNotWritten()
    {
        QFETCH(qint64, over);
        Store store = Store::getInstance();
        store.setString(StoreKeys::token, QStringLiteral("kept-token"));
        store.setString(StoreKeys::clientPath_114, QStringLiteral("D:/魔兽/WowClassic.exe"));
        Store::flush();
        const QByteArray before = fileContentsUnflushed().toUtf8();
        QVERIFY(before.contains("kept-token"));

        // The file the store would write, sized exactly: what it holds, plus one long text.
        const QString bigKey = QStringLiteral("StoreKeys.realmlist");
        QJsonObject values = QJsonDocument::fromJson(before).object();
        // The empty value counts the key, its quotes and its separators. Each 'x' then adds
        // exactly one byte, with no escaping. For example, with a bound of 100, 60 bytes with the
        // empty value and `over` of 1, the text is 41 bytes long and the file 101 bytes.
        values.insert(bigKey, QString());
        const qint64 length = SettingsFile::kMaxBytes + over - QJsonDocument(values).toJson(QJsonDocument::Indented).size();
        const QString big(qsizetype(length), QLatin1Char('x'));
        values.insert(bigKey, big);
        // This check holds only if the store writes the same keys as indented JSON, as the test
        // assumes.
        QCOMPARE(QJsonDocument(values).toJson(QJsonDocument::Indented).size(), SettingsFile::kMaxBytes + over);

        const LogSince log;
        store.setString(StoreKeys::realmlist, big);
        Store::flush();
        const bool refused = over > 0;
        // At the bound, the file is rewritten and nothing is logged. One byte past it, the file
        // stays byte for byte as before and the failure is logged along with the bound.
        QCOMPARE(fileContentsUnflushed().toUtf8() == before, refused);
        QCOMPARE(log.text().contains(QStringLiteral("设置文件写入失败")), refused);
        if (refused)
            QVERIFY2(log.text().contains(QStringLiteral("more than the %1 a start reads").arg(SettingsFile::kMaxBytes)),
                     qPrintable(log.text().left(2000)));

        // The next start reads what is on disk.
        Store::reload();
        QCOMPARE(store.string(StoreKeys::token), QStringLiteral("kept-token"));
        QCOMPARE(store.string(StoreKeys::clientPath_114), QStringLiteral("D:/魔兽/WowClassic.exe"));
        // After the reload, the long value is present in full if it was written and empty if it
        // was refused.
        QCOMPARE(store.string(StoreKeys::realmlist).size(), refused ? 0 : big.size());
    }

    // A settings folder the store cannot keep private is never read or written, and "clear"
    // leaves what stands there alone: it reports the settings it could not remove instead of
    // claiming they are gone, and reports nothing where nothing of them stands.
    void clearReportsSettingsItCannotRemove_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("a link to a folder, settings in it") << "link" << "settings.json" << false;
        QTest::newRow("a link to a folder, a killed write's copy in it") << "link" << ".settings.json.k3j9a0.tmp" << false;
        QTest::newRow("a link to a folder, other files in it") << "link" << "notes.txt" << true;
        QTest::newRow("another user's folder") << "foreign" << "settings.json" << false;
        QTest::newRow("mode 0755, cannot be changed") << "0755" << "settings.json" << false;
    }

    void clearReportsSettingsItCannotRemove()
    {
        QFETCH(QString, folder);
        QFETCH(QString, entry);
        QFETCH(bool, cleared);
        // Changing a folder's owner and setting the immutable flag both need the superuser, but
        // the link rows do not.
        if (folder != "link" && ::geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user or make its mode unchangeable");
        Store::getInstance().setString(StoreKeys::token, QStringLiteral("loaded-token"));
        Store::flush();
        const QString path = Store::settingsFilePath();
        const QString settingsFolder = QFileInfo(path).absolutePath();
        const QString saved = settingsFolder + QStringLiteral(".saved");
        QVERIFY(QDir().rename(settingsFolder, saved));
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        // For the link rows, files go into the link's target; the link itself is what sits at the
        // settings path.
        const QString fixture = folder == "link" ? elsewhere.path() : settingsFolder;
        const QByteArray native = QFile::encodeName(settingsFolder);
        bool immutable = false;
        const auto restore = qScopeGuard([&] {
            if (immutable)
                test::setImmutableFlag(settingsFolder, false);
            removeEntry(settingsFolder);
            QDir().rename(saved, settingsFolder);
            Store::reload();
        });
        if (folder == "link")
            QVERIFY(QFile::link(elsewhere.path(), settingsFolder));
        else
            QVERIFY(QDir().mkdir(settingsFolder));
        {
            QFile file(fixture + '/' + entry);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"StoreKeys.token": "stored-token"})");
        }
        if (folder == "foreign")
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        if (folder == "0755") {
            // Mode 0755 lets group and others read the folder, and the immutable flag keeps the
            // store from changing that mode.
            QVERIFY(::chmod(native.constData(), 0755) == 0);
            immutable = test::setImmutableFlag(settingsFolder, true);
            if (!immutable)
                QSKIP("the file system here has no immutable flag");
        }

        const LogSince log;
        Store::reload();
        QCOMPARE(Store::getInstance().string(StoreKeys::token), QString());
        QString error;
        QCOMPARE(Store::erase(&error), cleared);
        QVERIFY(QFileInfo::exists(fixture + '/' + entry));
        if (!cleared)
            QVERIFY2(error.startsWith(path + QStringLiteral(": ")), qPrintable(error));
        // Nothing loaded before comes back, and nothing is written there.
        Store::getInstance().setInt(StoreKeys::showCase, 5);
        Store::flush();
        QCOMPARE(QDir(fixture).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{entry});
        QVERIFY2(log.text().contains(QStringLiteral("无法打开设置文件夹")), qPrintable(log.text()));
    }

    // Only a regular file of a sane size is read: a named pipe would block the start before
    // the window and the hand-over, a device never ends. Each is moved aside and logged,
    // and the store goes on with defaults.
    void oddSettingsPathsAreMovedAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("file past the size bound") << "huge";
    }

    // Each kind is placed at the settings path, and its inode is recorded with `lstat`, which does
    // not follow the link. After the reload, the entry set aside must have that same inode, so it
    // was renamed rather than copied or recreated.
    void oddSettingsPathsAreMovedAside()
    {
        QFETCH(QString, kind);
        Store::reload();
        const QString path = Store::settingsFilePath();
        const QByteArray name = QFile::encodeName(path);
        const QFileInfo settings(path);
        const QStringList pattern{settings.fileName() + QStringLiteral(".*.bad")};
        // Clears copies left by earlier rows; `removeEntry` also handles a folder set aside.
        for (const QString& old : settings.dir().entryList(pattern, QDir::AllEntries | QDir::System))
            removeEntry(settings.dir().filePath(old));
        QVERIFY(QFile::remove(path));
        if (kind == "fifo") {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        } else if (kind == "zero") {
            QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else {
            // Well-formed, and larger than any settings file should be.
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.write("{\"StoreKeys.appWidth\": 1600, \"pad\": \"") > 0);
            // The 33 MiB of padding makes the file well-formed and oversized. If it had been read,
            // the width would be 1600 rather than the default 1440 checked below.
            QVERIFY(huge.write(QByteArray(33 * 1024 * 1024, 'a') + "\"}") > 0);
        }
        struct stat made;
        QVERIFY(::lstat(name.constData(), &made) == 0);

        const LogSince log;
        Store::reload();
        Store store = Store::getInstance();
        QCOMPARE(store.getAppWidth(), 1440);
        const QStringList aside = settings.dir().entryList(pattern, QDir::AllEntries | QDir::System);
        QCOMPARE(aside.size(), 1);
        struct stat moved;
        QVERIFY(::lstat(QFile::encodeName(settings.dir().filePath(aside.first())).constData(), &moved) == 0);
        QCOMPARE(moved.st_ino, made.st_ino);
        QVERIFY(!QFileInfo::exists(path));
        const QString logged = log.text();
        QVERIFY2(logged.contains(QStringLiteral("设置文件无法读取，已移至 ") + settings.dir().filePath(aside.first())),
                 qPrintable(logged));

        // Writes work again.
        store.setInt(StoreKeys::showCase, 5);
        QCOMPARE(fileContents().value(QStringLiteral("StoreKeys.showCase")).toInt(), 5);
        removeEntry(settings.dir().filePath(aside.first()));
    }

    // A named pipe that cannot be moved aside (its folder is locked): defaults, a log line
    // saying why, and no wait on the pipe.
    void oddSettingsPathThatCannotBeMoved()
    {
        Store::reload();
        const QString path = Store::settingsFilePath();
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // Should the store wait on the pipe after all, this opens its other end and unlocks
        // the folder, so the test fails rather than hangs with the folder locked for good.
        std::mutex mutex;
        std::condition_variable over;
        bool done = false;
        // After 20 seconds without `done`, unlocks the folder and opens the pipe's write end,
        // which releases a reader blocked on the pipe.
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (over.wait_for(lock, std::chrono::seconds(20), [&] { return done; }))
                return;
            lockFolder(folder, false);
            // With no reader on the pipe, a non-blocking open fails, and nothing needs closing.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
        // Declared after `watchdog`, so it runs first at scope exit and joins the thread before
        // the `std::thread` destructor, which would end the program if the thread were still
        // joinable. `done` is set under the mutex so the watchdog cannot miss the notification.
        auto unlock = qScopeGuard([&] {
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            over.notify_all();
            watchdog.join();
            lockFolder(folder, false);
            QFile::remove(path);
        });
        if (!lockFolder(folder, true))
            QSKIP("the settings folder cannot be locked here");

        const LogSince log;
        Store::reload();
        QCOMPARE(Store::getInstance().getAppWidth(), 1440);
        // The pipe is still in place because the locked folder stopped it from being moved.
        QVERIFY(QFileInfo(path).exists());
        const QString logged = log.text();
        QVERIFY2(logged.contains(QStringLiteral("设置文件无法读取，也无法移开，使用默认设置: ") + path), qPrintable(logged));
        QVERIFY2(logged.contains(QStringLiteral("named pipe")), qPrintable(logged));
    }

private:
    static void removeEntry(const QString& path)
    {
        // `isDir` follows links, so a link to a folder is removed as a link; its target's contents
        // survive.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }

    // An ordinary user gets a folder without write permission; the superuser, whom that does
    // not stop, the file system's immutable flag.
    static bool lockFolder(const QString& folder, bool on)
    {
        // Mode 0500 leaves the owner only read and execute permission, and 0700 restores write
        // permission.
        if (::geteuid() != 0)
            return ::chmod(QFile::encodeName(folder).constData(), on ? 0500 : 0700) == 0;
        return test::setImmutableFlag(folder, on);
    }

    // Unlike `fileContents`, this does not flush, so it shows only what a background write or an
    // earlier flush put on disk.
    static QString fileContentsUnflushed()
    {
        QFile file(Store::settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// Runs a child mode only when the single argument names one of the three modes; otherwise it runs
// the tests.
ZORVU_TEST_MAIN(argc, argv)
{
    if (argc == 2 && (qstrcmp(argv[1], "--read") == 0 || qstrcmp(argv[1], "--write") == 0
                      || qstrcmp(argv[1], "--hang-in-write") == 0)) {
        QCoreApplication app(argc, argv);
        return childMain(QString::fromLatin1(argv[1]));
    }
    QCoreApplication app(argc, argv);
    TestStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store.moc"
