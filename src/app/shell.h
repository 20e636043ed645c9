#pragma once

namespace zorvu::app {

// Fills the start-up steps that make the home frame and the tray. Called once by start-up
// before its sequence runs.
void installShell();

} // namespace zorvu::app
