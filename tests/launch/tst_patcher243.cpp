/*
 * Checks Client243Plus and Client335Plus, selected by the Patcher value and called through
 * patch(), against executable images the test builds itself. The class's list of camera-patch runs
 * is compared with kDriftFix. Expected copies are built from an all-zero image by writing those
 * runs, plus three bytes at kFovOffset for solution 2, and must match the copy byte for byte. The
 * cases cover which switch settings produce a copy, removal of an earlier copy when all switches
 * are off, and the least executable size each patch needs. A too-short executable must fail and
 * leave the earlier copy untouched.
 */
#include "launch_fixture.h"

#include "launch/client_243_plus.h"
#include "patch_kind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// The mouse drift fix as the client's makers list it, typed in again here so that a slip in
// the program's own table shows.
struct Run {
    // Offset in the executable where the run's bytes are written.
    qint64 offset;
    // Hex pairs separated by spaces; QByteArray::fromHex skips the spaces.
    const char* hex;
};
// Kept in the same order as the class's list, since programTableIsTheListedOne compares them index
// by index.
const Run kDriftFix[] = {
        {0x00011E, "23"},
        {0x347A65, "83 F9 32 66 E9 35 02"},
        {0x347AF3, "83 F8 32 7D 03 83 C0 01 66 E9 66 FF"},
        {0x347C92, "05 8C F6 E1 00 8B 0D 88 F6 E1 00 E9 7F D2 0E 00 3B 0D 8C 93 D6 00 7E 03 83 E9 01 3B 05 90 93 D6 00 7E 03 83 E8 01 83 E9 32 83 E8 32 89 05 8C F6 E1 00 89 0D 88"},
        {0x347CCA, "5D E9 70 F8 FF FF 00 5D C3"},
        {0x347CD4, "E1 00 50 51 FF 15 C0 A4 88 00 5D C3"},
        {0x34848C, "8D 45 F8 50 57 FF 15 30 A5 88 00 A1 FC F7 E1 00 83 E8"},
        {0x34849F, "74 3C"},
        {0x3484A2, "45 F8"},
        {0x3484A5, "15 88"},
        {0x3484AA, "39 D0 8B 4D FC 8B 1D 8C F6 E1 00 75 08 39 D9 0F 84 4F 02"},
        {0x3484BE, "00 6A 00 29 D9 51 29 D0 50 6A 00 6A 0C E8 00 E8 FF FF 83 C4 14 E8 B8 F7 FF"},
        {0x3484D8, "E9 31 02 00"},
        {0x434F21, "83 F8 32 7D 03 83 C0 01 83 F9 32 7D 03 83 C1 01 83 C0 32 83 C1 32 E9 66 2D F1 FF 66 2D F1 FF"},
};
// Solution 2 writes three bytes starting here.
constexpr qint64 kFovOffset = 0x4B4004;
// The last run starts at 0x434F21 and holds 31 bytes, so it ends exactly at 0x434F40; a file one
// byte shorter must fail.
constexpr qint64 kSolution1Size = 0x434F40;
// 0x4B4004 plus the three solution-2 bytes gives 0x4B4007.
constexpr qint64 kSolution2Size = 0x4B4007;
// Least size accepted for the large-address patch, according to the shortExecutable rows.
constexpr qint64 kLaaSize = 296;

// Takes the image by value and returns the patched image. Each replace keeps the length unchanged
// because the image is longer than every run's end.
QByteArray withDriftFix(QByteArray bytes, bool solution2)
{
    for (const Run& run : kDriftFix) {
        const QByteArray values = QByteArray::fromHex(run.hex);
        bytes.replace(run.offset, values.size(), values);
    }
    if (solution2)
        bytes.replace(kFovOffset, 3, QByteArray::fromHex("66666F"));
    return bytes;
}

// Offsets where `b` differs from `a`, with the new byte; a size difference shows at -1.
QMap<qint64, int> changedBytes(const QByteArray& a, const QByteArray& b)
{
    // No real offset is negative, so the -1 entry that records a size mismatch cannot collide with
    // a byte difference.
    QMap<qint64, int> out;
    if (a.size() != b.size())
        out.insert(-1, int(b.size()));
    for (qint64 i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            out.insert(i, uchar(b[i]));
    }
    return out;
}

enum class Patcher { P243, P335 };

// The P335 patcher takes only the large-address switch; the two camera switches are ignored for
// it.
PatchResult patch(Patcher patcher, const QString& exe, qint64 cameraPatch, qint64 cameraPatchFov, qint64 laa)
{
    if (patcher == Patcher::P243)
        return Client243Plus::createPlusClient(exe, cameraPatch, cameraPatchFov, laa).result();
    return Client335Plus::createPlusClient(exe, laa).result();
}

} // namespace

