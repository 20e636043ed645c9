/*
 * Tests the file helpers against a temporary folder: file and folder digests, recursive copy,
 * deletion with retries, folder creation, sizes, delayed opening of folders and web addresses, and
 * names whose bytes are not UTF-8. Each slot builds its own tree with putFile or the raw-byte
 * writers, calls a helper, and checks the result by reading bytes back or against a base64 MD5
 * computed here. Log checks flush pending entries and read only what was written after a recorded
 * size, so entries from other slots do not count. The opening tests swap in their own opener
 * through setUrlOpener and clear it afterwards.
 */
#include "core/files/files.h"
#include "core/files/native_files.h"
#include "core/files/native_names.h"
#include "core/log/log.h"
#include "support/deletion_lock.h"
#include "support/raw_tree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace zorvu;
using zorvu::test::DeletionLock;
using namespace zorvu::test;

namespace {

// Makes the parent folders and truncates, so calling this again on an existing file replaces its
// bytes.
void putFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, which cannot be told apart from an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString base64Md5(const QByteArray& bytes)
{
    // The reference value: the MD5 of the given bytes in base64, the same form the helpers return.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64());
}

// The log file's growth; pending entries are written first.
QString logSince(qint64 offset)
{
    // Pending entries are flushed first, or a just-logged line could be missing from the file.
    logging::flushPending();
    return QString::fromUtf8(fileBytes(logging::logFilePath()).mid(offset));
}

qint64 logSize()
{
    logging::flushPending();
    return QFileInfo(logging::logFilePath()).size();
}

const QString kEmptyDigest = QStringLiteral("1B2M2Y8AsgTpgAmY7PhCfg==");

} // namespace

// Every slot shares one temporary folder that lives as long as the test object, so each slot uses
// names of its own inside it.
class TstFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    QString path(const QString& relative) const { return m_tmp.path() + QLatin1Char('/') + relative; }

