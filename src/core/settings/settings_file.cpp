#include "core/settings/settings_file.h"

#include "core/files/atomic_file.h"
#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/log/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvu {

namespace {
constexpr auto kSettingsFileName = "settings.json";
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

constexpr qint64 kMaxSettingsBytes = SettingsFile::kMaxBytes;

enum class ReadResult { Missing, Read, Refused };

// Reads the settings only from a regular file of a sane size. A named pipe would block the
// start before the window and the hand-over to a running launcher, and a device such as
// /dev/zero never ends: neither is opened for reading.
ReadResult readSettingsBytes(const QString& path, QByteArray* bytes, QString* problem)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        struct stat link;
        // Nothing there at all; a link to nothing is moved aside like any other odd entry.
        if (error == ENOENT && ::lstat(name.constData(), &link) != 0)
            return ReadResult::Missing;
        *problem = systemErrorText(error);
        return ReadResult::Refused;
    }
    const auto notRegular = [problem](mode_t mode) {
        const char* kind = S_ISFIFO(mode) ? "a named pipe"
                           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                           : S_ISDIR(mode) ? "a folder"
                           : S_ISSOCK(mode) ? "a socket" : "not a regular file";
        *problem = QStringLiteral("the settings path is %1").arg(QLatin1String(kind));
        return ReadResult::Refused;
    };
    if (!S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    // O_NONBLOCK: should a pipe have taken the file's place since, opening it does not wait.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *problem = systemErrorText(errno);
        return ReadResult::Refused;
    }
    const auto done = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &st) != 0) {
        *problem = systemErrorText(errno);
        return ReadResult::Refused;
    }
    if (!S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    if (st.st_size > kMaxSettingsBytes) {
        *problem = QStringLiteral("the settings file holds %1 bytes, more than %2").arg(st.st_size).arg(kMaxSettingsBytes);
        return ReadResult::Refused;
    }
    // Read to the end, up to the bound: a file that grows while it is read stops there.
    bytes->resize(qsizetype(st.st_size));
    qsizetype got = 0;
    for (;;) {
        if (got == bytes->size()) {
            if (got > kMaxSettingsBytes) {
                *problem = QStringLiteral("the settings file holds more than %1 bytes").arg(kMaxSettingsBytes);
                return ReadResult::Refused;
            }
            bytes->resize(std::min<qsizetype>(got + 64 * 1024, kMaxSettingsBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *problem = systemErrorText(errno);
            return ReadResult::Refused;
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes->truncate(got);
    return ReadResult::Read;
}

// Nothing stands at the path (a link is something).
bool isMissing(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The settings file, or a copy of it a killed write left, stands at `path` or beside it.
bool holdsSettings(const QString& path)
{
    if (!isMissing(path))
        return true;
    const QFileInfo file(path);
    const QStringList names = file.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(names.cbegin(), names.cend(),
                       [&file](const QString& name) { return atomicTempTarget(name) == file.fileName(); });
}

// "settings.json.20261214-170913.bad", with a counter where that name is taken.
QString asideName(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = path + u'.' + stamp + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + u'.' + stamp + u'-' + QString::number(n) + QStringLiteral(".bad");
    return name;
}
}

SettingsFile& SettingsFile::instance()
{
    static SettingsFile file;
    return file;
}

SettingsFile::SettingsFile()
{
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(-1);
    // Whatever is still pending reaches the disk before the process ends.
    qAddPostRoutine([] { SettingsFile::instance().flush(); });
}

QString SettingsFile::location(QString* folderProblem)
{
    QString problem;
    getAppSupportDir(&problem);
    if (folderProblem)
        *folderProblem = problem;
    return appSupportDirPath() + '/' + QLatin1String(kSettingsFileName);
}

void SettingsFile::load()
{
    QMutexLocker lock(&m_mutex);
    ensureLoaded();
}

void SettingsFile::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_values = {};
    QString problem;
    m_path = location(&problem);
    if (!problem.isEmpty()) {
        m_path.clear();
        ddErr(QStringLiteral("无法打开设置文件夹"), problem);
        return;
    }
    removeStaleCopies();
    QByteArray bytes;
    switch (readSettingsBytes(m_path, &bytes, &problem)) {
    case ReadResult::Missing:
        return;
    case ReadResult::Read: {
        if (bytes.trimmed().isEmpty())
            return;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            m_values = doc.object();
            return;
        }
        problem = error.errorString();
        break;
    }
    case ReadResult::Refused:
        break;
    }
    // Keep the damaged file for the user to inspect and carry on with defaults. An earlier
    // copy may hold the user's real settings, so each copy gets a name of its own.
    const QString aside = asideName(m_path);
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) == 0) {
        ddErr(QStringLiteral("设置文件无法读取，已移至 ") + aside, problem);
        return;
    }
    const QString notMoved = systemErrorText(errno);
    ddErr(QStringLiteral("设置文件无法读取，也无法移开，使用默认设置: ") + m_path,
          problem + QStringLiteral("; ") + notMoved);
}

