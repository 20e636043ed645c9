#pragma once

#include <QByteArray>
#include <QString>

namespace zorvu {

// A file name is its bytes. Players get names that are not UTF-8 when a tool unpacks a
// Windows archive and keeps its GBK bytes; Qt would list those with U+FFFD, a spelling that
// leads nowhere. Names that are UTF-8 are ordinary strings here. Each byte of a name that is
// not is carried as the lone low surrogate U+DC80 + byte, which no UTF-8 text decodes to, so
// the name goes back to the file system unchanged. Such a string must reach the system only
// through nativeName(): Qt's own file classes would write other bytes.

// The bytes as a string, losslessly (every valid UTF-8 sequence decoded, every other byte
// carried).
QString nameFromNative(const QByteArray& bytes);
// The bytes a string from nameFromNative() came from; any other string as UTF-8.
QByteArray nativeName(const QString& name);
// True when the string carries bytes that are not UTF-8.
bool carriesForeignBytes(const QString& name);
// The name for a label or a log line: each carried byte as U+FFFD.
QString shownName(const QString& name);

} // namespace zorvu