// Registered so that Patcher can be a QTest data column.
Q_DECLARE_METATYPE(Patcher)

class TestPatcher243 : public QObject {
    Q_OBJECT

private slots:
    void programTableIsTheListedOne();
    void patchesACopy_data();
    void patchesACopy();
    void allOffDeletesAnOldCopy_data();
    void allOffDeletesAnOldCopy();
    void shortExecutable_data();
    void shortExecutable();
};

void TestPatcher243::programTableIsTheListedOne()
{
    const QList<Client243Plus::Run>& runs = Client243Plus::cameraPatchRuns();
    // std::size yields size_t, so it is cast to match the qsizetype that QCOMPARE compares it
    // with.
    QCOMPARE(runs.size(), qsizetype(std::size(kDriftFix)));
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        QCOMPARE(runs[i].offset, kDriftFix[i].offset);
        QCOMPARE(runs[i].bytes, QByteArray::fromHex(kDriftFix[i].hex));
        bytes += runs[i].bytes.size();
    }
    // The total pins the table, so an edit made to both tables at once still shows here.
    QCOMPARE(bytes, 197);
}

void TestPatcher243::patchesACopy_data()
{
    QTest::addColumn<Patcher>("patcher");
    QTest::addColumn<qint64>("cameraPatch");
    QTest::addColumn<qint64>("cameraPatchFov");
    QTest::addColumn<qint64>("laa");
    QTest::addColumn<char>("byte294");
    QTest::addColumn<QByteArray>("expected"); // "" = no copy

    // An all-zero image, with 16 bytes beyond the furthest patch, so every option fits.
    const QByteArray zero(kSolution2Size + 16, '\0');
    QByteArray laaSet = zero;
    // The flag value 0x20 lands in a zero byte, so it becomes exactly 0x20.
    laaSet[kLargeAddressByte] = 0x20;
    QByteArray all = withDriftFix(zero, true);
    all[kLargeAddressByte] = 0x20;

    const auto p243 = Patcher::P243;
    const auto p335 = Patcher::P335;
    QTest::newRow("2.4.3 solution 1: the runs and nothing else")
        << p243 << qint64(1) << qint64(0) << qint64(0) << char(0) << withDriftFix(zero, false);
    QTest::newRow("2.4.3 solution 2: the runs and three bytes")
        << p243 << qint64(0) << qint64(1) << qint64(0) << char(0) << withDriftFix(zero, true);
    // Solution 2 already includes every run, so adding solution 1 changes nothing.
    QTest::newRow("2.4.3 both solutions: as solution 2 alone")
        << p243 << qint64(1) << qint64(1) << qint64(0) << char(0) << withDriftFix(zero, true);
    QTest::newRow("2.4.3 large address alone: byte 294 only")
        << p243 << qint64(0) << qint64(0) << qint64(1) << char(0) << laaSet;
    // The flag is already present, so the copy equals the original.
    QTest::newRow("2.4.3 large address already set: an equal copy")
        << p243 << qint64(0) << qint64(0) << qint64(1) << char(0x20) << laaSet;
    QTest::newRow("2.4.3 everything") << p243 << qint64(1) << qint64(1) << qint64(1) << char(0) << all;
    QTest::newRow("2.4.3 values other than 1 are off")
        << p243 << qint64(2) << qint64(-1) << qint64(3) << char(0) << QByteArray();
    // The camera switches are on, yet only the flag byte changes, because patch() does not pass
    // them to this patcher.
    QTest::newRow("3.3.5 large address: byte 294 only")
        << p335 << qint64(1) << qint64(1) << qint64(1) << char(0) << laaSet;
    QTest::newRow("3.3.5 large address off: no copy, whatever else")
        << p335 << qint64(1) << qint64(1) << qint64(0) << char(0) << QByteArray();
}

