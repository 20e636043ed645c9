#pragma once

#include "app/zv_keyboard.h"
#include "ui/page.h"

#include <QPointer>

class QPushButton;
class QVBoxLayout;

namespace zorvu {
class DropDownButton;
}

namespace zorvu::app {

// The boss key page: what the boss key does, its two hotkeys, and the windows it hid, each
// of which can be brought back on its own. It follows keyboardConsole while it lives.
class BossBreakerPage : public ScrollablePage {
    Q_OBJECT
public:
    explicit BossBreakerPage(QWidget* parent = nullptr);

    // Reads the hotkeys and the hidden windows again.
    void redraw();

protected:
    QWidget* buildHeader() override;
    QList<QWidget*> buildScrollable() override;

private:
    struct HotKeyRow {
        HotKey* hotKey = nullptr;
        QPointer<DropDownButton> modifier;
        QPointer<QPushButton> key;
    };

    QWidget* hotKeyCard(const QString& title, HotKey& hotKey, const QString& objectName, HotKeyRow& row);
    void recordKey(HotKey& hotKey);
    void fillWindowList();

    HotKeyRow m_come;
    HotKeyRow m_go;
    QPointer<QWidget> m_windows;
};

} // namespace zorvu::app
