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

// Names on their way to the service (upload keys, a backup record's names). JSON carries
// Unicode text only: a carried byte would go as a lone-surrogate escape, which a service
// mangles into "?" or U+FFFD (two names then share one archive) or refuses. So a name that
// carries bytes goes as text of its own: each carried byte as "|" and two upper-case hex
// digits, each "|" as "|7C". No Windows file name holds "|", so every name other clients send
// reads back as itself, and the text stays one plain path segment. A UTF-8 name goes as it is
// unless it would read back as another name or starts with U+FEFF, which JSON readers drop
// there (that character then goes as "|EF|BB|BF").
QString nameForService(const QString& name);
// The name a text from the service stands for. A text that is not well formed in that
// spelling (a "|" not starting "|7C" or "|80".."|FF") is the name itself.
QString nameFromService(const QString& text);
// nameFromService() as a label shows it.
QString shownServiceName(const QString& text);

} // namespace zorvu
