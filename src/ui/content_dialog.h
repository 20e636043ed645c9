#pragma once

#include <QPointer>
#include <QWidget>

class QColor;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zorvu {

// The look of dialog buttons: plain, or filled with the accent colour (accentButtonColors).
void styleDialogButton(QPushButton* button, bool accent);
// A button filled with one colour of the toolkit's palette, white text (filledButtonColors:
// a fill too light for white is darkened).
void styleFilledButton(QPushButton* button, const QColor& fill);

// A dimmed layer over the whole window of its owner with one centred panel. While open it
// keeps clicks, focus and shortcuts away from the window below; clicks on the dimmed part do
// nothing. It follows the window's size and goes away with its owner without a word.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ModalOverlay(QWidget* owner);
    ~ModalOverlay() override;

    bool isOpen() const { return m_open; }
    // The widget subclasses fill; the overlay paints its background.
    QWidget* panel() const { return m_panel; }

    // The panel is as wide as `preferredWidth` (its size hint when 0) but never larger than
    // `maximum` nor the window.
    void setPanelSize(int preferredWidth, const QSize& maximum);

    // The overlay that takes input over `window` now, if any.
    static ModalOverlay* topmostFor(const QWidget* window);

protected:
    void openOverlay();
    void closeOverlay();
    virtual void escapePressed() {}
    // Where the keyboard goes on opening; null gives the overlay itself.
    virtual QWidget* initialFocus() { return nullptr; }
    // Where the panel's background goes; subclasses may paint more on top.
    virtual void paintPanel(QPainter& painter, const QRect& panelRect);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void focusInside();
    bool owns(const QWidget* widget) const;

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_previousFocus;
    QWidget* m_panel;
    int m_preferredWidth = 0;
    QSize m_maximum{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    bool m_open = false;
};

// A modal dialog over its window: title, content (plain text or a widget) and up to three
// buttons. It does not block: open() returns at once and finished() reports how it ended.
// Escape closes it with no result; clicks on the dimmed barrier do nothing.
class ContentDialog : public ModalOverlay {
    Q_OBJECT
public:
    enum class Result { None, Primary, Secondary, Close };
    Q_ENUM(Result)

    explicit ContentDialog(QWidget* owner);

    void setTitle(const QString& title);
    // A close cross at the right of the title row: it ends the dialog with Result::None, as
    // Escape does, and reports no button. Off by default.
    void setCloseCross(bool on);
    QToolButton* closeCross() const { return m_cross; }
    void setContent(const QString& text);
    // Takes ownership; replaces the text content.
    void setContentWidget(QWidget* widget);
    QWidget* contentWidget() const { return m_contentWidget; }

    // A button shows only while its text is not empty.
    void setPrimaryButtonText(const QString& text);
    void setSecondaryButtonText(const QString& text);
    void setCloseButtonText(const QString& text);
    // The accent-filled button; Result::None for none.
    void setDefaultButton(Result button);
    QPushButton* button(Result which) const;

    // When off, a button press only emits buttonClicked() and the caller ends the dialog
    // with done() (after checking input, say). On by default.
    void setClosesOnButton(bool on) { m_closesOnButton = on; }
    // Puts the close button at the left of the row, so the primary action sits at the
    // lower right (for a dialog whose text points there).
    void setCloseButtonFirst(bool first);
    // A widget at the left of the button row (a tick that goes with the buttons); takes
    // ownership.
    void setFooterWidget(QWidget* widget);

    void open();
    // Opens a dialog made only for this showing: it deletes itself once finished.
    void openOnce();
    void done(Result result);
    Result result() const { return m_result; }

signals:
    void buttonClicked(zorvu::ContentDialog::Result button);
    void finished(zorvu::ContentDialog::Result result);

protected:
    void escapePressed() override;
    QWidget* initialFocus() override;
    void paintPanel(QPainter& painter, const QRect& panelRect) override;

private:
    void onButton(Result which);
    void restyleButtons();
    void updateTitleRow();

    QWidget* m_titleRow;
    QLabel* m_title;
    QToolButton* m_cross;
    QLabel* m_content;
    QPointer<QWidget> m_contentWidget;
    QVBoxLayout* m_body;
    QWidget* m_footer;
    QPushButton* m_primary;
    QPushButton* m_secondary;
    QPushButton* m_close;
    QPointer<QWidget> m_footerWidget;
    Result m_default = Result::None;
    Result m_result = Result::None;
    bool m_closesOnButton = true;
};

// The confirmation before deleting something a user shared: "Cancel", and "Delete" in red.
// A button press only reports buttonClicked(); the caller sends the request and ends the
// dialog (it opens once).
ContentDialog* openDeleteConfirmation(QWidget* owner, const QString& title, const QString& text);

} // namespace zorvu
