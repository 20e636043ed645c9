/*
 * Exercises Client112Plus, which may write a patched copy next to a configured executable and
 * reports in a PatchResult whether to launch that copy, launch the executable itself, or fail.
 * Each case builds a fake executable in a QTemporaryDir and calls createPlusClient or
 * patchExecutable with the two switches. It then checks the result kind, the launch path, that the
 * original is untouched, and the exact bytes of the copy. A switch counts as on only when it
 * equals 1, and with both off an earlier copy must not be launched. Further cases cover short
 * files, an executable already named like the copy, a directory or link where the copy goes,
 * relative paths, and how copyPath names the copy.
 */
#include "launch/client_112_plus.h"
#include "support/deletion_lock.h"
#include "patch_kind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu;

namespace {

// Offsets come from the class itself, so these tables follow it; the tests check only which bytes
// change there and to what.
constexpr qint64 kFov = Client112Plus::kFovOffset;
constexpr qint64 kLaa112 = Client112Plus::kLargeAddressOffset;

// Bytes that differ from one offset to the next, so a patch written one byte off shows.
QByteArray executableBytes(qint64 size, char byte294 = 0x0F)
{
    // Uninitialized is enough because the loop below sets every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // Neighbouring bytes always differ by 7 modulo 256 (i = 0, 1, 2 give 3, 10, 17), so no two
    // adjacent offsets hold the same value.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    // Files too short to hold both bytes keep the plain pattern; shortExecutable relies on this
    // for its kLaa112 + 1 row.
    if (size > kLaa112 + 1) {
        // The default 0x0F has the 0x20 bit clear, so turning the flag on must change this byte.
        bytes[kLaa112] = byte294;
        // No table expects the byte after the flag to change, so any write there fails the
        // comparison.
        bytes[kLaa112 + 1] = char(0xAB);
    }
    return bytes;
}

// Returns false if any step fails; a short write also counts as failure. The default permissions
// leave the file non-executable, which suits stale copies.
bool writeBinary(const QString& path, const QByteArray& bytes,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Permissions are set last, after the bytes are written, and the result of every step is part
    // of the returned value.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.setPermissions(permissions);
}

QByteArray readBinary(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, which then fails any comparison against
    // non-empty expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using ByteChanges = QMap<qint64, int>;

// Offsets where `b` differs from `a` (same length), with the new byte.
ByteChanges differences(const QByteArray& a, const QByteArray& b)
{
    // Keyed by offset, so the comparison with a table ignores insertion order.
    ByteChanges out;
    // Only the common length is compared; callers check sizes separately.
    for (qint64 i = 0; i < std::min(a.size(), b.size()); ++i) {
        // The uchar conversion keeps values in 0 to 255, so 0xF6 in a table matches a byte that
        // char would make negative.
        if (a[i] != b[i])
            out.insert(i, uchar(b[i]));
    }
    return out;
}

// patchesACopy requires the copy to carry at least these bits, masking away any extra ones.
const auto kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup;

} // namespace

// Each slot named with _data supplies rows to the slot of the same name without it.
class TestPatcher112 : public QObject {
    Q_OBJECT

private slots:
    void patchesACopy_data();
    void patchesACopy();
    void earlierCopyFollowsTheSwitches();
    void executableNamedLikeTheCopyIsLeftAlone_data();
    void executableNamedLikeTheCopyIsLeftAlone();
    void shortExecutable_data();
    void shortExecutable();
    void unwritableCopyIsNotUsed();
    void undeletableCopyIsNotUsedWithThePatchesOff();
    void copyThatIsALinkIsReplaced();
    void relativePathIsRefused();
    void copyPathKeepsTheSeparator_data();
    void copyPathKeepsTheSeparator();
};

void TestPatcher112::patchesACopy_data()
{
    QTest::addColumn<qint64>("fov");
    QTest::addColumn<qint64>("largeAddress");
    QTest::addColumn<char>("byte294");
    QTest::addColumn<PatchResult::Kind>("kind");
    QTest::addColumn<ByteChanges>("changed");

    // These four bytes at kFov are the whole field-of-view patch; no other byte may change for
    // that switch alone.
    const ByteChanges fovBytes{{kFov, 0x66}, {kFov + 1, 0x66}, {kFov + 2, 0xF6}, {kFov + 3, 0x3F}};
    ByteChanges both = fovBytes;
    // Only byte kLaa112 changes: 0x0F becomes 0x2F, which is the 0x20 bit ORed in.
    both.insert(kLaa112, 0x2F);

    QTest::newRow("field of view") << qint64(1) << qint64(0) << char(0x0F) << PatchResult::UseCopy << fovBytes;
    QTest::newRow("large address") << qint64(0) << qint64(1) << char(0x0F) << PatchResult::UseCopy
                                   << ByteChanges{{kLaa112, 0x2F}};
    QTest::newRow("both") << qint64(1) << qint64(1) << char(0x0F) << PatchResult::UseCopy << both;
    // The flag is ORed in: an executable that has it already gets an identical copy.
    QTest::newRow("large address already set") << qint64(0) << qint64(1) << char(0x2F) << PatchResult::UseCopy
                                               << ByteChanges{};
    // Both 2 and -1 count as off, so no copy is made and the configured path is launched.
    QTest::newRow("switches other than 1 are off") << qint64(2) << qint64(-1) << char(0x0F)
                                                   << PatchResult::UseConfigured << ByteChanges{};
}

void TestPatcher112::patchesACopy()
{
    QFETCH(qint64, fov);
    QFETCH(qint64, largeAddress);
    QFETCH(char, byte294);
    QFETCH(PatchResult::Kind, kind);
    QFETCH(ByteChanges, changed);

    QTemporaryDir root;
    const QString exe = root.filePath("client/Wow.exe");
    // Sized so that the field-of-view bytes fit with room after them.
    const QByteArray original = executableBytes(kFov + 64, byte294);
    QVERIFY(writeBinary(exe, original, kExecutable));
    const QString copy = root.filePath("client/WowClassic.exe");

    const PatchResult result = Client112Plus::createPlusClient(exe, fov, largeAddress).result();
    QCOMPARE(result.kind, kind);
    // The configured executable stays byte-for-byte the same in every row.
    QCOMPARE(readBinary(exe), original);
    if (kind == PatchResult::UseConfigured) {
        QCOMPARE(result.launchPath, exe);
        QVERIFY(!QFileInfo::exists(copy));
        return;
    }
    QCOMPARE(result.launchPath, copy);
    const QByteArray patched = readBinary(copy);
    // differences ignores a length mismatch, so the size is compared first.
    QCOMPARE(patched.size(), original.size());
    QCOMPARE(differences(original, patched), changed);
    // It is started like the original.
    QCOMPARE(QFileInfo(copy).permissions() & kExecutable, kExecutable);
    // Nothing but the copy appears (no temporary file left behind).
    QCOMPARE(QDir(root.filePath("client")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"Wow.exe", "WowClassic.exe"}));
}