private slots:
    void fileDigests()
    {
        // RFC 1321 test vectors, base64 encoded.
        putFile(path(QStringLiteral("abc.bin")), "abc");
        QCOMPARE(calculateMD5(path(QStringLiteral("abc.bin"))), QStringLiteral("kAFQmDzST7DWlj99KOF/cg=="));
        QCOMPARE(calculateMD5ByBytes("abc"), QStringLiteral("kAFQmDzST7DWlj99KOF/cg=="));
        QCOMPARE(calculateMD5ByBytes({}), kEmptyDigest);

        // Larger than one read buffer, so streaming must cover the whole file.
        QByteArray big(3 * 1024 * 1024 + 7, 'x');
        big[big.size() - 1] = 'y';
        putFile(path(QStringLiteral("big.bin")), big);
        QCOMPARE(calculateMD5(path(QStringLiteral("big.bin"))), base64Md5(big));

        // A missing file gives an empty string, not the digest of no bytes.
        QCOMPARE(calculateMD5(path(QStringLiteral("missing.bin"))), QString());
    }

    void folderDigestOrderAndRules()
    {
        const QString root = path(QStringLiteral("digest"));
        // Names chosen so that "\" (0x5C) sits between "Z" and "_", and upper case comes
        // before lower case: a "/" separator or a locale-aware comparison gives another order.
        putFile(root + QStringLiteral("/ab.bin"), "<ab>");
        putFile(root + QStringLiteral("/a_b.bin"), "<a_b>");
        putFile(root + QStringLiteral("/a/x.bin"), "<a/x>");
        putFile(root + QStringLiteral("/aZ.bin"), "<aZ>");
        putFile(root + QStringLiteral("/a9.bin"), "<a9>");
        putFile(root + QStringLiteral("/a.bin"), "<a.>");
        putFile(root + QStringLiteral("/B.bin"), "<B>");
        // Left out: ".txt" files and folders whose name begins with ".".
        putFile(root + QStringLiteral("/notes.txt"), "<notes>");
        putFile(root + QStringLiteral("/a/deep.txt"), "<deep>");
        putFile(root + QStringLiteral("/.git/config"), "<git>");
        putFile(root + QStringLiteral("/a/.cache/c.bin"), "<cache>");
        // Kept: other letter case of ".txt", and files (not folders) beginning with ".".
        putFile(root + QStringLiteral("/README.TXT"), "<README>");
        putFile(root + QStringLiteral("/.hidden"), "<hidden>");

        // Written out by hand: root\.hidden, root\B.bin, root\README.TXT, root\a.bin,
        // root\a9.bin, root\aZ.bin, root\a\x.bin, root\a_b.bin, root\ab.bin.
        const QByteArray expected = "<hidden><B><README><a.><a9><aZ><a/x><a_b><ab>";
        QCOMPARE(calculateDirMD5(root), base64Md5(expected));

        // Renaming without changing the order keeps the digest; moving a file to where it
        // sorts elsewhere changes it.
        QVERIFY(QFile::rename(root + QStringLiteral("/ab.bin"), root + QStringLiteral("/ac.bin")));
        QCOMPARE(calculateDirMD5(root), base64Md5(expected));
        // "b.bin" now sorts after "ab.bin", so "<B>" moves to the end and the digest changes.
        QVERIFY(QFile::rename(root + QStringLiteral("/B.bin"), root + QStringLiteral("/b.bin")));
        QCOMPARE(calculateDirMD5(root), base64Md5("<hidden><README><a.><a9><aZ><a/x><a_b><ab><B>"));
    }

    void folderDigestOfNothing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("only .txt files") << QStringLiteral("texts");
        QTest::newRow("folder named with a dot") << QStringLiteral(".dotted");
        QTest::newRow("empty folder") << QStringLiteral("empty");
    }

    void folderDigestOfNothing()
    {
        QFETCH(QString, folder);
        putFile(path(QStringLiteral("texts/a.txt")), "a");
        putFile(path(QStringLiteral("texts/sub/b.txt")), "b");
        putFile(path(QStringLiteral(".dotted/c.bin")), "c");
        QDir().mkpath(path(QStringLiteral("empty")));
        QCOMPARE(calculateDirMD5(path(folder)), kEmptyDigest);
    }

    void folderDigestOfMissingFolder()
    {
        QCOMPARE(calculateDirMD5(path(QStringLiteral("no-such-folder"))), QString());
    }

    void copyTree()
    {
        const QString source = path(QStringLiteral("copy-src"));
        const QString target = path(QStringLiteral("copy-dst/nested"));
        putFile(source + QStringLiteral("/Interface/AddOns/a.lua"), "addon");
        putFile(source + QStringLiteral("/.hidden"), "hidden");
        putFile(source + QStringLiteral("/top.bin"), "new");
        QDir().mkpath(source + QStringLiteral("/empty"));
        // The existing target file is longer than the new one, so a copy that did not truncate
        // would leave old bytes. kept.bin shows that the copy merges into the target rather than
        // replacing it.
        putFile(target + QStringLiteral("/top.bin"), "old and longer");
        putFile(target + QStringLiteral("/kept.bin"), "kept");

        QString error;
        QVERIFY2(copyDirectory(source, target, &error), qPrintable(error));
        QCOMPARE(fileBytes(target + QStringLiteral("/Interface/AddOns/a.lua")), QByteArray("addon"));
        QCOMPARE(fileBytes(target + QStringLiteral("/.hidden")), QByteArray("hidden"));
        QCOMPARE(fileBytes(target + QStringLiteral("/top.bin")), QByteArray("new"));
        QCOMPARE(fileBytes(target + QStringLiteral("/kept.bin")), QByteArray("kept"));
        QVERIFY(QFileInfo(target + QStringLiteral("/empty")).isDir());
    }

    void copyMissingOrEmptySource()
    {
        QString error;
        const QString target = path(QStringLiteral("never/made"));
        // A missing source fails before anything is made: no target parent appears, and the error
        // names the source path.
        QVERIFY(!copyDirectory(path(QStringLiteral("missing-src")), target, &error));
        QVERIFY2(error.startsWith(QStringLiteral("源目录不存在")), qPrintable(error));
        QVERIFY(error.contains(path(QStringLiteral("missing-src"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("never"))));

        QDir().mkpath(path(QStringLiteral("empty-src")));
        // An empty source still succeeds and makes an empty target folder.
        QVERIFY(copyDirectory(path(QStringLiteral("empty-src")), target, &error));
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    void deleteFolders()
    {
        const qint64 before = logSize();
        // A missing folder counts as deleted and writes nothing to the log.
        QVERIFY(deleteDirectoryPath(path(QStringLiteral("not-there"))));
        QCOMPARE(logSize(), before);

        putFile(path(QStringLiteral("doomed/a/b/c.bin")), "c");
        putFile(path(QStringLiteral("doomed/.hidden")), "h");
        QVERIFY(deleteDirectoryPath(path(QStringLiteral("doomed"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("doomed"))));
    }

    void deleteThroughLinkKeepsTarget()
    {
        putFile(path(QStringLiteral("precious/data.bin")), "data");
        QVERIFY(QFile::link(path(QStringLiteral("precious")), path(QStringLiteral("link"))));
        // Deleting through a link removes only the link; the folder it points to keeps its data.
        QVERIFY(deleteDirectoryPath(path(QStringLiteral("link"))));
        QVERIFY(!QFileInfo(path(QStringLiteral("link"))).isSymLink());
        QCOMPARE(fileBytes(path(QStringLiteral("precious/data.bin"))), QByteArray("data"));
    }

    void lockedFolderGivesThreeAttempts()
    {
        const QString locked = path(QStringLiteral("locked/inner/file.bin"));
        putFile(locked, "x");
        const qint64 offset = logSize();
        bool result = true;
        {
            DeletionLock lock(locked);
            if (!lock.locked())
                QSKIP("this file system cannot make a file undeletable");
            result = deleteDirectoryPath(path(QStringLiteral("locked")));
        }
        QVERIFY(!result);
        const QString written = logSince(offset);
        // Each of the three attempts is logged once with its number, followed by the escape byte.
        for (int attempt = 1; attempt <= 3; ++attempt)
            QCOMPARE(written.count(QStringLiteral("⛔ deleteDirectoryPath删除文件夹失败%1\x1b").arg(attempt)), 1);
        QCOMPARE(written.count(QStringLiteral("deleteDirectoryPath删除文件夹失败")), 3);
        QVERIFY(deleteDirectoryPath(path(QStringLiteral("locked"))));
    }

    // Names that are not UTF-8 (GBK bytes kept by an unpacking tool, stray bytes) are their
    // bytes throughout: listed, sized, digested, copied, moved and deleted as they are.
    void namesThatAreNotUtf8()
    {
        const QByteArray root = QFile::encodeName(m_tmp.path()) + "/bytes";
        // The guard removes the raw tree even when a check fails early.
        const auto cleanUp = qScopeGuard([&] { removeRawTree(root); });
        const QByteArray gbk = "\xcb\xb5\xc3\xf7";   // "说明" in GBK
        QVERIFY(writeRaw(root + "/tree/" + gbk + ".txt", "readme"));
        QVERIFY(writeRaw(root + "/tree/\xff\xfe/in\xff", "deep"));
        QVERIFY(writeRaw(root + "/tree/a\xf0\x9f\x99\x82", "emoji"));
        // A relative link inside the tree that points to the "\xff\xfe" folder.
        QVERIFY(::symlink("\xff\xfe", (root + "/tree/ln\xfe").constData()) == 0);
        // nameFromNative makes a QString that nativeName turns back into the same bytes. All later
        // calls go through this pair.
        const QString tree = nameFromNative(root + "/tree");

        const auto names = folderEntries(tree);
        QVERIFY(names);
        QStringList listed;
        for (const QString& name : *names)
            listed << QString::fromLatin1(nativeName(name).toHex());
        listed.sort();
        QCOMPARE(listed, QStringList({"61f09f9982", "6c6efe", "cbb5c3f72e747874", "fffe"}));
        // 6 + 4 + 5 bytes: "readme", "deep" and the 5-byte file; the link adds nothing.
        QCOMPARE(getDirectorySize(tree), qint64(6 + 4 + 5));
        QCOMPARE(getFileSize(nameFromNative(root + "/tree/a\xf0\x9f\x99\x82")), qint64(5));

        // Only the carried file counts: ".txt" files are left out of a folder digest.
        QCOMPARE(calculateDirMD5(nameFromNative(root + "/tree/\xff\xfe")), base64Md5("deep"));
        QCOMPARE(calculateMD5(nameFromNative(root + "/tree/" + gbk + ".txt")), base64Md5("readme"));

        QString error;
        QVERIFY2(copyDirectory(tree, nameFromNative(root + "/followed"), &error), qPrintable(error));
        // copyDirectory follows links, so the copied link becomes a real folder holding its
        // target's file.
        QMap<QByteArray, QByteArray> expected = readRawTree(root + "/tree");
        expected.remove("ln\xfe");
        expected.insert("ln\xfe", "<folder>");
        expected.insert("ln\xfe/in\xff", "deep");
        QCOMPARE(readRawTree(root + "/followed"), expected);

        // A copy into the source itself, reached again through the walk or a link, ends.
        QVERIFY(::symlink("..", (root + "/followed/\xff\xfe/up").constData()) == 0);
        QVERIFY2(copyDirectory(nameFromNative(root + "/followed"), nameFromNative(root + "/followed/in\xff"), &error),
                 qPrintable(error));
        QCOMPARE(readRaw(root + "/followed/in\xff/\xff\xfe/in\xff"), QByteArray("deep"));
        QVERIFY(!readRawTree(root + "/followed/in\xff").contains("in\xff"));
        // The link is removed so that later reads of "followed" do not loop.
        QVERIFY(::unlink((root + "/followed/\xff\xfe/up").constData()) == 0);

        // The staging copy keeps links as links and leaves out what it is told to.
        QVERIFY2(nativefs::copyTree(tree, nameFromNative(root + "/kept"), {nameFromNative(gbk + ".txt")},
                                    nativefs::Links::AsLinks, &error),
                 qPrintable(error));
        expected = readRawTree(root + "/tree");
        expected.remove(gbk + ".txt");
        QCOMPARE(readRawTree(root + "/kept"), expected);

        QVERIFY(nativefs::makePath(nameFromNative(root + "/made/\xfe\xfd/x\xff")));
        // Renames across folders whose names are all raw bytes; the raw read and
        // nativefs::readFile then agree.
        QVERIFY(nativefs::rename(nameFromNative(root + "/kept/" + "\xff\xfe"), nameFromNative(root + "/made/\xfe\xfd/m\xff"), &error));
        QCOMPARE(readRaw(root + "/made/\xfe\xfd/m\xff/in\xff"), QByteArray("deep"));
        QCOMPARE(nativefs::readFile(nameFromNative(root + "/made/\xfe\xfd/m\xff/in\xff")), std::optional<QByteArray>("deep"));

        // A name holding U+FFFD itself is another name than one whose byte shows as U+FFFD.
        QVERIFY(writeRaw(root + "/made/x\xff/a", "carried"));
        QVERIFY(writeRaw(root + "/made/x\xef\xbf\xbd/a", "written"));
        QCOMPARE(shownName(nameFromNative("x\xff")), QStringLiteral("x\uFFFD"));
        // Deleting the byte name leaves the U+FFFD folder alone, even though both show the same.
        QVERIFY(deleteDirectoryPath(nameFromNative(root + "/made/x\xff")));
        QCOMPARE(readRawTree(root + "/made", {"\xfe\xfd"}), (QMap<QByteArray, QByteArray>{{"x\xef\xbf\xbd", "<folder>"}, {"x\xef\xbf\xbd/a", "written"}}));
        // A QString holding U+FFFD itself names the second folder and deletes it.
        QVERIFY(deleteDirectoryPath(QStringLiteral("%1/made/x\uFFFD").arg(nameFromNative(root))));

        const qint64 offset = logSize();
        QVERIFY(deleteDirectoryPath(nameFromNative(root + "/made/\xfe\xfd")));
        QVERIFY(deleteDirectoryPath(tree));
        QCOMPARE(readRawTree(root + "/made"), (QMap<QByteArray, QByteArray>()));
        QCOMPARE(readRawTree(root, {"followed", "kept"}), (QMap<QByteArray, QByteArray>{{"made", "<folder>"}}));
        // None of the clean-up deletes above needed a retry, so no failure was logged.
        QCOMPARE(logSince(offset).count(QStringLiteral("deleteDirectoryPath删除文件夹失败")), 0);
    }

    void deleteFiles()
    {
        putFile(path(QStringLiteral("file.bin")), "f");
        deleteFilePath(path(QStringLiteral("file.bin")));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("file.bin"))));

        const qint64 before = logSize();
        // A missing file and a folder are both left as they are, without any log entry.
        deleteFilePath(path(QStringLiteral("file.bin")));
        QDir().mkpath(path(QStringLiteral("a-folder")));
        deleteFilePath(path(QStringLiteral("a-folder")));
        QVERIFY(QFileInfo(path(QStringLiteral("a-folder"))).isDir());
        QCOMPARE(logSize(), before);
    }

    void createFolders()
    {
        QVERIFY(createDirectoryPath(path(QStringLiteral("x/y/z"))));
        QVERIFY(QFileInfo(path(QStringLiteral("x/y/z"))).isDir());
        // Making a folder that exists already succeeds; a path under a plain file fails.
        QVERIFY(createDirectoryPath(path(QStringLiteral("x/y/z"))));
        putFile(path(QStringLiteral("blocker")), "b");
        QVERIFY(!createDirectoryPath(path(QStringLiteral("blocker/sub"))));
    }

    void sizes()
    {
        putFile(path(QStringLiteral("sized/a.bin")), "12345");
        putFile(path(QStringLiteral("sized/sub/.b")), "123");
        putFile(path(QStringLiteral("sized/sub/deeper/c.bin")), QByteArray(1000, 'c'));
        putFile(path(QStringLiteral("outside.bin")), QByteArray(4096, 'o'));
        // Links count nothing, whatever they point to.
        QVERIFY(QFile::link(path(QStringLiteral("outside.bin")), path(QStringLiteral("sized/link.bin"))));
        QVERIFY(QFile::link(m_tmp.path(), path(QStringLiteral("sized/sub/up"))));

        QCOMPARE(getFileSize(path(QStringLiteral("sized/a.bin"))), 5);
        QCOMPARE(getFileSize(path(QStringLiteral("sized/none.bin"))), 0);
        // 5 + 3 + 1000: the hidden ".b" counts, while outside.bin reached through the link does
        // not.
        QCOMPARE(getDirectorySize(path(QStringLiteral("sized"))), 5 + 3 + 1000);
        QCOMPARE(getDirectorySize(path(QStringLiteral("no-such"))), 0);
    }

    void openLater_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QUrl>("opened");
        QTest::newRow("folder") << m_tmp.path() << QUrl::fromLocalFile(m_tmp.path());
        QTest::newRow("https address") << QStringLiteral("https://example.com/page?a=1")
                                       << QUrl(QStringLiteral("https://example.com/page?a=1"));
        QTest::newRow("other scheme refused") << QStringLiteral("ftp://example.com/x") << QUrl();
        QTest::newRow("script refused") << QStringLiteral("javascript:alert(1)") << QUrl();
    }

    void openLater()
    {
        QFETCH(QString, target);
        QFETCH(QUrl, opened);
        QList<QUrl> calls;
        setUrlOpener([&calls](const QUrl& url) {
            calls << url;
            return true;
        });
        tryOpenDir(target);
        // The opener is not called during tryOpenDir; it runs only after the event loop turns,
        // here during qWait.
        QVERIFY(calls.isEmpty());
        QTest::qWait(20);
        setUrlOpener({});
        // A local folder opens as a file URL and https passes unchanged; ftp and script addresses
        // are never opened.
        if (opened.isEmpty())
            QVERIFY(calls.isEmpty());
        else
            QCOMPARE(calls, QList<QUrl>{opened});
    }

    void openFailureIsLoggedWithoutQuery()
    {
        setUrlOpener([](const QUrl&) { return false; });
        const qint64 offset = logSize();
        // The opener reports failure, so the address is logged with its query cut off.
        tryOpenDir(QStringLiteral("https://storage.example.com/file.zip?signature=SECRET"));
        QTest::qWait(20);
        setUrlOpener({});
        QTRY_VERIFY(logSince(offset).contains(QLatin1String("https://storage.example.com/file.zip")));
        QVERIFY(!logSince(offset).contains(QLatin1String("SECRET")));
    }
};

QTEST_GUILESS_MAIN(TstFiles)
#include "tst_files.moc"
