#pragma once

#include <QByteArray>
#include <QString>

namespace zorvu {

// Entry names of the backup archives. Other users' clients read names as GBK bytes, so
// ASCII names are stored as they are and any other name in GBK, character by character;
// a character GBK lacks becomes 0xA7 0xF6, which reads back as U+FFFD so the rest of the
// name survives.
QByteArray encodeTarName(const QString& name);

// GBK (0xA7 0xF6 read as U+FFFD), else UTF-8, else one character per byte; "\" becomes "/"
// after decoding, so a GBK trail byte 0x5C stays part of its character.
QString decodeTarName(const QByteArray& raw);

} // namespace zorvu
