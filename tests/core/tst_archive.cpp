/*
 * Exercises the tar.bz2 packer and reader end to end. Folders are packed with packTarBz2, unpacked
 * with extractTarBz2ToDIr or checked with testTarBz2, and the results are compared by name and by
 * bytes, against bzip2 and the system tar where they are installed. Hand-built tar streams,
 * compressed by the bz2 helper, feed the reader names, sizes and entry types it must refuse, and
 * resource counters bound what such streams may cost. The job functions run through an IntNotifier
 * and a result callback, and the upload job table is built from a scanned game folder.
 * initTestCase fixes the clock first, so packed headers carry the same time on every run.
 */
#include "core/archive/archive_jobs.h"
#include "core/archive/tar_bz2.h"
#include "core/archive/tar_names.h"
#include "core/files/native_names.h"
#include "core/notifier.h"
#include "support/failing_writer.h"
#include "support/game_folder.h"
#include "support/raw_tree.h"
#include "support/unreadable_file.h"
#include "tar_bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <bzlib.h>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Returns an empty array when the file cannot be opened, so a missing output compares as empty
// content instead of failing inside the helper.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so one call can place a file several levels deep. The result
    // is true only when the file opened and every byte of the payload was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = {}, int* code = nullptr)
{
    // Input goes to standard input, which is then closed so that filters such as "bzip2 -dc" see
    // the end of their data and exit. The wait is at most 60 seconds. Only standard output is
    // returned, and the exit code is stored only when a pointer is given.
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (code)
        *code = p.exitCode();
    return p.readAllStandardOutput();
}

QStringList filesBelow(const QString& root)
{
    // Each path is cut to what follows root and keeps its leading "/": root "/tmp/x" and file
    // "/tmp/x/a/b.txt" give "/a/b.txt". Hidden and system files count, and sorting makes the list
    // independent of walk order.
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(root.size());
    out.sort();
    return out;
}

bool link(const QString& target, const QString& at)
{
    // The link's own folder is made first. The target is stored exactly as given, so a relative
    // target such as "../outside/shared" resolves from the folder holding the link.
    QDir().mkpath(QFileInfo(at).path());
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}


// Names as bytes, for trees whose names need not be UTF-8: Qt's file classes cannot reach them.
using Tree = QMap<QByteArray, QByteArray>;   // "/" + path below the root -> content

// The files below `root`, by their bytes.
Tree bytesBelow(const QByteArray& root)
{
    // readRawTree returns keys without the leading "/" and marks folders with the value
    // "<folder>". Those entries are dropped, so only files and their content remain, keyed like
    // filesBelow's paths.
    Tree files;
    const Tree all = readRawTree(root);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value() != "<folder>")
            files.insert("/" + it.key(), it.value());
    }
    return files;
}

// Names that trip a packer minded of text: bytes a GBK archive left (GBK "说明", and bytes
// no encoding takes), "说明" itself, and names GBK lacks, two of them alike but for one
// character; "乗" as text and as its GBK bytes, whose second is a backslash's.
const QList<QByteArray>& awkwardNames()
{
    // Static, so every caller shares one list. Some pairs differ in a single character, so a
    // packer that folds them onto one stored form would lose a file.
    static const QList<QByteArray> names{
        "\xCB\xB5\xC3\xF7", "\xFF\xFE", QStringLiteral("说明").toUtf8(), QStringLiteral("Jäger").toUtf8(),
        QStringLiteral("Bjørn").toUtf8(), QStringLiteral("전사").toUtf8(), QStringLiteral("법사").toUtf8(),
        QStringLiteral("a\U0001F642").toUtf8(), QStringLiteral("a\U0001F600").toUtf8(), "Plain",
        QStringLiteral("乗").toUtf8(), "\x81\x5C"};
    return names;
}

// An add-on-like folder, a subfolder and a loose file per name, each file with its own content.
Tree awkwardTree()
{
    // Content is a kind prefix plus the name in hex. For example "Plain" gives "toc 506c61696e",
    // "lua 506c61696e" and "txt 506c61696e", so a swapped or merged file shows in the comparison.
    // The twelve names give 36 files, and the six entries added below bring the tree to 42.
    Tree tree;
    for (const QByteArray& name : awkwardNames()) {
        const QByteArray hex = name.toHex();
        tree.insert("/" + name + "/" + name + ".toc", "toc " + hex);
        tree.insert("/" + name + "/Sub/" + name + ".lua", "lua " + hex);
        tree.insert("/files/" + name + ".txt", "txt " + hex);
    }
    // Beyond a header's 100 bytes, GBK lacking every character: a long-name record and the exact one.
    tree.insert("/" + QString(60, QChar(0xC804)).toUtf8() + ".lua", "long");
    // A backslash is part of a name here: each beside the path a "/" in its place makes.
    tree.insert("/a\\b.lua", "backslash file");
    // Differs from the previous entry only by "/" in place of the backslash, so treating the
    // backslash as a separator would make the two collide.
    tree.insert("/a/b.lua", "slash file");
    tree.insert("/c\\d/e.lua", "backslash folder");
    tree.insert("/c/d/e.lua", "slash folder");
    // The byte 0x5C inside the two-byte sequence and the backslash after it must both come back as
    // written.
    tree.insert("/\x81\x5C\\x.lua", "GBK trail byte, then a backslash");
    return tree;
}

QString describe(const Tree& tree)
{
    QStringList lines;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        lines << QString::fromLatin1(it.key().toHex(' ')) + " = " + QString::fromUtf8(it.value().left(40));
    return lines.join('\n');
}
} // namespace