void TestPatcher112::earlierCopyFollowsTheSwitches()
{
    QTemporaryDir root;
    const QString exe = root.filePath("Wow.exe");
    const QString copy = root.filePath("WowClassic.exe");
    QVERIFY(writeBinary(exe, executableBytes(kFov + 8), kExecutable));

    // The stale copy is not executable and has other content, so the size check below proves it
    // was rewritten from the executable.
    QVERIFY(writeBinary(copy, "stale copy"));
    PatchResult result = Client112Plus::patchExecutable(exe, 0, 1);
    QCOMPARE(result.kind, PatchResult::UseCopy);
    QCOMPARE(readBinary(copy).size(), kFov + 8);

    // Both switches off: the copy of the last launch must not be started again.
    result = Client112Plus::patchExecutable(exe, 0, 0);
    // The copy is removed, so it cannot be picked up by mistake at the next launch.
    QCOMPARE(result.kind, PatchResult::UseConfigured);
    QCOMPARE(result.launchPath, exe);
    QVERIFY(!QFileInfo::exists(copy));
}

void TestPatcher112::executableNamedLikeTheCopyIsLeftAlone_data()
{
    QTest::addColumn<QString>("name");
    // All three spellings collide with the copy name, so the check that guards against overwriting
    // the executable ignores case.
    QTest::newRow("same spelling") << "WowClassic.exe";
    QTest::newRow("capitals") << "WOWCLASSIC.EXE";
    QTest::newRow("lower case") << "wowclassic.exe";
}