void TestPatcher243::patchesACopy()
{
    QFETCH(Patcher, patcher);
    QFETCH(qint64, cameraPatch);
    QFETCH(qint64, cameraPatchFov);
    QFETCH(qint64, laa);
    QFETCH(char, byte294);
    QFETCH(QByteArray, expected);

    QTemporaryDir root;
    const QString exe = root.filePath("client/Wow.exe");
    QByteArray original(kSolution2Size + 16, '\0');
    // Seeds the flag byte, so a row can start with the flag already set.
    original[kLargeAddressByte] = byte294;
    QVERIFY(writeFile(exe, original));
    const QString copy = root.filePath("client/WowClassic.exe");

    const PatchResult result = patch(patcher, exe, cameraPatch, cameraPatchFov, laa);
    QCOMPARE(readFile(exe), original);
    if (expected.isEmpty()) {
        QCOMPARE(result.kind, PatchResult::UseConfigured);
        QCOMPARE(result.launchPath, exe);
        QVERIFY(!QFileInfo::exists(copy));
        return;
    }
    QCOMPARE(result.kind, PatchResult::UseCopy);
    QCOMPARE(result.launchPath, copy);
    // An empty map means the copy has the same size and every byte expected.
    QCOMPARE(changedBytes(expected, readFile(copy)), (QMap<qint64, int>{}));
}

void TestPatcher243::allOffDeletesAnOldCopy_data()
{
    QTest::addColumn<Patcher>("patcher");
    QTest::newRow("2.4.3") << Patcher::P243;
    QTest::newRow("3.3.5") << Patcher::P335;
}

void TestPatcher243::allOffDeletesAnOldCopy()
{
    QFETCH(Patcher, patcher);
    QTemporaryDir root;
    const QString exe = root.filePath("Wow.exe");
    const QString copy = root.filePath("WowClassic.exe");
    // Nothing is patched with all switches off, so the zero content is never looked at.
    QVERIFY(writeFile(exe, QByteArray(1024, '\0')));
    QVERIFY(writeFile(copy, "copy of an earlier launch"));

    const PatchResult result = patch(patcher, exe, 0, 0, 0);
    QCOMPARE(result.kind, PatchResult::UseConfigured);
    QCOMPARE(result.launchPath, exe);
    QVERIFY(!QFileInfo::exists(copy));
}

void TestPatcher243::shortExecutable_data()
{
    QTest::addColumn<Patcher>("patcher");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("cameraPatch");
    QTest::addColumn<qint64>("cameraPatchFov");
    QTest::addColumn<qint64>("laa");
    QTest::addColumn<PatchResult::Kind>("kind");

    const auto p243 = Patcher::P243;
    const auto failed = PatchResult::Failed;
    const auto copy = PatchResult::UseCopy;
    const qint64 on = 1;
    const qint64 off = 0;
    QTest::newRow("solution 1, one byte short") << p243 << kSolution1Size - 1 << on << off << off << failed;
    QTest::newRow("solution 1, just long enough") << p243 << kSolution1Size << on << off << off << copy;
    QTest::newRow("solution 2, one byte short") << p243 << kSolution2Size - 1 << off << on << off << failed;
    QTest::newRow("solution 2, just long enough") << p243 << kSolution2Size << off << on << off << copy;
    // This size is enough for solution 1 alone, but asking for both solutions still fails as a
    // whole.
    QTest::newRow("both solutions, long enough for 1 only") << p243 << kSolution2Size - 1 << on << on << off << failed;
    QTest::newRow("2.4.3 large address, one byte short") << p243 << kLaaSize - 1 << off << off << on << failed;
    QTest::newRow("2.4.3 large address, just long enough") << p243 << kLaaSize << off << off << on << copy;
    QTest::newRow("3.3.5 large address, one byte short") << Patcher::P335 << kLaaSize - 1 << off << off << on << failed;
    QTest::newRow("3.3.5 large address, just long enough") << Patcher::P335 << kLaaSize << off << off << on << copy;
}

void TestPatcher243::shortExecutable()
{
    QFETCH(Patcher, patcher);
    QFETCH(qint64, size);
    QFETCH(qint64, cameraPatch);
    QFETCH(qint64, cameraPatchFov);
    QFETCH(qint64, laa);
    QFETCH(PatchResult::Kind, kind);

    QTemporaryDir root;
    const QString exe = root.filePath("Wow.exe");
    const QString copy = root.filePath("WowClassic.exe");
    const QByteArray original(size, '\0');
    QVERIFY(writeFile(exe, original));
    // A copy of an earlier launch is no excuse to go on: its bytes belong to other options.
    QVERIFY(writeFile(copy, "earlier copy"));

    const PatchResult result = patch(patcher, exe, cameraPatch, cameraPatchFov, laa);
    QCOMPARE(result.kind, kind);
    // The executable is left as it was even when patching fails.
    QCOMPARE(readFile(exe), original);
    if (kind == PatchResult::Failed) {
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(readFile(copy), QByteArray("earlier copy"));
    } else {
        QCOMPARE(readFile(copy).size(), size);
    }
}

QTEST_GUILESS_MAIN(TestPatcher243)
#include "tst_patcher243.moc"
