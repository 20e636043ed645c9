#pragma once

#include <functional>

class QWidget;

namespace zorvu {

// The sign-in dialog belongs to the application; pages of the features open it through this
// hook, which the application sets at start-up. `done` hears whether the user signed in.
using LoginPrompt = std::function<void(QWidget* owner, std::function<void(bool signedIn)> done)>;
void setLoginPrompt(LoginPrompt prompt);
// Opens the sign-in over `owner`'s window. Without a prompt set, logs and calls done(false).
void promptLogin(QWidget* owner, std::function<void(bool signedIn)> done = {});

} // namespace zorvu
