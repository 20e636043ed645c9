#pragma once

#include <QByteArray>
#include <QString>

namespace zorvu {

// Entry names of the backup archives. Other users' clients read names as GBK bytes, so
// ASCII names are stored as they are and any other name in GBK, character by character;
// a character GBK lacks becomes 0xA7 0xF6, which reads back as U+FFFD so the rest of the
// name survives. A name that is not UTF-8 (nameFromNative) is stored as its own bytes: a
// name a GBK archive once gave is then stored as that archive held it. A backslash is
// stored as "/", the separator Windows clients read it as; the second byte of a GBK pair is
// no backslash.
QByteArray encodeTarName(const QString& name);

// What an entry carries for `name`: the stored name as above, and the name's own bytes when
// decodeTarName() of the stored name would not give the name back (a character GBK lacks,
// bytes that are not UTF-8, white space the reader trims, a backslash, which is part of a
// file name here), for an "x" record's path; empty when the stored name is enough.
struct TarName {
    QByteArray stored;
    QByteArray exact;
};
TarName tarNameOf(const QString& name);

// GBK (0xA7 0xF6 read as U+FFFD), else UTF-8, else one character per byte; "\" becomes "/"
// after decoding, so a GBK trail byte 0x5C stays part of its character.
QString decodeTarName(const QByteArray& raw);

// An "x" record's path: its bytes as they are (UTF-8 decoded, any other byte carried), so
// a name in bytes that are not UTF-8 comes back whole. Only "/" separates: a "\" is part of
// the name, as the file system has it.
QString decodePaxPath(const QByteArray& raw);

} // namespace zorvu
