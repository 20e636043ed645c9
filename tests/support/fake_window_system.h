#pragma once

#include "platform/window_system.h"

#include <QList>
#include <QPair>
#include <QTest>

namespace zorvu {
// How QCOMPARE shows a Win.
inline char* toString(const Win& win)
{
    return QTest::toString(QStringLiteral("{%1, \"%2\"}").arg(win.hwnd).arg(win.title));
}
} // namespace zorvu

namespace zorvu::test {

// Stands in for the operating system's windows and hotkeys: records every call, lets a
// test press a registered combination and choose the window in front. Puts itself in
// place while it lives.
class FakeWindowSystem : public WindowSystem {
public:
    struct Registration {
        qint64 keyId = 0;
        HotKeyModifiers modifiers;
        std::function<void()> handler;
    };

    FakeWindowSystem();
    ~FakeWindowSystem() override;

    bool registerHotKey(qint64 keyId, HotKeyModifiers modifiers, std::function<void()> handler) override;
    void unregisterAll() override;
    Win frontWindow() override { return front; }
    void hideWindow(quintptr hwnd) override { hidden.append(hwnd); }
    void showWindow(quintptr hwnd) override { shown.append(hwnd); }

    // Runs the handler registered for the combination; false when none is.
    bool press(qint64 keyId, HotKeyModifiers modifiers);
    bool isRegistered(qint64 keyId, HotKeyModifiers modifiers) const;
    // Another program holds the combination: registering it fails.
    void refuse(qint64 keyId, HotKeyModifiers modifiers) { refused.append({keyId, modifiers}); }

    Win front;
    QList<Registration> registrations;
    QList<QPair<qint64, HotKeyModifiers>> refused;
    QList<QPair<qint64, HotKeyModifiers>> attempts; // every registerHotKey call, in order
    QList<quintptr> hidden;
    QList<quintptr> shown;
    int unregisterCalls = 0;
};

} // namespace zorvu::test
