#pragma once

#include <QObject>

#include <functional>

namespace zorvu {

// Work the window's first picture does not need (service requests, port checks, translation
// files). Where the program holds it, it waits until the main window has painted once;
// elsewhere (tests, tools) it runs at once. `work` runs while `context` lives.
void afterFirstPaint(QObject* context, std::function<void()> work);

// Start-up holds such work until firstPaintDone(), which runs what waited, in order.
void holdUntilFirstPaint();
void firstPaintDone();

} // namespace zorvu
