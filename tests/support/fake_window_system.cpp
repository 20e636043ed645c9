/*
 * Test double for the window system: registerHotKey logs every attempt in attempts and fails for
 * combinations listed in refused or already registered; otherwise it stores the handler. press
 * runs the handler of the first matching registration. The constructor installs the object as the
 * current window system and the destructor clears it, so it is in place only while it lives.
 */
#include "support/fake_window_system.h"

namespace zorvu::test {

FakeWindowSystem::FakeWindowSystem()
{
    setWindowSystem(this);
}

FakeWindowSystem::~FakeWindowSystem()
{
    setWindowSystem(nullptr);
}

bool FakeWindowSystem::registerHotKey(qint64 keyId, HotKeyModifiers modifiers, std::function<void()> handler)
{
    attempts.append({keyId, modifiers});
    // A duplicate returns false and keeps the first handler, while the attempt is still logged.
    if (refused.contains(qMakePair(keyId, modifiers)) || isRegistered(keyId, modifiers))
        return false;
    registrations.append({keyId, modifiers, std::move(handler)});
    return true;
}

void FakeWindowSystem::unregisterAll()
{
    ++unregisterCalls;
    // Only registrations are dropped; attempts, refusals and the window lists stay for the test to
    // inspect.
    registrations.clear();
}

bool FakeWindowSystem::press(qint64 keyId, HotKeyModifiers modifiers)
{
    for (const Registration& registration : std::as_const(registrations)) {
        if (registration.keyId == keyId && registration.modifiers == modifiers) {
            // A copy: the handler may register anew.
            const std::function<void()> handler = registration.handler;
            handler();
            return true;
        }
    }
    return false;
}

bool FakeWindowSystem::isRegistered(qint64 keyId, HotKeyModifiers modifiers) const
{
    for (const Registration& registration : registrations) {
        if (registration.keyId == keyId && registration.modifiers == modifiers)
            return true;
    }
    return false;
}

} // namespace zorvu::test