class TestArchive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Epoch second 1700000000 stamps every packed header, which the byte-for-byte comparisons
        // need. The same number appears in the hand-built header of impossibleSizesAreDamage.
        archive::setClock([] { return QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC); });
    }

    // Only the tar layer has fixed bytes, so the test compares the decompressed stream with a
    // hand-built tar and then lets bzip2 check the stream's own checksums.
    void goldenBytes()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/src/a.txt", "hello\n"));
        const QString archivePath = dir.path() + "/a.tbz";
        const PackResult packed = packTarBz2(dir.path() + "/src", archivePath, 0);
        QVERIFY2(packed.ok, qPrintable(packed.error));
        // One entry for "/a.txt", followed by 1024 zero bytes: the two empty 512-byte blocks that
        // end a tar archive.
        const QByteArray tar = entry("/a.txt", "hello\n") + QByteArray(1024, '\0');
        const QByteArray archiveBytes = readAll(archivePath);
        QCOMPARE(run("bzip2", {"-dc"}, archiveBytes), tar);
        // One stream of block size 9; its coding is our encoder's, not bzip2's byte for byte.
        QVERIFY(archiveBytes.startsWith("BZh91AY&SY"));
        int code = -1;
        // "bzip2 -t" exits with 0 only when every block of the stream passes its check.
        run("bzip2", {"-t", archivePath}, {}, &code);
        QCOMPARE(code, 0);

        // Single file source: its base name.
        QVERIFY(packTarBz2(dir.path() + "/src/a.txt", archivePath, 0).ok);
        // Entries from a folder source are named from "/", while a single file's entry is its bare
        // base name with no leading slash.
        QCOMPARE(run("bzip2", {"-dc"}, readAll(archivePath)), entry("a.txt", "hello\n") + QByteArray(1024, '\0'));
    }

    void emptyAndFiltered()
    {
        QTemporaryDir dir;
        // An empty folder and a folder holding only filtered files must both give an archive of
        // nothing but the closing zero blocks.
        QVERIFY(QDir().mkpath(dir.path() + "/empty"));
        QVERIFY(writeFile(dir.path() + "/filtered/x.bak", "x"));
        QVERIFY(writeFile(dir.path() + "/filtered/y.exe", "y"));
        for (const QString& source : {QStringLiteral("empty"), QStringLiteral("filtered")}) {
            const QString archivePath = dir.path() + "/" + source + ".tbz";
            QVERIFY(packTarBz2(dir.path() + "/" + source, archivePath, 0).ok);
            QCOMPARE(run("bzip2", {"-dc"}, readAll(archivePath)), QByteArray(1024, '\0'));
        }
        // A missing source fails and leaves no archive file behind.
        const PackResult missing = packTarBz2(dir.path() + "/none", dir.path() + "/none.tbz", 0);
        QVERIFY(!missing.ok);
        QVERIFY(!QFileInfo::exists(dir.path() + "/none.tbz"));
    }

    void filters_data()
    {
        QTest::addColumn<qint64>("maxFileSize");
        QTest::addColumn<QStringList>("packed");
        // With a cap of 10 the 10-byte exact.txt is dropped and the 9-byte small.txt kept, so a
        // file passes only when it is smaller than the cap. UPPER.BAK stays in both rows while
        // old.bak and tool.exe never appear, so the extension filter matches lowercase only.
        QTest::newRow("cap 10") << qint64(10) << QStringList{"/UPPER.BAK", "/small.txt"};
        // A cap of 0 means no size limit.
        QTest::newRow("no cap") << qint64(0) << QStringList{"/UPPER.BAK", "/exact.txt", "/small.txt"};
    }

    void filters()
    {
        QFETCH(qint64, maxFileSize);
        QFETCH(QStringList, packed);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/src/exact.txt", QByteArray(10, 'e')));
        QVERIFY(writeFile(dir.path() + "/src/small.txt", QByteArray(9, 's')));
        QVERIFY(writeFile(dir.path() + "/src/old.bak", "b"));
        QVERIFY(writeFile(dir.path() + "/src/tool.exe", "e"));
        QVERIFY(writeFile(dir.path() + "/src/UPPER.BAK", "B"));
        QVERIFY(packTarBz2(dir.path() + "/src", dir.path() + "/a.tbz", maxFileSize).ok);
        // Unpacking and listing the output checks the filter through the archive's contents, not
        // through the packer's report.
        const ExtractResult out = extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out");
        QVERIFY(out.ok);
        QCOMPARE(filesBelow(dir.path() + "/out"), packed);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << "Sub/Foo.lua" << "Sub/Foo.lua";
        QTest::newRow("chinese file") << "中.lua" << "中.lua";
        QTest::newRow("chinese folder") << "插件/设置/a.lua" << "插件/设置/a.lua";
        QTest::newRow("trail byte 0x5c") << "乗" << "乗";
        QTest::newRow("latin") << "é" << "é";
        // With its leading "/", 99 bytes fill the header's 100-byte name field exactly. The next
        // row is one byte over the field and needs the long-name record.
        QTest::newRow("100 bytes") << QString(99, 'a') << QString(99, 'a');     // "/" + 99
        QTest::newRow("101 bytes") << QString(100, 'b') << QString(100, 'b');
        // In GBK each of the 59 characters takes two bytes, so "/" plus 118 bytes plus "x" makes a
        // 120-byte stored name, over the header field. The same name in UTF-8 would be 179 bytes.
        QTest::newRow("120-byte gbk") << QString(59, QChar(0x4E2D)) + "x" << QString(59, QChar(0x4E2D)) + "x";
        // What GBK lacks comes back whole from the record beside the stored name.
        QTest::newRow("not in gbk") << QStringLiteral("ß中") << QStringLiteral("ß中");
        QTest::newRow("emoji") << QStringLiteral("a\U0001F600b") << QStringLiteral("a\U0001F600b");
        QTest::newRow("hangul, long") << QString(60, QChar(0xC804)) << QString(60, QChar(0xC804));
        QTest::newRow("trailing space") << QStringLiteral("a.lua ") << QStringLiteral("a.lua ");
        // A backslash is part of the name, however it stands.
        QTest::newRow("a backslash") << QStringLiteral("a\\b.lua") << QStringLiteral("a\\b.lua");
        QTest::newRow("trail byte 0x5c, then a backslash") << QStringLiteral("乗\\x") << QStringLiteral("乗\\x");
        QTest::newRow("dots between backslashes") << QStringLiteral("..\\..\\x") << QStringLiteral("..\\..\\x");
        // 251 backslashes plus ".lua" make one 255-byte segment, the longest single name the
        // hostile-path rows accept (256 is refused).
        QTest::newRow("255 bytes of backslashes") << QString(251, '\\') + ".lua" << QString(251, '\\') + ".lua";
    }

    // Each row packs one file whose content is its own UTF-8 name, unpacks it and tests the
    // archive. The output must hold exactly that file, under the expected name, with that content.
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/src/" + name, name.toUtf8()));
        QVERIFY(packTarBz2(dir.path() + "/src", dir.path() + "/a.tbz", 0).ok);
        const ExtractResult out = extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out");
        QVERIFY2(out.ok, qPrintable(out.error));
        QCOMPARE(filesBelow(dir.path() + "/out"), QStringList{"/" + expected});
        QCOMPARE(readAll(dir.path() + "/out/" + expected), name.toUtf8());
        QVERIFY(testTarBz2(dir.path() + "/a.tbz"));
    }

    void peersReadOurArchives()
    {
        QTemporaryDir dir;
        const QString longName = QString(120, 'L');
        QVERIFY(writeFile(dir.path() + "/src/plain.txt", "p"));
        QVERIFY(writeFile(dir.path() + "/src/" + longName, "l"));
        QVERIFY(writeFile(dir.path() + "/src/中.lua", "c"));
        QVERIFY(packTarBz2(dir.path() + "/src", dir.path() + "/a.tbz", 0).ok);
        // Literal quoting makes tar print stored names as raw bytes, so the lines below can be
        // compared byte for byte.
        const QByteArray listing = run("tar", {"--quoting-style=literal", "-tjf", dir.path() + "/a.tbz"});
        const QList<QByteArray> lines = listing.split('\n');
        QVERIFY2(lines.contains("/plain.txt"), listing.constData());
        // For the 121-byte "/LLL…" name the listing shows the long-name marker entry and the
        // header's cut name of "/" plus 99 "L"; "中" appears in its two-byte GBK form.
        QVERIFY(lines.contains("././@LongLink"));
        QVERIFY(lines.contains("/" + QByteArray(99, 'L')));
        QVERIFY(lines.contains(QByteArray("/\xD6\xD0.lua")));
    }

    void peerArchivesUnpack()
    {
        QTemporaryDir dir;
        const QString longName = QString(130, 'g') + ".lua";
        QVERIFY(writeFile(dir.path() + "/gnu/" + longName, "gnu"));
        QVERIFY(writeFile(dir.path() + "/pax/中文.lua", "pax"));
        int code = -1;
        // GNU format stores the 134-byte name through a long-name record; pax format stores the
        // other name through a UTF-8 path record. Both archives unpack into one folder, so the
        // comparison expects the union.
        run("tar", {"--format=gnu", "-cjf", dir.path() + "/gnu.tbz", "-C", dir.path() + "/gnu", longName}, {}, &code);
        QCOMPARE(code, 0);
        run("tar", {"--format=pax", "-cjf", dir.path() + "/pax.tbz", "-C", dir.path() + "/pax", "中文.lua"}, {}, &code);
        QCOMPARE(code, 0);
        QVERIFY(extractTarBz2ToDIr(dir.path() + "/gnu.tbz", dir.path() + "/out").ok);
        QVERIFY(extractTarBz2ToDIr(dir.path() + "/pax.tbz", dir.path() + "/out").ok);
        QCOMPARE(filesBelow(dir.path() + "/out"), (QStringList{"/" + longName, "/中文.lua"}));
        QCOMPARE(readAll(dir.path() + "/out/中文.lua"), QByteArray("pax"));
    }

    // Every file of a folder, whatever its name, comes back apart and by its bytes from both
    // walks of the packer, through our reader and through the system's tar: names that are
    // not UTF-8 (one of them the GBK bytes of "说明", beside "说明" itself), names GBK lacks,
    // two of them alike but for one Hangul syllable or one emoji.
    void namesComeBackByTheirBytes_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::addColumn<bool>("systemTar");
        QTest::newRow("upload, our reader") << false << false;
        QTest::newRow("safety copy, our reader") << true << false;
        QTest::newRow("safety copy, system tar") << true << true;
        QTest::newRow("upload, system tar") << false << true;
    }

    void namesComeBackByTheirBytes()
    {
        QFETCH(bool, follow);
        QFETCH(bool, systemTar);
        const QString tar = QStandardPaths::findExecutable("tar");
        // Only the system-tar rows need the tar executable; the other rows run without it.
        if (systemTar && tar.isEmpty())
            QSKIP("no tar on this machine");
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        // These names are not UTF-8, so removal goes through the raw helper. The guard runs on
        // every exit, failed checks included.
        const auto cleanup = qScopeGuard([&] { removeRawTree(root); });
        const Tree tree = awkwardTree();
        for (auto it = tree.cbegin(); it != tree.cend(); ++it)
            QVERIFY(writeRaw(root + "/src" + it.key(), it.value()));
        // A safety copy also holds what a link leads to, under the link's name.
        QVERIFY(writeRaw(root + "/outside/\xFF\xFE/\xCB\xB5\xC3\xF7.lua", "linked"));
        // src/linked points at a folder outside the source whose name is not UTF-8 and which holds
        // one file.
        QCOMPARE(::symlink((root + "/outside/\xFF\xFE").constData(), (root + "/src/linked").constData()), 0);
        Tree expected = tree;
        // Only a walk that follows links brings the linked file in, under the link's name.
        // Otherwise the link adds nothing.
        if (follow)
            expected.insert("/linked/\xCB\xB5\xC3\xF7.lua", "linked");

        PackOptions options;
        options.followLinks = follow;
        const PackResult packed = packTarBz2(dir.path() + "/src", dir.path() + "/a.tbz", 0, options);
        QVERIFY2(packed.ok, qPrintable(packed.error));
        // The packer's own count must match the tree: 42 entries, or 43 with the linked file.
        QCOMPARE(packed.files, expected.size());
        if (systemTar) {
            QVERIFY(QDir().mkpath(dir.path() + "/out"));
            int code = -1;
            // -C places the unpacked files under out, and the exit code must be 0 for the check to
            // go on.
            run(tar, {"-xjf", dir.path() + "/a.tbz", "-C", dir.path() + "/out"}, {}, &code);
            QCOMPARE(code, 0);
        } else {
            const ExtractResult unpacked = extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out");
            QVERIFY2(unpacked.ok, qPrintable(unpacked.summary()));
            // The reader's written count must match the tree in the same way as the packer's
            // count.
            QCOMPARE(unpacked.written, expected.size());
        }
        Tree got = bytesBelow(root + "/out");
        // GNU tar takes this format's long-name record for a file of its own, as it always has.
        if (systemTar)
            QCOMPARE(got.take("/@LongLink"), "/" + QByteArray("\xA7\xF6").repeated(60) + ".lua");
        // Names are compared as bytes, so one changed, merged or missing name fails, and describe
        // prints what actually came out.
        QVERIFY2(got == expected, qPrintable(describe(got)));
    }

    // A file or folder named by bytes that are not UTF-8 packs as a source of its own, into
    // an archive and out to a folder named so as well (an add-on's upload and restore), and a
    // single entry is written under such a name (a font restored under its item's name).
    void sourcesAndTargetsByTheirBytes()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        const auto cleanup = qScopeGuard([&] { removeRawTree(root); });
        QVERIFY(writeRaw(root + "/src/\xCB\xB5\xC3\xF7/\xCB\xB5\xC3\xF7.toc", "toc"));
        QVERIFY(writeRaw(root + "/src/\xCB\xB5\xC3\xF7/Sub/\xFF\xFE.lua", "lua"));
        QVERIFY(writeRaw(root + "/src/\xFF\xFE.ttf", "font"));
        // nameFromNative carries the raw bytes in a QString, so the pack and extract calls, which
        // take QString paths, reach those same bytes on disk.
        const QString addonArchive = nameFromNative(root + "/addons_\xCB\xB5\xC3\xF7.tbz");
        const PackResult folder = packTarBz2(nameFromNative(root + "/src/\xCB\xB5\xC3\xF7"), addonArchive, 0);
        QVERIFY2(folder.ok, qPrintable(folder.error));
        // The archive path comes back exactly as requested.
        QCOMPARE(folder.archivePath, addonArchive);
        QVERIFY(testTarBz2(addonArchive));
        const ExtractResult addon = extractTarBz2ToDIr(addonArchive, nameFromNative(root + "/AddOns/\xCB\xB5\xC3\xF7"));
        QVERIFY2(addon.ok, qPrintable(addon.summary()));
        // A folder source packs its contents, not its own name: both files land directly inside
        // the output folder, which is itself named by the raw bytes.
        QCOMPARE(bytesBelow(root + "/AddOns"),
                 (Tree{{"/\xCB\xB5\xC3\xF7/\xCB\xB5\xC3\xF7.toc", "toc"}, {"/\xCB\xB5\xC3\xF7/Sub/\xFF\xFE.lua", "lua"}}));

        const PackResult file = packTarBz2(nameFromNative(root + "/src/\xFF\xFE.ttf"), dir.path() + "/font.tbz", 0);
        QVERIFY2(file.ok, qPrintable(file.error));
        QVERIFY(extractTarBz2ToDIr(dir.path() + "/font.tbz", dir.path() + "/font").ok);
        QCOMPARE(bytesBelow(root + "/font"), (Tree{{"/\xFF\xFE.ttf", "font"}}));
        // The fourth argument writes the single entry under a new name, here also raw bytes,
        // instead of its stored one.
        QVERIFY(extractTarBz2ToDIr(dir.path() + "/font.tbz", dir.path() + "/named", {}, nameFromNative("\xCB\xB5\xC3\xF7.ttf")).ok);
        QCOMPARE(bytesBelow(root + "/named"), (Tree{{"/\xCB\xB5\xC3\xF7.ttf", "font"}}));
    }

    // What the packer writes for each kind of name: a name GBK holds as it always was, with
    // no record; beside a name the stored form does not give back, an "x" record with its
    // bytes after any long-name record; a GBK form that meets such bytes takes one as well.
    void storedNames_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");   // in the packer's order; content = path
        QTest::addColumn<QByteArray>("tar");
        const QByteArray shuoming = QStringLiteral("说明").toUtf8();
        const QByteArray gbk("\xCB\xB5\xC3\xF7");
        // A plain entry under the stored name whose content is the original path, matching how
        // storedNames writes each file.
        const auto named = [](const QByteArray& path, const QByteArray& stored) { return entry(stored, path); };
        // When the stored name exceeds 100 bytes, a long-name record holding it comes first,
        // padded to a 512-byte boundary. A 125-byte name gets (512 − 125) % 512 = 387 zero bytes.
        // Then comes the exact record with the original path, then the entry with the stored name
        // cut to 100 bytes.
        const auto exact = [&](const QByteArray& path, const QByteArray& stored) {
            QByteArray longLink;
            if (stored.size() > 100)
                longLink = header("././@LongLink", stored.size(), 0, '0', "0000000") + stored
                           + QByteArray((512 - stored.size() % 512) % 512, '\0');
            return longLink + exactRecord(path) + named(path, stored.left(100));
        };
        // A name GBK can hold is stored only in its GBK form, with no record.
        QTest::newRow("GBK holds it") << QList<QByteArray>{"/" + shuoming + ".txt"}
                                      << named("/" + shuoming + ".txt", "/" + gbk + ".txt");
        QTest::newRow("a character GBK lacks") << QList<QByteArray>{"/J\xC3\xA4ger.lua"}
                                               << exact("/J\xC3\xA4ger.lua", "/J\xA7\xF6ger.lua");
        // Bytes that no encoding takes are stored unchanged and still take a record carrying them.
        QTest::newRow("bytes that are not UTF-8") << QList<QByteArray>{"/\xFF\xFE"} << exact("/\xFF\xFE", "/\xFF\xFE");
        // Names in order: CB B5 is UTF-8 for U+02F5, which sorts before "说".
        QTest::newRow("the GBK bytes of 说明 beside 说明")
            << QList<QByteArray>{"/" + gbk + ".txt", "/" + shuoming + ".txt"}
            << exact("/" + gbk + ".txt", "/" + gbk + ".txt") + exact("/" + shuoming + ".txt", "/" + gbk + ".txt");
        QTest::newRow("a folder 说明 beside a file of its GBK bytes")
            << QList<QByteArray>{"/" + gbk, "/" + shuoming + "/x.lua"}
            << exact("/" + gbk, "/" + gbk) + exact("/" + shuoming + "/x.lua", "/" + gbk + "/x.lua");
        // Kept apart, "说明" keeps its plain stored form. The raw bytes still take a record, because
        // their stored form is the same and would read back as the text.
        QTest::newRow("the two in folders of their own")
            << QList<QByteArray>{"/a/" + shuoming, "/b/" + gbk}
            << named("/a/" + shuoming, "/a/" + gbk) + exact("/b/" + gbk, "/b/" + gbk);
        const QByteArray hangul = QString(60, QChar(0xC804)).toUtf8();
        // Sixty Hangul syllables, none in GBK, store as 125 bytes. A long-name record therefore
        // precedes the exact record and the cut header name.
        QTest::newRow("a long name GBK lacks") << QList<QByteArray>{"/" + hangul + ".lua"}
                                               << exact("/" + hangul + ".lua", "/" + QByteArray("\xA7\xF6").repeated(60) + ".lua");
        // A backslash is stored as "/", the name whole in the record; the same path with a
        // "/" needs none.
        QTest::newRow("a backslash beside a slash")
            << QList<QByteArray>{"/a/b.lua", "/a\\b.lua"}
            << named("/a/b.lua", "/a/b.lua") + exact("/a\\b.lua", "/a/b.lua");
        QTest::newRow("a folder holding a backslash")
            << QList<QByteArray>{"/c\\d/e.lua"} << exact("/c\\d/e.lua", "/c/d/e.lua");
        // 乗 is 81 5C in GBK: that 5C is no backslash, as text or as the bytes an unpacking
        // tool left; the backslash after it is one.
        const QByteArray jou = QStringLiteral("乗").toUtf8();
        // The 0x5C byte inside the GBK form is no separator, so this name needs no record.
        QTest::newRow("GBK trail byte 0x5C") << QList<QByteArray>{"/" + jou + ".lua"} << named("/" + jou + ".lua", "/\x81\x5C.lua");
        QTest::newRow("GBK trail byte 0x5C, then a backslash")
            << QList<QByteArray>{"/" + jou + "\\x.lua"} << exact("/" + jou + "\\x.lua", "/\x81\x5C/x.lua");
        // All three take records: the backslash name because its stored form swaps in "/", and the
        // other two because they share one stored form.
        QTest::newRow("GBK bytes ending in 0x5C beside their text and a backslash")
            << QList<QByteArray>{"/a\\b.lua", "/" + jou + ".lua", "/\x81\x5C.lua"}
            << exact("/a\\b.lua", "/a/b.lua") + exact("/" + jou + ".lua", "/\x81\x5C.lua")
                   + exact("/\x81\x5C.lua", "/\x81\x5C.lua");
        QTest::newRow("GBK bytes: a trail byte 0x5C, then a backslash")
            << QList<QByteArray>{"/\x81\x5C\\x.lua"} << exact("/\x81\x5C\\x.lua", "/\x81\x5C/x.lua");
    }

    void storedNames()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QByteArray, tar);
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        const auto cleanup = qScopeGuard([&] { removeRawTree(root); });
        // Each file's content is its own path, which lets the expected tree pair every path with
        // itself.
        for (const QByteArray& file : std::as_const(files))
            QVERIFY(writeRaw(root + "/src" + file, file));
        QVERIFY(packTarBz2(dir.path() + "/src", dir.path() + "/a.tbz", 0).ok);
        // Comparing hex makes any mismatch in the raw stream readable. tarEnd supplies the closing
        // blocks the packer writes.
        QCOMPARE(run("bzip2", {"-dc"}, readAll(dir.path() + "/a.tbz")).toHex(), (tar + tarEnd()).toHex());
        QVERIFY(extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out").ok);
        Tree expected;
        for (const QByteArray& file : std::as_const(files))
            expected.insert(file, file);
        QCOMPARE(bytesBelow(root + "/out"), expected);
    }

    // Archives without records read as they always have; a record's path is taken whole, as
    // bytes, before the header's name and a long-name record in either order.
    void storedNamesRead_data()
    {
        QTest::addColumn<QByteArray>("tar");
        QTest::addColumn<Tree>("expected");
        const QByteArray gbk("\xCB\xB5\xC3\xF7");
        const QByteArray hangul = "/" + QString(60, QChar(0xC804)).toUtf8() + ".lua";
        const QByteArray missing = "/" + QByteArray("\xA7\xF6").repeated(60) + ".lua";
        const QByteArray ourLongLink = header("././@LongLink", missing.size(), 0, '0', "0000000") + missing
                                       + QByteArray((512 - missing.size() % 512) % 512, '\0');
        // Old archives without records read stored names as GBK and convert them to UTF-8.
        QTest::newRow("old: GBK") << entry("/" + gbk + ".txt", "a") << Tree{{QStringLiteral("/说明.txt").toUtf8(), "a"}};
        // A stored pair GBK does not map comes back as U+FFFD (EF BF BD); the original character
        // is lost without a record.
        QTest::newRow("old: what GBK lacks") << entry("/J\xA7\xF6ger.lua", "b") << Tree{{"/J\xEF\xBF\xBDger.lua", "b"}};
        // The long name's 60 unmapped pairs become 60 replacement characters.
        QTest::newRow("old: a long name") << ourLongLink + entry(missing.left(100), "c")
                                          << Tree{{"/" + QString(60, QChar(0xFFFD)).toUtf8() + ".lua", "c"}};
        // A pax path record is taken as UTF-8 over the header's "/x".
        QTest::newRow("old: a GNU pax name") << paxEntry({QStringLiteral("path=/中文.lua").toUtf8()}, "/x", "d")
                                             << Tree{{QStringLiteral("/中文.lua").toUtf8(), "d"}};
        QTest::newRow("record: GBK bytes") << exactRecord("/" + gbk + ".txt") + entry("/" + gbk + ".txt", "e")
                                           << Tree{{"/" + gbk + ".txt", "e"}};
        QTest::newRow("record: bytes no encoding takes")
            << exactRecord("/d\xFF/\xFE\xFF") + entry("/d\xFF/\xFE\xFF", "f") << Tree{{"/d\xFF/\xFE\xFF", "f"}};
        // The record applies whether it comes after the long-name record or before it.
        QTest::newRow("record after a long name") << ourLongLink + exactRecord(hangul) + entry(missing.left(100), "g")
                                                  << Tree{{hangul, "g"}};
        QTest::newRow("record before a long name") << exactRecord(hangul) + ourLongLink + entry(missing.left(100), "h")
                                                   << Tree{{hangul, "h"}};
        const QByteArray jeonsa = QStringLiteral("/전사.lua").toUtf8();
        const QByteArray beopsa = QStringLiteral("/법사.lua").toUtf8();
        // One stored form shared by two entries: each record gives back its own name, so two
        // distinct files appear.
        QTest::newRow("two names of one stored form")
            << exactRecord(jeonsa) + entry("/\xA7\xF6\xA7\xF6.lua", "i") + exactRecord(beopsa) + entry("/\xA7\xF6\xA7\xF6.lua", "j")
            << Tree{{jeonsa, "i"}, {beopsa, "j"}};
        // A stored name's backslash separates, as Windows clients write them; a record's is
        // part of the name.
        QTest::newRow("old: a backslash separates") << entry("/a\\b.lua", "k") << Tree{{"/a/b.lua", "k"}};
        // A record applies only to the entry right after it. The second "/a/b.lua" entry has none
        // and lands at the slash path beside the backslash one.
        QTest::newRow("record: a backslash beside a slash")
            << exactRecord("/a\\b.lua") + entry("/a/b.lua", "l") + entry("/a/b.lua", "m")
            << Tree{{"/a\\b.lua", "l"}, {"/a/b.lua", "m"}};
        QTest::newRow("record: GBK bytes with a trail byte 0x5C, then a backslash")
            << exactRecord("/\x81\x5C\\x.lua") + entry("/\x81\x5C/x.lua", "n") << Tree{{"/\x81\x5C\\x.lua", "n"}};
    }

    void storedNamesRead()
    {
        QFETCH(QByteArray, tar);
        QFETCH(Tree, expected);
        QTemporaryDir dir;
        const auto cleanup = qScopeGuard([&] { removeRawTree(QFile::encodeName(dir.path())); });
        // The hand-built tar is closed with tarEnd and compressed by the test's bz2 helper before
        // the reader sees it.
        QVERIFY(writeFile(dir.path() + "/a.tbz", bz2(tar + tarEnd())));
        const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out");
        QVERIFY2(result.ok, qPrintable(result.summary()));
        QCOMPARE(bytesBelow(QFile::encodeName(dir.path() + "/out")), expected);
    }

    // A record's path passes the same refusals as any name, on its bytes: a carried byte is
    // never a separator or a dot, and a segment is measured in bytes. Only "/" separates: a
    // backslash, however many dots stand beside it, names a file inside the folder.
    void hostileRecordPaths_data()
    {
        QTest::addColumn<QByteArray>("path");       // "@OUTSIDE@" stands for a folder beside the output
        QTest::addColumn<QByteArray>("written");    // below the output folder; empty: refused
        // Climbing out through "/.." is refused.
        QTest::newRow("../x") << QByteArray("../x") << QByteArray();
        QTest::newRow("/a/../../x") << QByteArray("/a/../../x") << QByteArray();
        // In these rows the backslash separates nothing, so each path becomes one ordinary name
        // inside the output folder.
        QTest::newRow("..\\x") << QByteArray("..\\x") << QByteArray("/..\\x");
        QTest::newRow("..\\..\\x") << QByteArray("..\\..\\x") << QByteArray("/..\\..\\x");
        QTest::newRow("\\..\\x") << QByteArray("\\..\\x") << QByteArray("/\\..\\x");
        QTest::newRow("a\\..\\..") << QByteArray("a\\..\\..") << QByteArray("/a\\..\\..");
        QTest::newRow("\\..") << QByteArray("\\..") << QByteArray("/\\..");
        // Once a "/" follows a "..", the path climbs and is refused, whatever backslashes stand
        // before it.
        QTest::newRow("a\\../../x") << QByteArray("a\\../../x") << QByteArray();
        QTest::newRow("..\\/../x") << QByteArray("..\\/../x") << QByteArray();
        // Refused even though it holds no "/".
        QTest::newRow("C:\\x") << QByteArray("C:\\x") << QByteArray();
        // 255 bytes in one segment are accepted; the next row's 256 are refused.
        QTest::newRow("a segment of 255 backslashes") << "/d/" + QByteArray(255, '\\') << "/d/" + QByteArray(255, '\\');
        QTest::newRow("a segment of 256 backslashes") << "/" + QByteArray(256, '\\') << QByteArray();
        // A byte that is not UTF-8 in the path does not hide the ".." segments after it.
        QTest::newRow("a foreign byte, then ..") << QByteArray("/\xFF/../../x") << QByteArray();
        QTest::newRow("a segment of 300 foreign bytes") << "/" + QByteArray(300, '\xFF') << QByteArray();
        // An absolute path is rooted at the output folder: the file lands under out, followed by
        // the whole outside path.
        QTest::newRow("an absolute path stays inside") << QByteArray("@OUTSIDE@/abs") << QByteArray("@OUTSIDE@/abs");
        // Two-byte overlong forms are kept as raw bytes and never read as "/" or ".".
        QTest::newRow("overlong slashes are no slashes")
            << QByteArray("..\xC0\xAF..\xC0\xAF" "escape") << QByteArray("/..\xC0\xAF..\xC0\xAF" "escape");
        QTest::newRow("overlong dots are no dots") << QByteArray("\xC0\xAE\xC0\xAE/x") << QByteArray("/\xC0\xAE\xC0\xAE/x");
    }

    void hostileRecordPaths()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, written);
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        const auto cleanup = qScopeGuard([&] { removeRawTree(root); });
        const QByteArray outside = root + "/outside";
        QVERIFY(QDir().mkpath(dir.path() + "/outside"));
        // The placeholder becomes the real outside path at run time, because the temporary folder
        // differs on each run.
        path.replace("@OUTSIDE@", outside);
        written.replace("@OUTSIDE@", outside);
        // The record renames the "/header-name" entry. The "/after.txt" entry behind it shows that
        // reading continues after a refusal.
        const QByteArray tar = exactRecord(path) + entry("/header-name", "hostile") + entry("/after.txt", "ok") + tarEnd();
        QVERIFY(writeFile(dir.path() + "/a.tbz", bz2(tar)));
        const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out");
        // A refused path counts as a skip, not as an error, so the error text stays empty.
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.skippedCount, written.isEmpty() ? 1 : 0);
        Tree expected{{"/after.txt", "ok"}};
        if (!written.isEmpty())
            expected.insert(written, "hostile");
        QVERIFY2(bytesBelow(root + "/out") == expected, qPrintable(describe(bytesBelow(root + "/out"))));
        // The outside folder must stay empty in every row, including the absolute-path row.
        QCOMPARE(bytesBelow(outside), Tree());
        // Nothing beside the output folder either.
        const QStringList beside = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(beside, (QStringList{"a.tbz", "out", "outside"}));
    }

    void hostileArchives()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + "/root";
        const QString out = root + "/out";
        const QString outside = dir.path() + "/outside";
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QDir().mkpath(outside));
        // out/existing links to the outside folder before extraction starts, so an entry below it
        // would write through a link the archive did not make.
        QVERIFY(QFile::link(outside, out + "/existing"));

        QByteArray tar;
        tar += entry("../x", "1");
        tar += entry("/a/../../x", "2");
        // A drive-letter prefix, next to the climbing paths above.
        tar += entry("C:/x", "3");
        tar += entry("..\\x", "4");
        // The long-name entry's data "../long" becomes the name of the entry after it, so
        // "ignored" is refused under that name.
        tar += entry("././@LongLink", "../long");
        tar += entry("ignored", "5");
        // A pax length counts the whole record: "15", a space, "path=../pax" (11 bytes) and the
        // newline make 15.
        QByteArray pax = "15 path=../pax\n";
        tar += entry("PaxHeader", pax, 'x');
        tar += entry("paxfile", "6");
        // Type '2' is a symbolic link to the outside folder, '1' a hard link, and '3' a device
        // entry. None of them may be made.
        tar += entry("link", QByteArray(), '2', outside.toUtf8());
        tar += entry("link/through", "7");
        tar += entry("hard", QByteArray(), '1', "/etc/passwd");
        tar += entry("dev", QByteArray(), '3');
        // This entry goes through the link made before extraction; its write fails rather than
        // being refused.
        tar += entry("existing/inside", "8");
        tar += entry("good.txt", "ok");
        tar += QByteArray(1024, '\0');
        QVERIFY(writeFile(dir.path() + "/hostile.tbz", bz2(tar)));

        const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/hostile.tbz", out);
        QVERIFY(result.error.isEmpty());
        QCOMPARE(readAll(out + "/good.txt"), QByteArray("ok"));
        QCOMPARE(filesBelow(outside), QStringList());
        // "link" was refused as a link, so "link/through" lands in a plain folder inside.
        QCOMPARE(filesBelow(root), (QStringList{"/out/good.txt", "/out/link/through"}));
        QVERIFY(!QFileInfo(out + "/link").isSymLink());
        QVERIFY(!QFileInfo::exists(out + "/hard"));
        QVERIFY(!QFileInfo::exists(out + "/dev"));
        // The climbing names, drive letter, long-name and pax names, and the three special types
        // all count as skips.
        QVERIFY(result.skipped.size() >= 8);
        // The refusals alone do not clear ok; the failed write through out/existing does.
        QVERIFY(!result.ok);   // the entry through the existing link could not be written
    }

    // A size no archive can hold is damage, never a reason to read the data as entries.
    void impossibleSizesAreDamage_data()
    {
        QTest::addColumn<QByteArray>("sizeField");
        QTest::addColumn<char>("type");
        // The lead byte 0x80 marks GNU base-256. The value goes big-endian into bytes 4 to 11,
        // with bytes 1 to 3 zero. For example, 2^48+1 gives 00 01 00 00 00 00 00 01 in bytes 4 to
        // 11.
        const auto base256 = [](quint64 value, uchar lead = 0x80) {
            QByteArray field(12, '\0');
            field[0] = char(lead);
            for (int i = 11; i >= 4; --i, value >>= 8)
                field[i] = char(value & 0xFF);
            return field;
        };
        // A refused link and a skipped global header are passed over by their size: the
        // smuggled entry lies in what they claim.
        for (const char type : {'0', '2', 'g'}) {
            const QString kind = type == '0' ? "file" : type == '2' ? "link" : "global header";
            // A regular file, a link and a global header are each given these sizes.
            QTest::newRow(qPrintable(kind + " of 2^63-1")) << base256(0x7FFFFFFFFFFFFFFFull) << type;
            QTest::newRow(qPrintable(kind + " of 2^63-512")) << base256(0x7FFFFFFFFFFFFE00ull) << type;
            QTest::newRow(qPrintable(kind + " of 2^62+1")) << base256((quint64(1) << 62) + 1) << type;
            QTest::newRow(qPrintable(kind + " of 2^48+1")) << base256((quint64(1) << 48) + 1) << type;
            // Twelve 0xFF bytes read in base-256 as −1.
            QTest::newRow(qPrintable(kind + " of a negative size")) << QByteArray(12, char(0xFF)) << type;
        }
        // "x" is no octal digit, so the size field cannot be parsed.
        QTest::newRow("not a number") << QByteArray("0000000x777\0", 12) << '0';
    }

    void impossibleSizesAreDamage()
    {
        QFETCH(QByteArray, sizeField);
        QFETCH(char, type);
        QTemporaryDir dir;
        // The "data" of the huge entry holds a header that must never be read as one.
        QByteArray huge = header("huge.bin", 0, 1700000000, type);
        // The tar size field lies at offset 124 and is 12 bytes long; the checksum follows at
        // offset 148 and is 8 bytes long.
        huge.replace(124, 12, sizeField);
        huge.replace(148, 8, QByteArray(8, ' '));
        unsigned sum = 0;
        for (char c : huge)
            sum += uchar(c);
        // The checksum is the sum of every header byte with its own field taken as spaces. It is
        // written as six octal digits, a NUL and a space, so only the size is wrong.
        huge.replace(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0' + ' ');
        // smuggled.txt sits where the huge entry's data would begin, so skipping the claimed size
        // or reading on would reveal it.
        const QByteArray tar = entry("first.txt", "1") + huge + entry("smuggled.txt", "smuggled") + QByteArray(1024, '\0');
        QVERIFY(writeFile(dir.path() + "/a.tbz", bz2(tar)));

        QString error;
        QVERIFY(!testTarBz2(dir.path() + "/a.tbz", &error));
        const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out");
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("damaged"), qPrintable(result.error));
        QVERIFY(result.archiveAtFault());
        // first.txt, written before the damaged header, stays; nothing after it is written.
        QCOMPARE(filesBelow(dir.path() + "/out"), QStringList{"/first.txt"});
    }

    // What a small hostile archive may cost: refused names are kept few and short, a name
    // record too long to be a name stops the reading, deep names make no folders.
    void refusedNamesCostLittle_data()
    {
        QTest::addColumn<QByteArray>("tar");
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("damaged");
        const auto longLinked = [](const QByteArray& name) {
            QByteArray content = name;
            // The long-name data is padded to a 512-byte boundary. The entry after it carries the
            // first 100 bytes of the name.
            return header("././@LongLink", name.size(), 0) + content + QByteArray((512 - name.size() % 512) % 512, '\0')
                + entry(name.left(100), "x");
        };
        QByteArray dotDot;
        for (int i = 0; i < 1000; ++i)
            dotDot += longLinked("../" + QByteArray(4000, 'a') + QByteArray::number(i));
        QTest::newRow("1,000 '../' names of 4,000 bytes") << dotDot + QByteArray(1024, '\0') << 1000 << false;
        QByteArray huge;
        for (int i = 0; i < 4; ++i)
            huge += longLinked("../" + QByteArray(1024 * 1024 - 8, 'a'));
        QTest::newRow("'../' names of 1 MiB") << huge + QByteArray(1024, '\0') << 0 << true;
        QByteArray deep;
        for (int i = 0; i < 300; ++i) {
            QByteArray name;
            // "d/" is repeated until at least 4000 bytes, which is 2000 levels, before the number
            // is appended.
            while (name.size() < 4000)
                name += "d/";
            deep += longLinked(name + QByteArray::number(i));
        }
        QTest::newRow("300 names 2,000 folders deep") << deep + QByteArray(1024, '\0') << 300 << false;
        QByteArray fairlyDeep;
        for (int i = 0; i < 300; ++i)
            fairlyDeep += longLinked(QByteArray("e/").repeated(60) + QByteArray::number(i));
        QTest::newRow("300 names 60 folders deep") << fairlyDeep + QByteArray(1024, '\0') << 300 << false;
    }

    void refusedNamesCostLittle()
    {
        QFETCH(QByteArray, tar);
        QFETCH(int, refused);
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QString out = dir.path() + "/out";
        QVERIFY(writeFile(dir.path() + "/a.tbz", bz2(tar)));
        // The test's copy of the stream is released before the measured call.
        tar.clear();
        struct rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/a.tbz", out);
        struct rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        // User plus system processor time in milliseconds.
        const auto ms = [](const struct rusage& r) {
            return qint64(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
        };
        // Bounds far above what it takes (a fraction of a second of processor time, a few MB)
        // and far below what keeping every name took (many seconds, gigabytes). Processor
        // time, not the clock: the machine may be busy.
        const qint64 spent = ms(after) - ms(before);
        QVERIFY2(spent < 3000, qPrintable(QString::number(spent) + " ms"));
        // ru_maxrss only rises to the process's peak and is counted in kilobytes on Linux, so 256
        // * 1024 is 256 MB of growth.
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 256 * 1024,
                 qPrintable(QString::number((after.ru_maxrss - before.ru_maxrss) / 1024) + " MB more"));
        // Refused entries are not write failures; the restore refuses the archive for them.
        QCOMPARE(result.ok, !damaged);
        QVERIFY(result.archiveAtFault());
        QCOMPARE(result.error.isEmpty(), !damaged);
        // Every refusal is counted even though the list is capped.
        QCOMPARE(result.skippedCount, refused);
        QVERIFY(result.skipped.size() <= archive::kMaxListedNames);
        // The listed names are the first refusals up to the cap, each short and the summary under
        // 4096 characters.
        QCOMPARE(result.skipped.size(), std::min(refused, archive::kMaxListedNames));
        for (const QString& name : result.skipped)
            QVERIFY(name.size() <= archive::kListedNameLength + 1);
        QVERIFY(result.summary().size() < 4096);
        // Nothing at all below the output folder: no file, no folder.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A full disk while unpacking names the system's reason and does not blame the archive.
    void aFullDiskIsNotTheArchivesFault()
    {
        QTemporaryDir dir;
        QByteArray big;
        for (int i = 0; i < 5000; ++i)
            big += QByteArray::number(i) + '\n';
        QVERIFY(writeFile(dir.path() + "/a.tbz", bz2(entry("a.txt", big) + QByteArray(1024, '\0'))));
        ExtractResult result;
        {
            // The failing disk lasts only for this block, and the result is kept after it ends.
            FullDisk full(100);
            result = extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out");
        }
        QVERIFY(!result.ok);
        QVERIFY(!result.archiveAtFault());
        // The one file counts as a write failure, not as a skip.
        QCOMPARE(result.failedCount, 1);
        // The text the system gives for a full device.
        QCOMPARE(result.writeError, QStringLiteral("No space left on device"));
        // The half-written file is not left behind.
        QCOMPARE(filesBelow(dir.path() + "/out"), QStringList());
        // The archive itself still tests whole, which is why the fault lies with the disk.
        QVERIFY(testTarBz2(dir.path() + "/a.tbz"));
    }

    // Entries no file system can hold as the archive names them are the archive's fault
    // (refused), never a disk's; what stood there before it is the folder's.
    void entriesTheArchiveMakesImpossible_data()
    {
        QTest::addColumn<QByteArray>("tar");
        QTest::addColumn<bool>("archiveAtFault");
        QTest::addColumn<QStringList>("files");   // below the output folder afterwards
        const QByteArray segment(300, 'n');
        // A 300-byte segment is over the 255-byte limit; "/ok.lua" after it is still written.
        QTest::newRow("a name segment of 300 bytes")
            << longNamed("/Sub/" + segment + ".lua", "x") + entry("/ok.lua", "ok") << true << QStringList{"/ok.lua"};
        QTest::newRow("a file, then a folder of its name")
            << entry("/x", "file") + entry("/x/y.lua", "y") << true << QStringList{"/x"};
        QTest::newRow("a folder, then a file of its name")
            << entry("/x/y.lua", "y") + entry("/x", "file") << true << QStringList{"/x/y.lua"};
        QTest::newRow("a folder entry over its own file")
            << entry("/x", "file") + entry("/x/", {}, '5') << true << QStringList{"/x"};
        // A NUL inside the pax name refuses the entry, and "/plain.lua" from its header is not
        // used in its place.
        QTest::newRow("a NUL in a pax name")
            << paxEntry({QByteArray("path=/a") + '\0' + "b.lua"}, "/plain.lua", "z") << true << QStringList{};
        // out/old already exists as a file, so writing below it is a write failure, not the
        // archive's fault.
        QTest::newRow("a file where the folder held a file already")
            << entry("/old/y.lua", "y") << false << QStringList{"/old"};
    }

    void entriesTheArchiveMakesImpossible()
    {
        QFETCH(QByteArray, tar);
        QFETCH(bool, archiveAtFault);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString out = dir.path() + "/out";
        // Each row starts with out/old present as a file.
        QVERIFY(writeFile(out + "/old", "a file that was there"));
        QVERIFY(writeFile(dir.path() + "/a.tbz", bz2(tar + tarEnd())));
        const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/a.tbz", out);
        QCOMPARE(result.archiveAtFault(), archiveAtFault);
        QCOMPARE(result.skippedCount, archiveAtFault ? 1 : 0);
        QCOMPARE(result.failedCount, archiveAtFault ? 0 : 1);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        // "/old" is added to every expected list, and duplicates are removed for any row that
        // already names it.
        files << "/old";
        files.removeDuplicates();
        files.sort();
        QCOMPARE(filesBelow(out), files);
    }

    // Other readers take a pax record's size over the header's: where the two differ, the
    // same archive unpacks to other files there, so it is damaged.
    void aPaxSizeDifferentFromTheHeaderIsDamage_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("equal") << QByteArray("5") << false;
        QTest::newRow("smaller: the rest hides an entry") << QByteArray("0") << true;
        QTest::newRow("larger") << QByteArray("1024") << true;
        QTest::newRow("not a number") << QByteArray("5x") << true;
    }

    void aPaxSizeDifferentFromTheHeaderIsDamage()
    {
        QFETCH(QByteArray, size);
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        // The header's size is 5, the length of "hello"; each row's pax size either matches it or
        // does not.
        const QByteArray tar = paxEntry({"size=" + size}, "/a.lua", "hello") + entry("/b.lua", "b") + tarEnd();
        QVERIFY(writeFile(dir.path() + "/a.tbz", bz2(tar)));
        QString error;
        QCOMPARE(testTarBz2(dir.path() + "/a.tbz", &error), !damaged);
        const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/a.tbz", dir.path() + "/out");
        QCOMPARE(result.ok, !damaged);
        QCOMPARE(result.archiveAtFault(), damaged);
        if (damaged) {
            QVERIFY2(result.error.contains("damaged"), qPrintable(result.error));
            // The pax record precedes a.lua, so the mismatch is found before any file is written.
            QCOMPARE(filesBelow(dir.path() + "/out"), QStringList());
        } else {
            QCOMPARE(filesBelow(dir.path() + "/out"), (QStringList{"/a.lua", "/b.lua"}));
        }
    }

    void truncatedArchive()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/src/1first.txt", "first"));
        QByteArray big;
        // About 200,000 lines of digits exceed one 900 kB bzip2 block, so cutting the stream at
        // two thirds leaves its start readable.
        for (int i = 0; i < 200000; ++i)
            big += QByteArray::number(i * 7919) + '\n';
        QVERIFY(writeFile(dir.path() + "/src/2big.txt", big));
        QByteArray tar = entry("/1first.txt", "first") + entry("/2big.txt", big) + QByteArray(1024, '\0');
        const QByteArray whole = bz2(tar);
        QVERIFY(writeFile(dir.path() + "/whole.tbz", whole));
        QVERIFY(writeFile(dir.path() + "/cut.tbz", whole.left(whole.size() * 2 / 3)));

        QVERIFY(testTarBz2(dir.path() + "/whole.tbz"));
        QString error;
        QVERIFY(!testTarBz2(dir.path() + "/cut.tbz", &error));
        QVERIFY(!error.isEmpty());
        const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/cut.tbz", dir.path() + "/out");
        QVERIFY(!result.ok);
        // Only the file decoded before the cut is written.
        QCOMPARE(filesBelow(dir.path() + "/out"), QStringList{"/1first.txt"});

        // A missing archive fails without creating its output folder.
        const ExtractResult missing = extractTarBz2ToDIr(dir.path() + "/missing.tbz", dir.path() + "/out2");
        QVERIFY(!missing.ok);
        QVERIFY(!QFileInfo::exists(dir.path() + "/out2"));
    }

    void fileNameAndMatch()
    {
        QTemporaryDir dir;
        QByteArray tar = entry("/SavedVariables/a.lua", "A") + entry("/layout-local.txt", "L")
                         + entry("/SavedVariables/b.lua", "B") + QByteArray(1024, '\0');
        QVERIFY(writeFile(dir.path() + "/c.tbz", bz2(tar)));
        // Every entry is written under the one given name; the content "B" is that of the
        // archive's last entry.
        QVERIFY(extractTarBz2ToDIr(dir.path() + "/c.tbz", dir.path() + "/one", {}, "macros-cache.txt").ok);
        QCOMPARE(filesBelow(dir.path() + "/one"), QStringList{"/macros-cache.txt"});
        QCOMPARE(readAll(dir.path() + "/one/macros-cache.txt"), QByteArray("B"));
        // The third argument keeps only the entries under that folder, so layout-local.txt is left
        // out.
        QVERIFY(extractTarBz2ToDIr(dir.path() + "/c.tbz", dir.path() + "/sv", "SavedVariables").ok);
        QCOMPARE(filesBelow(dir.path() + "/sv"), (QStringList{"/SavedVariables/a.lua", "/SavedVariables/b.lua"}));
    }

    void nineUnpackJobs()
    {
        QTemporaryDir dir;
        QList<UnCompressClass> jobs;
        for (int i = 0; i < 9; ++i) {
            QVERIFY(writeFile(dir.path() + QStringLiteral("/src%1/f.txt").arg(i), QByteArray::number(i)));
            QVERIFY(packTarBz2(dir.path() + QStringLiteral("/src%1").arg(i), dir.path() + QStringLiteral("/%1.tbz").arg(i), 0).ok);
            // Fields in declaration order: archive, output folder, then two empty fields.
            jobs << UnCompressClass{dir.path() + QStringLiteral("/%1.tbz").arg(i), dir.path() + QStringLiteral("/out%1").arg(i), {}, {}};
        }
        // The last job points at an archive that does not exist.
        jobs[8].filePath = dir.path() + "/missing.tbz";
        IntNotifier progress;
        std::optional<QList<ExtractResult>> results;
        unCompressFiles(jobs, &progress, nullptr, [&](const QList<ExtractResult>& r) { results = r; });
        QTRY_VERIFY_WITH_TIMEOUT(results.has_value(), 30000);
        // Progress counts every job, the failing one included, and results keep the jobs' order.
        QCOMPARE(progress.value(), 9);
        QCOMPARE(results->size(), 9);
        for (int i = 0; i < 8; ++i)
            QVERIFY(results->at(i).ok);
        QVERIFY(!results->at(8).ok);
        QCOMPARE(readAll(dir.path() + "/out7/f.txt"), QByteArray("7"));

        // A caller gone mid-run: the jobs finish, nothing is called.
        auto* notifier = new IntNotifier;
        auto* context = new QObject;
        bool called = false;
        for (auto& job : jobs)
            job.outputDirPath += "_again";
        unCompressFiles(jobs, notifier, context, [&](const QList<ExtractResult>&) { called = true; });
        // Deleting the context right after starting leaves the jobs running but must stop the
        // result callback.
        delete notifier;
        delete context;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.path() + "/out7_again/f.txt"), 30000);
        // An extra 200 ms gives any queued call time to arrive before the check.
        QTest::qWait(200);
        QVERIFY(!called);

        IntNotifier untouched;
        // Empty job lists touch neither the notifier nor the disk.
        unCompressFiles({}, &untouched);
        compressFolderToTarBz2({}, &untouched);
        QCOMPARE(untouched.value(), 0);
    }

    void packingJobsReport()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/a/x.txt", "x"));
        QList<CompressClass> jobs(2);
        jobs[0].sourcePath = dir.path() + "/a";
        jobs[0].archivePath = dir.path() + "/a.tbz";
        jobs[1].sourcePath = dir.path() + "/gone";
        jobs[1].archivePath = dir.path() + "/gone.tbz";
        IntNotifier progress;
        std::optional<QList<PackResult>> results;
        compressFolderToTarBz2(jobs, &progress, nullptr, [&](const QList<PackResult>& r) { results = r; });
        QTRY_VERIFY_WITH_TIMEOUT(results.has_value(), 30000);
        QCOMPARE(progress.value(), 2);
        QVERIFY(results->at(0).ok);
        // The failing job leaves no archive file, while the other job's archive is written.
        QVERIFY(!results->at(1).ok);
        QVERIFY(QFileInfo::exists(dir.path() + "/a.tbz"));
        QVERIFY(!QFileInfo::exists(dir.path() + "/gone.tbz"));
    }

    // A safety copy holds what links below its folder lead to, as ordinary folders and
    // files that unpack byte for byte; a link that leads into a folder packed already (or
    // one holding the source) adds nothing and never loops; what cannot be read fails the
    // copy. Without the option a linked folder is left out, as uploads have it.
    void aSafetyCopyPacksWhatLinksLeadTo_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("followed");   // files unpacked; empty: the copy fails
        QTest::addColumn<QStringList>("plain");      // without following links
        const QStringList real{"/real/r.lua"};
        const QStringList shared{"/linked/a.lua", "/linked/sub/b.lua"};
        // "real" is always packed. The shared folder appears under the link's name only when links
        // are followed.
        QTest::newRow("a folder elsewhere") << "outside" << real + shared << real;
        QTest::newRow("a relative link") << "relative" << real + shared << real;
        // A link to a file is packed as the file's content in both modes.
        QTest::newRow("a link to a file") << "file" << QStringList{"/f.lua", "/real/r.lua"} << QStringList{"/f.lua", "/real/r.lua"};
        QTest::newRow("a folder linked twice") << "twice" << real + shared << real;
        // The link leads into the tree itself, so even "a-again", which sorts before "real", adds
        // nothing.
        QTest::newRow("a link into the tree itself") << "inside" << real << real;
        QTest::newRow("a link to the folder packed") << "source" << real << real;
        QTest::newRow("a link to the root") << "root" << real << real;
        QTest::newRow("links round in circles") << "circle" << real << real;
        QTest::newRow("a link leading nowhere") << "dangling" << real << real;
        QTest::newRow("a link to a pipe") << "fifo" << real << real;
        QStringList fan;
        // One path per depth through l1 alone: 31 files, each folder packed once although 2^30
        // paths lead through them.
        for (int depth = 0; depth <= 30; ++depth)
            fan << "/fan" + QString("/l1").repeated(depth) + "/f.lua";
        QTest::newRow("a fan of links, each folder once") << "fan" << real + fan << real;
        QTest::newRow("an unreadable file behind a link") << "unreadable" << QStringList{} << real;
        QTest::newRow("a folder that cannot be listed") << "unlistable" << QStringList{} << real;
        // The plain value is only a placeholder, because that pass is skipped below.
        QTest::newRow("a folder deeper than the reader takes") << "deep" << QStringList{} << QStringList{"unchecked"};
    }

    void aSafetyCopyPacksWhatLinksLeadTo()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, followed);
        QFETCH(QStringList, plain);
        QTemporaryDir dir;
        const QString src = dir.path() + "/src";
        const QString outside = dir.path() + "/outside";
        QVERIFY(writeFile(src + "/real/r.lua", "real"));
        QVERIFY(writeFile(outside + "/shared/a.lua", "shared a"));
        QVERIFY(writeFile(outside + "/shared/sub/b.lua", QByteArray(3000, 'b')));
        if (setup == "outside")
            QVERIFY(link(outside + "/shared", src + "/linked"));
        if (setup == "relative")
            QVERIFY(link("../outside/shared", src + "/linked"));
        if (setup == "file")
            QVERIFY(link(outside + "/shared/a.lua", src + "/f.lua"));
        if (setup == "twice") {
            QVERIFY(link(outside + "/shared", src + "/linked"));
            QVERIFY(link(outside + "/shared", src + "/real/zz-again"));
        }
        if (setup == "inside")
            QVERIFY(link(src + "/real", src + "/a-again"));
        if (setup == "source")
            QVERIFY(link("..", src + "/real/loop"));
        if (setup == "root")
            QVERIFY(link("/", src + "/root"));
        if (setup == "circle") {
            QVERIFY(link(src + "/y", src + "/x"));
            QVERIFY(link(src + "/x", src + "/y"));
        }
        if (setup == "dangling")
            QVERIFY(link(outside + "/none", src + "/gone"));
        if (setup == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(outside + "/pipe").constData(), 0600) == 0);
            QVERIFY(link(outside + "/pipe", src + "/pipe"));
        }
        if (setup == "fan") {
            // Two links from each folder to the next: 2^30 paths, 31 folders.
            for (int i = 0; i <= 30; ++i) {
                QVERIFY(writeFile(outside + QStringLiteral("/d%1/f.lua").arg(i), QByteArray::number(i)));
                if (i > 0) {
                    QVERIFY(link(outside + QStringLiteral("/d%1").arg(i), outside + QStringLiteral("/d%1/l1").arg(i - 1)));
                    QVERIFY(link(outside + QStringLiteral("/d%1").arg(i), outside + QStringLiteral("/d%1/l2").arg(i - 1)));
                }
            }
            QVERIFY(link(outside + "/d0", src + "/fan"));
        }
        if (setup == "unreadable") {
            QVERIFY(link(outside + "/shared", src + "/linked"));
            if (!makeUnreadableFile(outside + "/shared/locked.lua"))
                QSKIP("no file here that reading refuses");
        }
        if (setup == "deep")
            QVERIFY(writeFile(src + QString("/d").repeated(archive::kMaxDepth) + "/f.lua", "deep"));
        if (setup == "unlistable") {
            if (::geteuid() == 0)
                QSKIP("the superuser lists every folder");
            QVERIFY(writeFile(src + "/real/locked/x.lua", "x"));
            QVERIFY(::chmod(QFile::encodeName(src + "/real/locked").constData(), 0) == 0);
        }
        // Restores the mode so the temporary folder can be removed. It runs for every row, even
        // where the folder was never made.
        const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(src + "/real/locked").constData(), 0700); });

        for (const bool follow : {true, false}) {
            if (!follow && setup == "deep")
                continue;   // a name the reader refuses, packed as uploads pack: not this test's matter
            QStringList expected = follow ? followed : plain;
            expected.sort();
            const QString archivePath = dir.path() + (follow ? "/followed.tbz" : "/plain.tbz");
            PackOptions options;
            options.followLinks = follow;
            QElapsedTimer timer;
            timer.start();
            const PackResult packed = packTarBz2(src, archivePath, 0, options);
            // Following every one of the fan's 2^30 paths could not finish within 20 seconds;
            // packing each folder once can.
            QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
            if (expected.isEmpty()) {
                QVERIFY(!packed.ok);
                QVERIFY2(packed.error.contains(setup == "deep" ? "name too long" : "locked"), qPrintable(packed.error));
                // A failed copy leaves neither an archive nor a hidden temporary file.
                QVERIFY(QDir(dir.path()).entryList({"*.tbz*", ".*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
                continue;
            }
            QVERIFY2(packed.ok, qPrintable(packed.error));
            QCOMPARE(packed.archivePath, archivePath);
            const QString out = dir.path() + (follow ? "/out-followed" : "/out-plain");
            const ExtractResult unpacked = extractTarBz2ToDIr(archivePath, out);
            QVERIFY2(unpacked.ok, qPrintable(unpacked.summary()));
            QCOMPARE(filesBelow(out), expected);
            // Byte for byte what the folder showed through its links.
            for (const QString& name : std::as_const(expected))
                QCOMPARE(readAll(out + name), readAll(src + name));
        }
    }

    // A safety copy never replaces a file: a name taken (by a copy of the same second, a
    // folder, a link) gives the next free one, and what stood there stays as it was.
    void aSafetyCopyKeepsWhatHasItsName()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/src/a.lua", "first"));
        PackOptions options;
        options.keepExisting = true;
        // A name with spaces and a non-ASCII character, so the free-name search is tried on more
        // than plain ASCII.
        const QString name = dir.path() + "/Zorvu备份 WTF 2024-03-05 21-07-09.tbz";
        const PackResult first = packTarBz2(dir.path() + "/src", name, 0, options);
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(first.archivePath, name);
        const QByteArray firstBytes = readAll(name);
        // A folder takes "(3)" and a link leading nowhere takes "(4)", so these names are already
        // in use.
        QVERIFY(QDir().mkpath(dir.path() + "/Zorvu备份 WTF 2024-03-05 21-07-09 (3).tbz"));
        QVERIFY(link(dir.path() + "/elsewhere", dir.path() + "/Zorvu备份 WTF 2024-03-05 21-07-09 (4).tbz"));
        QStringList taken;
        for (const QByteArray content : {"second", "third"}) {
            QVERIFY(writeFile(dir.path() + "/src/a.lua", content));
            const PackResult next = packTarBz2(dir.path() + "/src", name, 0, options);
            QVERIFY2(next.ok, qPrintable(next.error));
            taken << QFileInfo(next.archivePath).fileName();
            QVERIFY(extractTarBz2ToDIr(next.archivePath, dir.path() + "/out-" + content).ok);
            QCOMPARE(readAll(dir.path() + "/out-" + content + "/a.lua"), content);
        }
        // The second copy gets the free "(2)"; the third passes over the folder "(3)" and the link
        // "(4)" and gets "(5)".
        QCOMPARE(taken, (QStringList{"Zorvu备份 WTF 2024-03-05 21-07-09 (2).tbz", "Zorvu备份 WTF 2024-03-05 21-07-09 (5).tbz"}));
        QCOMPARE(readAll(name), firstBytes);
        QVERIFY(QFileInfo(dir.path() + "/Zorvu备份 WTF 2024-03-05 21-07-09 (3).tbz").isDir());
        // Probing the name does not follow the link, so nothing was created where it points.
        QVERIFY(!QFileInfo::exists(dir.path() + "/elsewhere"));
        // Without the option the name is replaced, as an upload's archive is.
        QVERIFY(packTarBz2(dir.path() + "/src", name, 0).ok);
        QVERIFY(readAll(name) != firstBytes);
    }

    void uploadJobTable()
    {
        GameFolder game;
        game.addon("Kept").addon("Vanished")
            .account("ON").savedVariables("ON", "X.lua", "x")
            .character("ON", "Realm", "Hero")
            .file("WTF/Account/ON/Realm/Hero/big.bin", QByteArray(50000000, 'b'))
            .file("WTF/Account/ON/Realm/Hero/small.txt", "s")
            .account("MAC", {"macros-cache.txt"})
            .account("OFF")
            .savedVariables("OFF", "Y.lua", "y")
            .texture("MyTex")
            .font("big.ttf", QByteArray(50000000, 'f'));
        UploadSources sources;
        sources.clientFolder = game.root();
        sources.tempDir = game.path("tmp");
        QDir().mkpath(sources.tempDir);
        for (const QString& name : {QStringLiteral("Kept"), QStringLiteral("Vanished")}) {
            Addons addon;
            addon.path = game.path("Interface/AddOns/" + name);
            addon.dirname = name;
            addon.version = "1.0";
            sources.addons << addon;
        }
        // The folder is removed after being listed, and buildUploadJobs leaves it out.
        QVERIFY(QDir(game.path("Interface/AddOns/Vanished")).removeRecursively());
        const auto wtf = WtfClass::scanWtf(game.root());
        QVERIFY(wtf.ok());
        sources.accounts = wtf.value.accounts;
        for (auto& account : sources.accounts)
            account.selected = account.name != "OFF";
        sources.textures = TextureClass::scanTextures(game.root()).value;
        sources.fonts = FontsClass::scanFonts(game.root()).value;

        const QList<CompressClass> jobs = buildUploadJobs(sources);
        QStringList names;
        for (const CompressClass& job : jobs) {
            // Each job is recorded as "type:archive name" for the order and content checks below.
            names << QStringLiteral("%1:%2").arg(job.type).arg(job.archiveName);
            QCOMPARE(job.archivePath, sources.tempDir + "/" + job.archiveName);
            QCOMPARE(job.md5Root, 1);
        }
        // The add-on job comes first, the texture job second to last and the font job last.
        QVERIFY2(names.first() == "1:addons_Kept.tbz", qPrintable(names.join(' ')));
        QVERIFY(names.contains("2:wtf_ON_SavedVariables.tbz"));
        QVERIFY(names.contains("3:wtf_ON_Realm_Hero.tbz"));
        QVERIFY(names.contains("6:wtf_MAC_macros_cache.tbz"));
        // MAC has only macros-cache.txt, so it gets no SavedVariables job.
        QVERIFY(!names.contains("2:wtf_MAC_SavedVariables.tbz"));
        QVERIFY(!names.join(' ').contains("OFF"));
        QVERIFY(!names.join(' ').contains("Vanished"));
        QCOMPARE(names.at(names.size() - 2), QStringLiteral("4:textures_MyTex.tbz"));
        QCOMPARE(names.last(), QStringLiteral("5:fonts_big.ttf.tbz"));
        QCOMPARE(jobs.at(names.size() - 2).name, QStringLiteral("MyTex"));
        QVERIFY(!jobs.first().md5.isEmpty());
        QVERIFY(!jobs.last().md5.isEmpty());

        IntNotifier progress;
        std::optional<QList<PackResult>> results;
        compressFolderToTarBz2(jobs, &progress, nullptr, [&](const QList<PackResult>& r) { results = r; });
        QTRY_VERIFY_WITH_TIMEOUT(results.has_value(), 60000);
        for (const PackResult& r : *results)
            QVERIFY2(r.ok, qPrintable(r.error));
        const ExtractResult hero = extractTarBz2ToDIr(sources.tempDir + "/wtf_ON_Realm_Hero.tbz", game.path("hero"));
        QVERIFY(hero.ok);
        // The character archive leaves out the 50 MB file, while the font job below packs one of
        // the same size whole.
        QVERIFY(!QFileInfo::exists(game.path("hero/big.bin")));
        QVERIFY(QFileInfo::exists(game.path("hero/small.txt")));
        const ExtractResult font = extractTarBz2ToDIr(sources.tempDir + "/fonts_big.ttf.tbz", game.path("font"));
        QVERIFY(font.ok);
        QCOMPARE(QFileInfo(game.path("font/big.ttf")).size(), 50000000);
    }
};

// Runs the tests under a non-GUI application whose event loop lets the QTRY waits receive the job
// callbacks.
QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
