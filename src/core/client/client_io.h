#pragma once

#include <QByteArray>
#include <QString>

namespace zorvu {

// The folder that holds the client executable: the path up to its last "/" or "\"
// (stored paths may use either separator). "" for an empty path; "." for a bare name.
QString clientFolder(const QString& clientPath);

// Replaces the file's content in one step (a temporary file renamed over it), so a failed
// write never leaves a half-written client file. The folder must exist. False with the
// reason in `error`.
bool replaceFileContent(const QString& path, const QByteArray& content, QString* error = nullptr);

// The whole file as Latin-1 text (every byte one character, so nothing is lost on the way
// back). False with the reason in `error`.
bool readLatin1File(const QString& path, QString* text, QString* error = nullptr);

} // namespace zorvu
