#pragma once

#include <QDate>
#include <QString>

namespace zorvu {

// The signature handed to a started proxy program beside the login token, so it can tell
// that this launcher started it today: a random part, the shared separator and the
// base64url SHA-256 of random part + fixed text + local date. 78 characters.
QString createSign();
QString createSignForDate(const QDate& day);

// Ten characters from A-Z, a-z and 0-9, uniform, from the system's secure source.
QString generateRandomString();
// base64url (with padding) of the SHA-256 digest of the text's UTF-8 bytes.
QString generateSignature(const QString& text);

// The two values the proxy programs check the signature with; set by the build.
QString toolSignSeparator();
QString toolSignFixedText();

} // namespace zorvu
