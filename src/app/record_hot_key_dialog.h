#pragma once

#include "app/zv_keyboard.h"
#include "ui/content_dialog.h"

#include <QList>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;

namespace zorvu::app {

// Asks for the new key of a hotkey: every key press while it is open is recorded (Escape and
// Tab included, which therefore neither close it nor move the focus); OK hands the latest
// recording over and closes, Cancel closes with nothing.
class RecordHotKeyDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(const HotKey&)>;

    RecordHotKeyDialog(QWidget* owner, Callback callback);

    // Opens the dialog; it deletes itself once closed.
    void start();
    const std::optional<HotKey>& recorded() const { return m_recorded; }
    // What the framed box shows for a recording: "shift+keyA".
    static QString describe(const HotKey& combination);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* initialFocus() override;

private:
    bool isMine(QObject* watched) const;
    void keyDown(const QKeyEvent* event);
    void keyUp(const QKeyEvent* event);

    Callback m_callback;
    std::optional<HotKey> m_recorded;
    QList<const KeyRow*> m_held;
    QLabel* m_box;
};

} // namespace zorvu::app
