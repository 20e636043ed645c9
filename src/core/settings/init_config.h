#pragma once

#include <QString>

namespace zorvu {

// How a path from the initial configuration file is read and written.
enum class InitPathStyle { Windows, Posix };
InitPathStyle nativeInitPathStyle();

// A path value of the initial configuration file as stored: a path that is not absolute is
// put after `workingFolder`; the result is cleaned ("." dropped, ".." resolved) and written
// with the style's separators. Absolute is a drive ("C:\") or UNC ("\\host\share") path on
// Windows and a leading "/" elsewhere.
QString initConfigPath(const QString& value, const QString& workingFolder,
                       InitPathStyle style = nativeInitPathStyle());

// Copies "zorvu_init.yaml" of the working folder into the settings, once: afterwards the file
// is kept as "zorvu_init.yaml.back" and removed. No file, nothing happens. A file that cannot
// be read stops the import at the key where it failed (earlier keys stay stored), is logged
// and noticed, and is still moved aside so it never blocks a later start.
void loadInitConfig();

} // namespace zorvu
