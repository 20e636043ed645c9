#pragma once

#include <QString>

namespace zorvu {

// WTF/Config.wtf of the client is Latin-1 text of "\n"-separated lines. Both writers keep
// every other byte as it was (a CR before "\n" stays) and replace the file in one step.

// Makes the portal line point at the local login proxy on `port`, creating the file with
// the portal and zhCN locale lines when missing. For client version type 8 it also drops
// "overrideArchive" lines. False (logged, with a notice) when the file cannot be read or
// written, or when the client path is empty, relative or names a folder that does not exist
// (then nothing is created).
bool checkConfigWtf(const QString& clientPath, int port);

// Sets the default login account, dropping every accountName and accountList line. Does
// nothing for an empty name, a missing file or a client path that is not absolute. A name that cannot be written as it is
// (see isWritableAccountName) or a file error leaves the file untouched and raises a notice;
// the launch goes on either way.
void setConfigAccountName(const QString& clientPath, const QString& accountName);

// Latin-1 only (the file's encoding), and no quote, CR or LF.
bool isWritableAccountName(const QString& accountName);

} // namespace zorvu
