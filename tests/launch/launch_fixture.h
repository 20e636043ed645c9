#pragma once

// What the launch tests share: a temporary program folder that is the working folder while
// a test function runs, fake_tool copies standing for the client and the tool programs, the
// busy callbacks of a launch, and small readers of what a launch left behind.

#include "core/settings/store_keys.h"
#include "launch/velmo_proxy.h"
#include "support/fake_tool_helper.h"
#include "support/process_state.h"
#include "ui/file_pickers.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QSignalSpy;
class QWidget;

// Declares the test slot `test` and its `_data` slot, which adds nothing but the columns and
// rows `addRows()` gives: for the tests run once per client without a column of their own.
#define LAUNCH_ROWS_TEST(test, addRows) \
    void test##_data() { addRows(); }   \
    void test();

namespace zorvu::test {

// The realm address the launch tests store.
inline const QString kRealm = QStringLiteral("logon.example.test:3725");

// Writes `bytes` to `path`, making its folder first.
bool writeFile(const QString& path, const QByteArray& bytes);
// The whole file; "<missing>" when it cannot be read, so an absent file never passes for
// an empty one.
QByteArray readFile(const QString& path);
// The first argument of every signal the spy caught: the texts of the notices.
QStringList texts(const QSignalSpy& spy);

void removeSettings(const QList<StoreKeys>& keys);
// The setting stored under `name`; a name no setting has ends the test program.
StoreKeys storeKeyNamed(const QString& name);
// Stores whole numbers by setting name, so test rows can list them.
void applyStoreSettings(const QVariantMap& settings);

// The titles of every info bar below `page`.
QStringList infoBarTitles(QWidget* page);
// A service reply that succeeded with `content`.
QJsonObject serviceEnvelope(const QJsonValue& content);

// The byte of the large-address flag in the 2.4.3 and 3.3.5 executables.
constexpr qint64 kLargeAddressByte = 294;
// Large enough for every 2.4.3 patch.
constexpr qint64 kPatchable243Size = 0x4B4007 + 4096;

// The settings of a 1.14.2 launch: `keys` removed, then a free range of four ports for the
// login proxy, the test realm and `clientExe` stored, and the proxy console emptied. The
// port, or 0 when no range was free.
int setUpVelmo114(const QList<StoreKeys>& keys, const QString& clientExe);

// What the busy callbacks of a launch saw, in order.
struct BusyLog {
    QStringList events;
    std::function<void()> onBusyOff; // runs inside busy-off, when set

    std::function<void()> on();
    std::function<void()> off();
};

// The result of `future` once it is done, pumping the event loop meanwhile; nullopt on
// time-out. The first start of a process scans every process's ports and files, which on a
// busy machine takes its time: the bounds of these waits allow for it.
template <typename T>
std::optional<T> await(QFuture<T> future, int timeoutMs = 30000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        return std::nullopt;
    return future.result();
}

// Waits for busy-off, then a moment longer: a second busy-off would come then.
bool waitForBusyOff(const BusyLog& busy, int timeoutMs = 30000);

// A start button of a client: it gets the busy callbacks.
using LaunchButton = void (*)(std::function<void()> busyOn, std::function<void()> busyOff);
// Presses `button` and waits for busy-off; true when busy went on and then off, once each.
// What the callbacks saw is printed when not.
bool launchedOnce(LaunchButton button, BusyLog& busy, int timeoutMs = 30000);
// Presses `button` for a launch that must be refused: waits for the notice and for busy to
// have seen as many callbacks as `events`, and a moment for a second of either; then checks
// that busy saw `events` and one error notice came, beginning with `notice`.
void checkRefusedLaunch(LaunchButton button, BusyLog& busy, const QStringList& events, const QString& notice);

// Answers the pickers without a dialog and counts the requests.
struct FakePickers : FilePickers {
    QStringList answers; // the next picks, in order ("" = cancelled)
    QString answer;      // every file pick once `answers` has run out
    int fileCalls = 0;
    int folderCalls = 0;
    FileTypeGroup lastGroup;

    void openFile(QWidget*, const FileTypeGroup& group, PickHandler done) override;
    // Folder picks come from `answers` alone; none left is a cancel.
    void openFolder(QWidget*, const QString&, PickHandler done) override;
    void reset();
};

// A game-client executable of fake_tool in `folder`, padded to `minSize` bytes (by default
// so that the executable patches of the 1.12.1 clients lie inside it); empty on failure.
QString installPatchableClient(const QString& folder, const QString& name, int exitAfterMs = 0, qint64 minSize = 0);

// Once the n-th recorded start of `exe` (1-based) has been seen and `port` listens, that
// start's pid; 0 on time-out.
qint64 waitForListeningCall(const QString& exe, int n, int port);

// The temporary root of one test function. Its "program" folder is the working folder
// until tearDown(), which also ends every process the test started.
class LaunchFixture {
public:
    // Makes root/program and `programFolders` below it, and enters it.
    bool setUp(const QStringList& programFolders = {});
    void tearDown();

    // A path below the root, beside the program folder.
    QString path(const QString& relative) const;
    QString program() const { return path(QStringLiteral("program")); }

    // Ended at tear-down.
    void endAtTearDown(qint64 pid);
    // Every start this copy of fake_tool records is ended at tear-down.
    void endStartsAtTearDown(const QString& exe);

    // The patch launcher of the 1.12.1 clients, in tools/plus_112.
    QString installPatchLauncher(const QList<FakeToolChunk>& output = {}, int exitAfterMs = 0);
    // The login proxy in tools/velmo-proxy: listens on the port its "-BNetPort=" argument
    // names and the three after it, until it is ended.
    QString installVelmoProxy(const QList<FakeToolChunk>& output = {},
                              const QString& name = QStringLiteral("VelmoProxy.exe"));
    // A "VelmoProxy.exe" in `folder` started on its own, listening on `port`; it counts as
    // ours only inside the program's tools folder. Its pid once it listens, else 0.
    qint64 startListener(const QString& folder, int port);

private:
    QString m_startDir;
    std::unique_ptr<QTemporaryDir> m_root;
    QList<qint64> m_started;
    QStringList m_tools;
};

} // namespace zorvu::test

// Table columns of the launch tests; declared once for every file of the folder.
Q_DECLARE_METATYPE(zorvu::StoreKeys)
Q_DECLARE_METATYPE(zorvu::VelmoFamily)
