/*
 * Does the file and settings work of the level-60 client pages. Renderer and monitor-fix files are
 * copied from the tools folder into the client folder or deleted there, by helpers that report
 * failure through an error string. runFileWork moves such work to a worker thread and hands the
 * result back through whenFinished. Enhancements keeps keys and values in two lists that line up
 * index by index, and reads and writes them through Store.
 */
#include "launch/client_page_files.h"

#include "core/background_work.h"
#include "core/client/client_io.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"
#include "core/when_finished.h"

#include <QFile>
#include <QFileInfo>

namespace zorvu {

namespace {

const QString kD3d9 = QStringLiteral("d3d9.dll");
const QString kDxvkConf = QStringLiteral("dxvk.conf");
const QString kMonitorFix = QStringLiteral("VMMFix_preferred_monitor.txt");

// The path is always joined with '/', whatever separator the client path uses.
QString inClient(const QString& clientPath, const QString& name)
{
    return clientFolder(clientPath) + u'/' + name;
}

// Client files go only into a client folder that exists, named by an absolute path.
bool clientFileTarget(const QString& clientPath, QString* error)
{
    *error = clientPath.isEmpty() ? QStringLiteral("客户端路径未设置") : clientFolderProblem(clientPath);
    // `error` is always assigned, so a passing check leaves it empty.
    return error->isEmpty();
}

// The source is checked first so the target is not deleted when nothing could replace it. An
// existing target is removed because QFile::copy does not overwrite. A copy that then fails leaves
// the target gone.
bool copyReplacing(const QString& source, const QString& target, QString* error)
{
    if (!QFileInfo(source).isFile()) {
        *error = QStringLiteral("%1: no such file").arg(source);
        return false;
    }
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        *error = QStringLiteral("%1: cannot replace").arg(target);
        return false;
    }
    QFile file(source);
    if (!file.copy(target)) {
        *error = QStringLiteral("%1 -> %2: %3").arg(source, target, file.errorString());
        return false;
    }
    return true;
}

// A file that is absent counts as success.
bool removeIfPresent(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    *error = QStringLiteral("%1: cannot delete").arg(path);
    return false;
}

// Carries both outputs of the work as one value from the worker thread.
struct WorkResult {
    bool ok = false;
    QString error;
};

} // namespace

// `cut` is the later of either separator, or -1 when there is none, so mid(0) keeps the whole
// string. For example, "C:\Games/wow.EXE" gives "wow.EXE", which matches.
bool isClientExecutable(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1).compare(QStringLiteral("WoW.exe"), Qt::CaseInsensitive) == 0;
}

QString plus112ToolFile(const QString& name)
{
    return toolsDir() + QStringLiteral("/plus_112/") + name;
}

// Both files must exist; one alone reads as not installed.
bool dxvkInstalled(const QString& clientPath)
{
    return isUsableClientPath(clientPath) && QFileInfo::exists(inClient(clientPath, kD3d9))
        && QFileInfo::exists(inClient(clientPath, kDxvkConf));
}

bool installDxvk(const QString& clientPath, QString* error)
{
    if (!clientFileTarget(clientPath, error))
        return false;
    return copyReplacing(plus112ToolFile(kD3d9), inClient(clientPath, kD3d9), error)
        && copyReplacing(plus112ToolFile(kDxvkConf), inClient(clientPath, kDxvkConf), error);
}

// An unusable path returns true and leaves `error` untouched.
bool removeDxvk(const QString& clientPath, QString* error)
{
    if (!isUsableClientPath(clientPath))
        return true; // names no client folder: nothing of ours is in one
    return removeIfPresent(inClient(clientPath, kD3d9), error) && removeIfPresent(inClient(clientPath, kDxvkConf), error);
}

bool installMonitorFixFile(const QString& clientPath, QString* error)
{
    if (!clientFileTarget(clientPath, error))
        return false;
    return copyReplacing(plus112ToolFile(kMonitorFix), inClient(clientPath, kMonitorFix), error);
}

