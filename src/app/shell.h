#pragma once

namespace zorvu::app {

// Fills the start-up steps that make the home frame and the tray. Called once by start-up
// before its sequence runs.
void installShell();

// The connection sequence's hooks: the version check, the fastest-address search and the download
// poll. Part of installShell.
void installConnectionHooks();

} // namespace zorvu::app
