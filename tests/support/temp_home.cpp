/*
 * Builds a private tree under the system temp folder (home with .config, .local/share and .cache,
 * plus run and tmp open to the owner alone) and hands out process environments that point into it.
 * The QTemporaryDir removes the whole tree when the object is destroyed.
 */
#include "support/temp_home.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace zorvu::test {

namespace {

// Owner read, write and execute only, mode 0700, which XDG_RUNTIME_DIR expects.
constexpr QFileDevice::Permissions kPrivate =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

// Short template: the runtime folder ends up in socket paths, which are limited to 107 bytes.
TempHome::TempHome()
    : m_root(QDir::tempPath() + QStringLiteral("/th-XXXXXX"))
{
    // m_valid stays false here, so isValid() reports the failure to the test.
    if (!m_root.isValid()) {
        qWarning() << "TempHome: cannot create" << m_root.errorString();
        return;
    }
    const QDir root(m_root.path());
    // The && chain stops at the first failing step; permissions are set last because the folders
    // must exist first.
    m_valid = root.mkpath("home/.config") && root.mkpath("home/.local/share")
              && root.mkpath("home/.cache") && root.mkpath("run") && root.mkpath("tmp")
              && QFile::setPermissions(runtimeDir(), kPrivate)
              && QFile::setPermissions(tmpDir(), kPrivate);
    if (!m_valid)
        qWarning() << "TempHome: cannot prepare" << m_root.path();
}

bool TempHome::isValid() const
{
    return m_valid;
}

QString TempHome::path() const
{
    return m_root.path();
}

QString TempHome::home() const
{
    return m_root.filePath("home");
}

QString TempHome::runtimeDir() const
{
    return m_root.filePath("run");
}

QString TempHome::tmpDir() const
{
    return m_root.filePath("tmp");
}

// base is taken by value, so the caller's environment is left unchanged; any of these names
// already in it is overwritten.
QProcessEnvironment TempHome::environment(QProcessEnvironment base) const
{
    base.insert("HOME", home());
    base.insert("XDG_RUNTIME_DIR", runtimeDir());
    base.insert("TMPDIR", tmpDir());
    base.insert("XDG_CONFIG_HOME", home() + "/.config");
    base.insert("XDG_DATA_HOME", home() + "/.local/share");
    base.insert("XDG_CACHE_HOME", home() + "/.cache");
    return base;
}

} // namespace zorvu::test
