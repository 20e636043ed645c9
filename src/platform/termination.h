#pragma once

#include <functional>

class QObject;

namespace zorvu {

// The system asking the program to end (SIGTERM at logout or shutdown, SIGINT from a
// terminal) ends it the way the user's own exit does, instead of killing it mid-write.
// `quit` runs on the thread that called this, from its event loop, once per request; it
// stops being called when `context` goes away. Installing again replaces the earlier one.
// Where the system has no such signals this does nothing.
void onTerminationRequest(QObject* context, std::function<void()> quit);

} // namespace zorvu
