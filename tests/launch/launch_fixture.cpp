/*
 * Implements the helpers the launch tests share: file and setting helpers, the busy-callback log
 * and its waits, fake file pickers, installers of fake_tool copies, and LaunchFixture.
 * LaunchFixture::setUp makes a temporary root with a "program" folder and enters it. The
 * installers place fake_tool copies below that root. tearDown reads every start those registered
 * copies recorded, kills those pids and any registered directly, returns to the starting folder
 * and deletes the root. A launch is driven by handing a LaunchButton the callbacks from
 * BusyLog::on and off and then waiting on BusyLog::events; checkRefusedLaunch also counts the
 * error notices raised in the meantime.
 */
#include "launch_fixture.h"

#include "core/console/proxy_console.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/client_112_plus.h"
#include "platform/ports.h"
#include "support/free_port.h"
#include "ui/info_bar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace zorvu::test {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The parent folder is made first so nested paths work; its result is not checked, because a
    // failure shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // True only when every byte was written; a short write counts as failure just as a failed open
    // does.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    // An argument-less signal yields an invalid QVariant from value(0), which becomes an empty
    // string.
    for (const QList<QVariant>& args : spy)
        out << args.value(0).toString();
    return out;
}

void removeSettings(const QList<StoreKeys>& keys)
{
    Store store = Store::getInstance();
    for (StoreKeys key : keys)
        store.remove(key);
}

StoreKeys storeKeyNamed(const QString& name)
{
    // A linear search over every key, comparing each key's stored name with `name`.
    for (StoreKeys key : allStoreKeys()) {
        if (storeKeyName(key) == name)
            return key;
    }
    // qFatal ends the whole test program, so a misspelt name in a data row stops the run instead
    // of silently storing nothing.
    qFatal("no such setting");
}

void applyStoreSettings(const QVariantMap& settings)
{
    Store store = Store::getInstance();
    // Each value goes through toLongLong, so a value that does not convert is stored as 0.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        store.setInt(storeKeyNamed(it.key()), it.value().toLongLong());
}

QStringList infoBarTitles(QWidget* page)
{
    QStringList out;
    // findChildren searches recursively by default, so bars nested deeper than direct children are
    // listed too.
    for (InfoBar* bar : page->findChildren<InfoBar*>())
        out << bar->title();
    return out;
}

QJsonObject serviceEnvelope(const QJsonValue& content)
{
    return QJsonObject{{"code", 200}, {"msg", "ok"}, {"content", content}};
}

int setUpVelmo114(const QList<StoreKeys>& keys, const QString& clientExe)
{
    setCurrentClientVersionType(ClientType::V114);
    removeSettings(keys);
    // Four ports, matching the four the fake proxy from installVelmoProxy listens on from its
    // -BNetPort= value.
    const int port = freePortRange(4);
    Store store = Store::getInstance();
    store.setInt(StoreKeys::velmoProxyPort, port);
    store.setString(StoreKeys::realmlist, kRealm);
    store.setString(StoreKeys::clientPath_114, clientExe);
    // Emptied so that what a test reads from the console comes from its own launch.
    velmoProxyConsole().clear();
    return port;
}

std::function<void()> BusyLog::on()
{
    // The lambda captures `this`, so the BusyLog must outlive every call the launch code makes to
    // it.
    return [this] { events << "on"; };
}

std::function<void()> BusyLog::off()
{
    // Records first and then runs onBusyOff, so a test can look at files at the very moment busy
    // ends.
    return [this] {
        events << "off";
        if (onBusyOff)
            onBusyOff();
    };
}

bool waitForBusyOff(const BusyLog& busy, int timeoutMs)
{
    // Returns false when no "off" arrives in time; the extra 100 ms lets a duplicate "off" land
    // before callers compare the events.
    if (!QTest::qWaitFor([&] { return busy.events.contains("off"); }, timeoutMs))
        return false;
    QTest::qWait(100);
    return true;
}

bool launchedOnce(LaunchButton button, BusyLog& busy, int timeoutMs)
{
    button(busy.on(), busy.off());
    // Only the exact sequence passes: ["on", "off", "off"] or ["off"] both fail and get printed.
    if (waitForBusyOff(busy, timeoutMs) && busy.events == QStringList({"on", "off"}))
        return true;
    qWarning("busy callbacks seen: [%s]", qPrintable(busy.events.join(", ")));
    return false;
}

void checkRefusedLaunch(LaunchButton button, BusyLog& busy, const QStringList& events, const QString& notice)
{
    // The spy is made before the press so that no notice raised during the launch is missed.
    QSignalSpy errors(&errAlert(), &Notice::notified);
    button(busy.on(), busy.off());
    // For a refusal before busy-on, `events` is empty, so the size test holds at once and the wait
    // is only for the notice.
    QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty() && busy.events.size() == events.size(); }, 30000));
    QTest::qWait(300); // a second busy-off or notice would come now

    QCOMPARE(busy.events, events);
    const QStringList raised = texts(errors);
    // Exactly one notice: a second error for the same refusal fails here.
    QCOMPARE(raised.size(), 1);
    QVERIFY2(raised.first().startsWith(notice), qPrintable(raised.first()));
}

