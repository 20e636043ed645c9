#pragma once

#include <QString>

namespace zorvu {

// The tool programs ship in the "tools" folder below the working folder. Paths come back
// absolute and cleaned; nothing is created or checked.
QString toolsDir();                       // <working dir>/tools
QString velmoProxyDir();                  // tools/velmo-proxy
QString velmoProxyProgramPath();          // tools/velmo-proxy/VelmoProxy.exe
QString velmoProxyRealmFilePath();        // tools/velmo-proxy/realm.txt
QString plus112LauncherPath();            // tools/plus_112/Zorvu112Plus.exe
QString plus335LauncherPath();            // plus_wow_launcher_335.exe, at the working folder's root
QString arctiumLauncherPath();            // tools/arctium-launcher/Arctium WoW Launcher.exe
QString addonSourceDir(const QString& release); // tools/Addons/<release>, e.g. "1.12.1"

} // namespace zorvu
