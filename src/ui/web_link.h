#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace zorvu {

// Opens a web address in the default browser. Only http and https addresses open; any
// other address, or a browser that cannot be started, is logged as a program-wide error
// ("Could not launch " and the address) and gives false. Nothing is shown to the user.
bool openWebAddress(const QString& address);

// A page of the product's web site; `path` starts with "/" and is sent percent-encoded in
// UTF-8.
QString documentationAddress(const QString& path);

// Tests replace the browser; nullptr restores it.
using WebOpener = std::function<bool(const QUrl&)>;
void setWebOpener(WebOpener opener);

} // namespace zorvu
