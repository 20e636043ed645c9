/*
 * Tests the account-file helpers: a token of three dot-separated parts compared with a fixed
 * reference, its write to <dir>/<account>.avi with owner-only modes, and the refusal of names that
 * could leave the folder or are not valid file names. A replaceable clock fixes the issue time in
 * seconds, and cleanup sets it back to nullptr after each test so no later test keeps a fixed
 * clock.
 */
#include "customize/account_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zorvu;

namespace {

const QString kUuid = QStringLiteral("5f0c2a9e-1b7d-4c3e-9a61-2d8f7e4b9c10");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A marker text instead of an empty array, so a missing file never compares equal to empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int modeOf(const QString& path)
{
    struct stat st {};
    // -1 on a failed stat can never equal an expected mode, so a missing path fails the
    // comparison.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Only the nine permission bits, without the file-type bits, so the result compares directly
    // with literals such as 0600.
    return int(st.st_mode & 0777);
}

} // namespace

class TestAccountFile : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setAccountFileClock(nullptr); }

    void goldenToken();
    void writesTheTokenPrivately();
    void caseOfTheNameKeysAlikeButNamesTwoFiles();
    void hostileNamesWriteNothing_data();
    void hostileNamesWriteNothing();
    void unwritableFolderFails();
};

void TestAccountFile::goldenToken()
{
    // The reference token depends on this build constant; with another value the test skips
    // instead of comparing.
    if (modelModifierAccountConstant() != QLatin1String("58203914"))
        QSKIP("built with another account-file constant; the reference below was made with the default");
    // Made once with Python's hmac, hashlib and json (ensure_ascii off, compact separators).
    const QByteArray expected =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
        "eyJwYXNzd29yZCI6InBcImFcXHNz5a-G56CBIiwiaWF0IjoxNzAwMDAwMDAwLCJleHAiOjQ4NTU3NjAwMDB9."
        "dUNqP_nDJFA8H9Kta3ogsHaDltCOUiylpmix39pmFMQ";
    // The password holds a quote, a backslash and non-ASCII characters, so escaping and UTF-8
    // encoding of the payload are part of what the reference checks.
    QCOMPARE(accountFileToken("Zorvu_Tester", QStringLiteral("p\"a\\ss密码"), kUuid, 1700000000), expected);
    // The key is 32 lower-case hex characters, fixed by the name and the uuid.
    QCOMPARE(accountFileKey("Zorvu_Tester", kUuid), QByteArray("c2986e94fe494c01ff7bc1a67d080d4e"));
}

void TestAccountFile::writesTheTokenPrivately()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dir = root.filePath("account");
    // Milliseconds past the second are dropped, not rounded.
    setAccountFileClock([] { return QDateTime::fromMSecsSinceEpoch(1700000000999LL, Qt::UTC); });

    QString error;
    QVERIFY2(writeAccountFile(dir, "Zorvu_Tester", QStringLiteral("p\"a\\ss密码"), kUuid, &error), qPrintable(error));
    const QString file = dir + "/Zorvu_Tester.avi";
    // The clock gives 1700000000999 ms, yet the file equals a token made at 1700000000 s: the
    // extra 999 ms are cut.
    QCOMPARE(readAll(file), accountFileToken("Zorvu_Tester", QStringLiteral("p\"a\\ss密码"), kUuid, 1700000000));
    // The folder gets 0700 and the file 0600: only the owner can read, write or enter.
    QCOMPARE(modeOf(dir), 0700);
    QCOMPARE(modeOf(file), 0600);

    // The same account again replaces the file, still owner-only.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    QVERIFY(writeAccountFile(dir, "Zorvu_Tester", "second", kUuid, &error));
    QCOMPARE(readAll(file), accountFileToken("Zorvu_Tester", "second", kUuid, 1700000000));
    // Exactly one file after the rewrite: no temporary or backup file is left beside it.
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"Zorvu_Tester.avi"});
    QCOMPARE(modeOf(file), 0600);
}

void TestAccountFile::caseOfTheNameKeysAlikeButNamesTwoFiles()
{
    QTemporaryDir root;
    const QString dir = root.filePath("account");
    setAccountFileClock([] { return QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC); });
    QVERIFY(writeAccountFile(dir, "Player", "pw", kUuid));
    QVERIFY(writeAccountFile(dir, "PLAYER", "pw", kUuid));

    // Sorted case-sensitively, 'L' comes before 'l', so PLAYER.avi is first; two entries prove
    // both names exist as separate files.
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), QStringList({"PLAYER.avi", "Player.avi"}));
    const QByteArray lower = readAll(dir + "/Player.avi");
    QCOMPARE(lower, readAll(dir + "/PLAYER.avi")); // same payload, same key: same signature
    // The key ignores the case of the name but still depends on the uuid, as the next check shows.
    QCOMPARE(accountFileKey("Player", kUuid), accountFileKey("PLAYER", kUuid));
    // Another user's uuid signs differently.
    QVERIFY(accountFileToken("Player", "pw", "other-uuid", 1700000000).split('.').value(2) != lower.split('.').value(2));
}

void TestAccountFile::hostileNamesWriteNothing_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << ".";
    QTest::newRow("dot-dot") << "..";
    QTest::newRow("parent path") << "../escape";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("colon") << "c:x";
    QTest::newRow("star") << "a*";
    QTest::newRow("question") << "a?";
    QTest::newRow("quote") << "a\"b";
    QTest::newRow("less") << "a<b";
    QTest::newRow("greater") << "a>b";
    QTest::newRow("pipe") << "a|b";
    QTest::newRow("newline") << "a\nb";
    QTest::newRow("nul") << QString(QChar(0)) + "a";
    QTest::newRow("delete") << QString("a") + QChar(0x7F);
}

void TestAccountFile::hostileNamesWriteNothing()
{
    QFETCH(QString, account);
    QTemporaryDir root;
    const QString dir = root.filePath("account");
    // Each row must be refused by the name check and also by the write, which must fill in an
    // error text.
    QVERIFY(!isAccountFileName(account));
    QString error;
    QVERIFY(!writeAccountFile(dir, account, "pw", kUuid, &error));
    QVERIFY(!error.isEmpty());
    // Nothing at all is under the root, not even the account folder, so the name is refused before
    // any folder is made.
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // Names that only look odd are fine.
    QVERIFY(isAccountFileName("玩家.one two"));
}

void TestAccountFile::unwritableFolderFails()
{
    QTemporaryDir root;
    const QString blocker = root.filePath("account");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly)); // a file where the folder should be
    file.close();
    QString error;
    // Creating the folder fails because a plain file already holds its path, and the write reports
    // this in the error text.
    QVERIFY(!writeAccountFile(blocker, "Player", "pw", kUuid, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestAccountFile)
#include "tst_account_file.moc"
