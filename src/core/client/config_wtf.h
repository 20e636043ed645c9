#pragma once

#include <QString>

namespace zorvu {

// WTF/Config.wtf of the client is Latin-1 text of "\n"-separated lines. Both writers keep
// every other byte as it was (a CR before "\n" stays) and replace the file in one step.

// Makes the portal line point at the local login proxy on `port`, creating the file with
// the portal and zhCN locale lines when missing. For client version type 8 it also drops
// "overrideArchive" lines. False (logged, with a notice) only when the file cannot be read
// or written.
bool checkConfigWtf(const QString& clientPath, int port);

// Sets the default login account, dropping every accountName and accountList line. Does
// nothing for an empty name or a missing file. A name that cannot be written as it is
// (see isWritableAccountName) or a file error leaves the file untouched and raises a notice;
// the launch goes on either way.
void setConfigAccountName(const QString& clientPath, const QString& accountName);

// Latin-1 only (the file's encoding), and no quote, CR or LF.
bool isWritableAccountName(const QString& accountName);

} // namespace zorvu
