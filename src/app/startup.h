#pragma once

#include <QStringList>
#include <functional>

class QWidget;

namespace zorvu::app {

class MainWindow;

// Steps of the start sequence that later parts of the program fill in, called in their
// place in the order. Unset hooks are skipped.
struct StartupHooks {
    std::function<void()> onClear;                 // after the settings file is deleted by "clear"
    std::function<void(MainWindow&)> initTray;     // last step of the window set-up
    std::function<void()> loadInitConfig;          // import of the initial configuration file
    std::function<QWidget*(MainWindow&)> makeFrame; // the application frame below the title
};

StartupHooks& startupHooks();

// Deletes the settings file for every argument that is exactly "clear". True when one was.
bool handleClearArgument(const QStringList& arguments, std::function<void()> cleared = {});

// What the running launcher does with the arguments a later start handed over: "clear"
// empties its settings and sign-in as the later start did with the file, since the values
// held here would otherwise be written back; then the window comes to the front.
void handleHandedOverArguments(const QStringList& arguments, MainWindow& window);

// The program's entry: returns the process exit code.
int runMain(int argc, char** argv);

} // namespace zorvu::app