void TestPatcher112::executableNamedLikeTheCopyIsLeftAlone()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    const QString exe = root.filePath(name);
    const QByteArray original = executableBytes(kFov + 8);
    QVERIFY(writeBinary(exe, original, kExecutable));

    const PatchResult result = Client112Plus::patchExecutable(exe, 1, 1);
    QCOMPARE(result.kind, PatchResult::UseConfigured);
    QCOMPARE(result.launchPath, exe);
    QCOMPARE(readBinary(exe), original);
    // Nothing else appears beside the executable, not even a temporary file.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestPatcher112::shortExecutable_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("fov");
    QTest::addColumn<qint64>("largeAddress");
    QTest::addColumn<PatchResult::Kind>("kind");

    // The four bytes at kFov through kFov + 3 need a size of kFov + 4, so kFov + 3 is one byte
    // short.
    QTest::newRow("one byte short of the field of view") << kFov + 3 << qint64(1) << qint64(0) << PatchResult::Failed;
    QTest::newRow("exactly long enough for the field of view") << kFov + 4 << qint64(1) << qint64(0)
                                                               << PatchResult::UseCopy;
    // 1000 bytes hold the flag, and the "short, both" row shows they do not hold the field-of-view
    // bytes.
    QTest::newRow("short, large address only") << qint64(1000) << qint64(0) << qint64(1) << PatchResult::UseCopy;
    // The flag is read and written as a two-byte word, which needs size kLaa112 + 2.
    QTest::newRow("one byte short of the large-address word") << kLaa112 + 1 << qint64(0) << qint64(1)
                                                              << PatchResult::Failed;
    // When one patch does not fit, the whole request fails; no copy is made with only the patch
    // that fits.
    QTest::newRow("short, both") << qint64(1000) << qint64(1) << qint64(1) << PatchResult::Failed;
}

void TestPatcher112::shortExecutable()
{
    QFETCH(qint64, size);
    QFETCH(qint64, fov);
    QFETCH(qint64, largeAddress);
    QFETCH(PatchResult::Kind, kind);

    QTemporaryDir root;
    const QString exe = root.filePath("Wow.exe");
    const QString copy = root.filePath("WowClassic.exe");
    QVERIFY(writeBinary(exe, executableBytes(size), kExecutable));
    // A copy of an earlier launch is no excuse to go on: its bytes belong to another executable.
    QVERIFY(writeBinary(copy, "earlier copy"));

    const PatchResult result = Client112Plus::patchExecutable(exe, fov, largeAddress);
    QCOMPARE(result.kind, kind);
    // A failure must carry an error text and leave the earlier copy's bytes as they were.
    if (kind == PatchResult::Failed) {
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(readBinary(copy), QByteArray("earlier copy"));
    } else {
        QCOMPARE(readBinary(copy).size(), size);
    }
}

void TestPatcher112::unwritableCopyIsNotUsed()
{
    QTemporaryDir root;
    const QString exe = root.filePath("Wow.exe");
    QVERIFY(writeBinary(exe, executableBytes(kFov + 8), kExecutable));
    // Something that is not a file stands where the copy goes: there is no usable copy.
    QVERIFY(QDir().mkpath(root.filePath("WowClassic.exe/inner")));

    // The field-of-view switch is on, yet the outcome is UseConfigured rather than Failed.
    PatchResult result = Client112Plus::patchExecutable(exe, 1, 0);
    QCOMPARE(result.kind, PatchResult::UseConfigured);
    QCOMPARE(result.launchPath, exe);
    result = Client112Plus::patchExecutable(exe, 0, 0);
    QCOMPARE(result.kind, PatchResult::UseConfigured);
    // Neither call removed the directory.
    QVERIFY(QFileInfo(root.filePath("WowClassic.exe")).isDir());
}

