#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace zorvu {

// The model modifier reads one signed file per game account, "<account>.avi" in the account
// folder: a compact HS256 JSON Web Token whose payload carries the password. The payload is
// only base64url, so the password can be read from the file; the modifier reads that form,
// and the private folder and owner-only file keep it from other users.

// The 8-digit constant of the signing key; set by the build, shared with the modifier.
QString modelModifierAccountConstant();

// The signing key: the UTF-8 of the lower-hex MD5 of upper-cased account + constant + uuid.
QByteArray accountFileKey(const QString& account, const QString& uuid);

// The whole file content for a signing time (seconds since 1970 UTC).
QByteArray accountFileToken(const QString& account, const QString& password, const QString& uuid, qint64 iat);

// The account name becomes a file name: refused when empty, "." or "..", or when it holds
// a path separator, a character Windows forbids in names or a control character.
bool isAccountFileName(const QString& account);

// The clock that dates the tokens; tests fix it. nullptr restores the system clock.
using AccountFileClock = std::function<QDateTime()>;
void setAccountFileClock(AccountFileClock clock);

// Signs and writes <accountDir>/<account>.avi in one step (owner-only, replacing an older
// one), creating the folder private to the user when it is missing. False with the reason
// in `error`; nothing is written for a refused name.
bool writeAccountFile(const QString& accountDir, const QString& account, const QString& password,
                      const QString& uuid, QString* error = nullptr);

} // namespace zorvu