bool removeMonitorFixFile(const QString& clientPath, QString* error)
{
    if (!isUsableClientPath(clientPath))
        return true; // names no client folder: nothing of ours is in one
    return removeIfPresent(inClient(clientPath, kMonitorFix), error);
}

void runFileWork(QObject* context, std::function<bool(QString* error)> work,
                 std::function<void(bool ok, const QString& error)> done)
{
    // The work is moved into the worker lambda and runs there. Its verdict and error text return
    // together in a WorkResult.
    auto future = runInBackground([work = std::move(work)] {
        WorkResult result;
        result.ok = work(&result.error);
        return result;
    });
    whenFinished(future, context, [done = std::move(done)](const WorkResult& result) { done(result.ok, result.error); });
}

// reset() fills a default for each key, so the values line up with m_keys before any load.
Enhancements::Enhancements(QList<Key> keys) : m_keys(std::move(keys))
{
    reset();
}

Enhancements::Enhancements(const QList<StoreKeys>& keys)
{
    for (StoreKeys key : keys)
        m_keys.append({key});
    reset();
}

// Settings that are absent take the key's default, so values reset by the user come back as
// defaults.
void Enhancements::load()
{
    const Store store = Store::getInstance();
    for (int i = 0; i < m_keys.size(); ++i)
        m_values[i] = store.getInt(m_keys[i].key).value_or(m_keys[i].defaultValue);
}

void Enhancements::store() const
{
    Store store = Store::getInstance();
    for (int i = 0; i < m_keys.size(); ++i)
        store.setInt(m_keys[i].key, m_values[i]);
}

void Enhancements::reset()
{
    m_values.clear();
    for (const Key& key : std::as_const(m_keys))
        m_values.append(key.defaultValue);
}

// A linear search by key. An unknown key gives 0, the same as a switch that is off.
qint64 Enhancements::value(StoreKeys key) const
{
    for (int i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].key == key)
            return m_values[i];
    }
    return 0;
}

// An unknown key is ignored. Duplicate keys all get the value.
void Enhancements::setValue(StoreKeys key, qint64 value)
{
    for (int i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].key == key)
            m_values[i] = value;
    }
}

// Only the nameplate range has a default other than 0, namely 20. The list order is the order in
// which values are stored.
QList<Enhancements::Key> plus112Keys()
{
    return {
        {StoreKeys::client112PlusQuickLoot},
        {StoreKeys::client112PlusNameplateRange, 20},
        {StoreKeys::client112PlusMaxCameraDistance},
        {StoreKeys::client112PlusFov},
        {StoreKeys::client112PlusSoundChannel},
        {StoreKeys::client112PlusSoundBackground},
        {StoreKeys::client112PlusLargeAddressAware2},
        {StoreKeys::client112PlusFarClip},
        {StoreKeys::client112PlusGrassDistance},
        {StoreKeys::client112PlusNamPower},
        {StoreKeys::client112PPatcher},
        {StoreKeys::client112CameraSkipFix},
        {StoreKeys::client112PlusSuperWoW},
        {StoreKeys::client112PlusVanillaMultiMonitorFix},
        {StoreKeys::client112PlusUnitXP_SP3},
    };
}

QList<Enhancements::Key> plusTurtleKeys()
{
    return {
        {StoreKeys::clientTurtlePlusQuickLoot},
        {StoreKeys::clientTurtlePlusMaxCameraDistance},
        {StoreKeys::clientTurtlePlusFov},
        {StoreKeys::clientTurtlePlusSoundChannel},
        {StoreKeys::clientTurtlePlusSoundBackground},
        {StoreKeys::clientTurtlePlusLargeAddressAware2},
        {StoreKeys::clientTurtlePlusFarClip},
        {StoreKeys::clientTurtlePlusGrassDistance},
        {StoreKeys::clientTurtlePlusNamPower},
        {StoreKeys::clientTurtlePPatcher},
        {StoreKeys::clientTurtleCameraSkipFix},
    };
}

} // namespace zorvu