void FakePickers::openFile(QWidget*, const FileTypeGroup& group, PickHandler done)
{
    ++fileCalls;
    lastGroup = group;
    // Queued answers are used first; once they run out, `answer` is returned for every later file
    // pick.
    done(answers.isEmpty() ? answer : answers.takeFirst());
}

void FakePickers::openFolder(QWidget*, const QString&, PickHandler done)
{
    ++folderCalls;
    // Unlike file picks there is no fallback, so an empty queue answers an empty path.
    done(answers.isEmpty() ? QString() : answers.takeFirst());
}

void FakePickers::reset()
{
    answers.clear();
    answer.clear();
    fileCalls = 0;
    folderCalls = 0;
    lastGroup = {};
}

QString installPatchableClient(const QString& folder, const QString& name, int exitAfterMs, qint64 minSize)
{
    FakeToolScript script;
    script.exitAfterMs = exitAfterMs;
    const QString exe = installFakeTool(folder, name, script);
    QFile file(exe);
    // Opened for appending so the executable bytes of fake_tool stay unchanged.
    if (exe.isEmpty() || !file.open(QIODevice::Append))
        return {};
    // Trailing bytes do not disturb the program; the patch offsets must lie inside the file.
    const qint64 size = minSize > 0 ? minSize : Client112Plus::kFovOffset + 4096;
    // A zero or negative shortfall means the file is already long enough; it is never shortened. A
    // fake_tool of S bytes gets size - S zero bytes appended.
    const qint64 missing = size - file.size();
    if (missing > 0)
        file.write(QByteArray(missing, '\0'));
    return exe;
}

qint64 waitForListeningCall(const QString& exe, int n, int port)
{
    if (!waitForRecordedCalls(exe, n))
        return 0;
    if (!QTest::qWaitFor([port] { return isPortListening(port); }, 30000))
        return 0;
    // n is 1-based, so the call sits at index n - 1 of the recorded starts.
    return readRecordedCalls(exe).value(n - 1).pid;
}

bool LaunchFixture::setUp(const QStringList& programFolders)
{
    // Kept so tearDown can return to it.
    m_startDir = QDir::currentPath();
    m_root = std::make_unique<QTemporaryDir>();
    // False when the temporary folder or its program folder cannot be made.
    if (!m_root->isValid() || !QDir().mkpath(program()))
        return false;
    for (const QString& folder : programFolders) {
        if (!QDir().mkpath(program() + '/' + folder))
            return false;
    }
    // Success depends on entering the program folder, which all relative paths in the launch code
    // resolve against.
    return QDir::setCurrent(program());
}

void LaunchFixture::tearDown()
{
    // Starts made by the code under test are only known from the tools' records, so their pids are
    // gathered here before killing.
    for (const QString& exe : std::as_const(m_tools)) {
        for (const FakeToolCall& call : readRecordedCalls(exe))
            m_started << call.pid;
    }
    for (qint64 pid : std::as_const(m_started))
        ::kill(pid_t(pid), SIGKILL);
    m_started.clear();
    m_tools.clear();
    // The starting folder is re-entered before the root is removed, so the process is not left
    // inside a deleted folder.
    if (!m_startDir.isEmpty())
        QDir::setCurrent(m_startDir);
    // Destroying the QTemporaryDir removes its folder and everything in it.
    m_root.reset();
}

QString LaunchFixture::path(const QString& relative) const
{
    // Empty before setUp and after tearDown.
    return m_root ? m_root->filePath(relative) : QString();
}

void LaunchFixture::endAtTearDown(qint64 pid)
{
    m_started << pid;
}

void LaunchFixture::endStartsAtTearDown(const QString& exe)
{
    m_tools << exe;
}

QString LaunchFixture::installPatchLauncher(const QList<FakeToolChunk>& output, int exitAfterMs)
{
    FakeToolScript script;
    script.output = output;
    script.exitAfterMs = exitAfterMs;
    return installFakeTool(program() + "/tools/plus_112", "Zorvu112Plus.exe", script);
}

QString LaunchFixture::installVelmoProxy(const QList<FakeToolChunk>& output, const QString& name)
{
    FakeToolScript script;
    // The fake reads its listening port from the argument starting with this prefix and listens on
    // four ports from there.
    script.listenArgPrefix = "-BNetPort=";
    script.listenCount = 4;
    script.output = output;
    const QString exe = installFakeTool(program() + "/tools/velmo-proxy", name, script);
    // Registered so every proxy instance the launch code starts is killed at tear-down.
    if (!exe.isEmpty())
        endStartsAtTearDown(exe);
    return exe;
}

qint64 LaunchFixture::startListener(const QString& folder, int port)
{
    FakeToolScript script;
    script.listenPort = port;
    const QString exe = installFakeTool(folder, "VelmoProxy.exe", script);
    qint64 pid = 0;
    // Started in `folder` as its working folder; a failed install or start returns 0.
    if (exe.isEmpty() || !QProcess::startDetached(exe, {}, folder, &pid))
        return 0;
    // Registered before the wait, so even on a time-out the process is killed at tear-down.
    endAtTearDown(pid);
    if (!QTest::qWaitFor([port] { return isPortListening(port); }, 30000))
        return 0;
    return pid;
}

} // namespace zorvu::test
