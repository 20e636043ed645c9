/*
 * Builds each tool location by passing a fixed path, relative to the working folder, to
 * programPath. Only addonSourceDir takes part of the path from its caller, appending the release
 * name as given to tools/Addons/.
 */
#include "core/process/tool_paths.h"

#include "core/files/paths.h"

namespace zorvu {

QString toolsDir()
{
    return programPath(QStringLiteral("tools"));
}

QString velmoProxyDir()
{
    return programPath(QStringLiteral("tools/velmo-proxy"));
}

QString velmoProxyProgramPath()
{
    return programPath(QStringLiteral("tools/velmo-proxy/VelmoProxy.exe"));
}

QString velmoProxyRealmFilePath()
{
    return programPath(QStringLiteral("tools/velmo-proxy/realm.txt"));
}

QString plus112LauncherPath()
{
    return programPath(QStringLiteral("tools/plus_112/Zorvu112Plus.exe"));
}

QString plus335LauncherPath()
{
    return programPath(QStringLiteral("plus_wow_launcher_335.exe"));
}

QString arctiumLauncherPath()
{
    return programPath(QStringLiteral("tools/arctium-launcher/Arctium WoW Launcher.exe"));
}

QString addonSourceDir(const QString& release)
{
    return programPath(QStringLiteral("tools/Addons/") + release);
}

} // namespace zorvu