void TestPatcher112::undeletableCopyIsNotUsedWithThePatchesOff()
{
    QTemporaryDir root;
    const QString exe = root.filePath("Wow.exe");
    const QString copy = root.filePath("WowClassic.exe");
    QVERIFY(writeBinary(exe, executableBytes(kFov + 8), kExecutable));
    QVERIFY(writeBinary(copy, "copy with the patches of the last launch", kExecutable));
    // The lock lasts until the end of the test's scope.
    zorvu::test::DeletionLock lock(copy);
    if (!lock.locked())
        QSKIP("no way to make a file undeletable on this file system");

    // The player switched the patches off: the old copy must not start, deleted or not.
    const PatchResult result = Client112Plus::patchExecutable(exe, 0, 0);
    QCOMPARE(result.kind, PatchResult::UseConfigured);
    QCOMPARE(result.launchPath, exe);
    QVERIFY(QFileInfo::exists(copy)); // the lock held: this was the case under test
}

void TestPatcher112::copyThatIsALinkIsReplaced()
{
    QTemporaryDir root;
    const QString exe = root.filePath("client/Wow.exe");
    const QString copy = root.filePath("client/WowClassic.exe");
    const QString outside = root.filePath("elsewhere/program.exe");
    const QByteArray original = executableBytes(kFov + 8);
    QVERIFY(writeBinary(exe, original, kExecutable));
    QVERIFY(writeBinary(outside, "a program of someone else's", kExecutable));
    QVERIFY(QFile::link(outside, copy));

    const PatchResult result = Client112Plus::patchExecutable(exe, 1, 0);
    QCOMPARE(result.kind, PatchResult::UseCopy);
    // The link is replaced rather than written through, so its target is left unchanged.
    QCOMPARE(readBinary(outside), QByteArray("a program of someone else's"));
    QVERIFY(!QFileInfo(copy).isSymLink());
    const QByteArray patched = readBinary(copy);
    QCOMPARE(patched.size(), original.size());
    QCOMPARE(patched.mid(kFov, 4), QByteArray("\x66\x66\xF6\x3F", 4));
}

void TestPatcher112::relativePathIsRefused()
{
    QTemporaryDir root;
    QVERIFY(writeBinary(root.filePath("Wow.exe"), executableBytes(kFov + 8), kExecutable));
    const QString oldCwd = QDir::currentPath();
    // The working directory is restored before any check, because a failing QCOMPARE returns at
    // once and would leave it changed for later tests.
    QVERIFY(QDir::setCurrent(root.path()));
    const PatchResult result = Client112Plus::patchExecutable(QStringLiteral("Wow.exe"), 1, 0);
    QDir::setCurrent(oldCwd);
    QCOMPARE(result.kind, PatchResult::Failed);
    // A relative path fails before any copy is written.
    QVERIFY(!QFileInfo::exists(root.filePath("WowClassic.exe")));
}

void TestPatcher112::copyPathKeepsTheSeparator_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("copy");
    // Only the last path component is replaced, whatever its case, and the text before it stays as
    // given.
    QTest::newRow("slashes") << "/games/wow/WOW.EXE" << "/games/wow/WowClassic.exe";
    QTest::newRow("backslashes") << "C:\\Games\\WoW\\wow.exe" << "C:\\Games\\WoW\\WowClassic.exe";
    // The last separator of either kind decides where the name starts, so the mixed path keeps its
    // final backslash.
    QTest::newRow("mixed, backslash last") << "D:/Games/WoW\\Wow.exe" << "D:/Games/WoW\\WowClassic.exe";
}

void TestPatcher112::copyPathKeepsTheSeparator()
{
    QFETCH(QString, configured);
    QFETCH(QString, copy);
    QCOMPARE(Client112Plus::copyPath(configured), copy);
}

QTEST_GUILESS_MAIN(TestPatcher112)
#include "tst_patcher112.moc"
