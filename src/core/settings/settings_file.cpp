#include "core/settings/settings_file.h"

#include "core/files/atomic_file.h"
#include "core/files/paths.h"
#include "core/log/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace zorvu {

namespace {
constexpr auto kSettingsFileName = "settings.json";
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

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

QString SettingsFile::location()
{
    const QString dir = getAppSupportDir();
    return dir.isEmpty() ? QString() : dir + '/' + QLatin1String(kSettingsFileName);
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
    m_path = location();
    if (m_path.isEmpty()) {
        ddErr(QStringLiteral("无法打开设置文件夹"));
        return;
    }
    QFile file(m_path);
    if (!file.exists())
        return;
    QByteArray bytes;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable)
        bytes = file.readAll();
    file.close();
    if (readable && bytes.trimmed().isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (readable && error.error == QJsonParseError::NoError && doc.isObject()) {
        m_values = doc.object();
        return;
    }
    // Keep the damaged file for the user to inspect and carry on with defaults. An earlier
    // copy may hold the user's real settings, so each copy gets a name of its own.
    const QString aside = asideName(m_path);
    QFile::rename(m_path, aside);
    ddErr(QStringLiteral("设置文件无法读取，已移至 ") + aside,
          readable ? error.errorString() : file.errorString());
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
    if (!writeFileAtomically(path, bytes, &error, QFileDevice::Permissions(kOwnerOnly))) {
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

bool SettingsFile::erase()
{
    // A write already under way must not bring the file back after it is gone.
    m_writer.waitForDone();
    QMutexLocker writeLock(&m_writeMutex);
    QMutexLocker lock(&m_mutex);
    m_values = {};
    m_dirty = false;
    m_loaded = true;
    m_path = location();
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return true;
    return QFile::remove(m_path);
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
