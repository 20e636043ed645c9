#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace zorvu {

// The folder that holds the client executable: the path up to its last "/" or "\"
// (stored paths may use either separator). "" for an empty path; "." for a bare name.
QString clientFolder(const QString& clientPath);

// Whether client files may be written for this executable path: only an absolute one. An
// empty or relative path would put them into the working folder or the root.
bool isUsableClientPath(const QString& clientPath);

// Why client files cannot go beside this executable: the notice for a relative path or a
// client folder that does not exist; empty when they can. An empty path is each caller's
// own case (its notice differs).
QString clientFolderProblem(const QString& clientPath);

// Replaces the file's content in one step (a temporary file renamed over it), so a failed
// write never leaves a half-written client file. A link standing at `path` is replaced by
// a file of its own; what it pointed to stays untouched. The folder must exist. False with
// the reason in `error`.
bool replaceFileContent(const QString& path, const QByteArray& content, QString* error = nullptr,
                        std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The whole file as Latin-1 text (every byte one character, so nothing is lost on the way
// back). False with the reason in `error`.
bool readLatin1File(const QString& path, QString* text, QString* error = nullptr);

} // namespace zorvu
