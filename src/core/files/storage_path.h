#pragma once

#include <QString>

namespace zorvu {

// Where the local copy of a storage key lives: root, "/" and the key, each "/" of the key
// naming a sub-folder. "" unless every segment is a plain name (no empty segment, ".",
// "..", drive letter or backslash) and the result stays under root: keys come from the
// service and from other users.
QString storageKeyPath(const QString& root, const QString& key);

} // namespace zorvu