void SettingsFile::removeStaleCopies()
{
    if (m_path.isEmpty())
        return;
    const QFileInfo file(m_path);
    const QString name = file.fileName();
    removeStaleAtomicTemps(file.absolutePath(), [&name](const QString& target) { return target == name; });
}

QJsonValue SettingsFile::value(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    ensureLoaded();
    return m_values.value(key);
}

void SettingsFile::setValue(const QString& key, const QJsonValue& value)
{
    QMutexLocker lock(&m_mutex);
    ensureLoaded();
    m_values.insert(key, value);
    scheduleWrite();
}

void SettingsFile::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    ensureLoaded();
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    scheduleWrite();
}

void SettingsFile::scheduleWrite()
{
    m_dirty = true;
    if (m_writeQueued || m_path.isEmpty())
        return;
    m_writeQueued = true;
    m_writer.start([this] { writeSnapshot(); });
}

void SettingsFile::writeSnapshot()
{
    QMutexLocker writeLock(&m_writeMutex);
    QByteArray bytes;
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        m_writeQueued = false;
        if (!m_dirty)
            return;
        m_dirty = false;
        path = m_path;
        bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    }
    QString error;
    // The next start would move such a file aside with every setting in it: the one on
    // disk stays instead.
    if (bytes.size() > kMaxSettingsBytes)
        error = QStringLiteral("%1: the settings take %2 bytes, more than the %3 a start reads")
                    .arg(path).arg(bytes.size()).arg(kMaxSettingsBytes);
    if (!error.isEmpty() || !writeFileAtomically(path, bytes, &error, QFileDevice::Permissions(kOwnerOnly))) {
        ddErr(QStringLiteral("设置文件写入失败"), error);
        QMutexLocker lock(&m_mutex);
        m_dirty = true; // the next change or the flush at exit tries again
        return;
    }
}

void SettingsFile::flush()
{
    m_writer.waitForDone();
    writeSnapshot();
}

bool SettingsFile::erase(QString* error)
{
    // A write already under way must not bring the file back after it is gone.
    m_writer.waitForDone();
    QMutexLocker writeLock(&m_writeMutex);
    QMutexLocker lock(&m_mutex);
    m_values = {};
    m_dirty = false;
    m_loaded = true;
    QString problem;
    const QString path = location(&problem);
    const auto fail = [error, &path](const QString& reason) {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return false;
    };
    if (!problem.isEmpty()) {
        // The store neither reads nor writes a folder it cannot keep private, and leaves
        // what stands there alone; but a file there may hold what "clear" promises to forget.
        m_path.clear();
        return !holdsSettings(path) || fail(problem);
    }
    m_path = path;
    // The copies a killed write left hold the values "clear" promises to forget.
    removeStaleCopies();
    if (isMissing(path))
        return true;
    QFile file(path);
    return file.remove() || fail(file.errorString());
}

void SettingsFile::reload()
{
    flush();
    QMutexLocker lock(&m_mutex);
    m_loaded = false;
    m_values = {};
    m_path.clear();
}

} // namespace zorvu
