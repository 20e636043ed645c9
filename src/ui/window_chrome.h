#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class QWindow;

namespace zorvu {

enum class Brightness { Light, Dark };

// A strip of a frameless window that moves the window when dragged with the left button.
// The window manager moves the window where it can; elsewhere (offscreen, some X11
// setups) the area moves it itself.
class DragArea : public QWidget {
    Q_OBJECT
public:
    explicit DragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_manualDrag = false;
    QPoint m_grabOffset;   // global press position minus the window's top-left
};

// Resizes a frameless window from its edges and corners: the cursor changes within
// `border` pixels of an edge and a press there starts the resize. It watches the native
// window, which sees every pointer move, also over children that do not track the mouse.
class WindowResizer : public QObject {
    Q_OBJECT
public:
    explicit WindowResizer(QWidget* window, int border = 6);
    ~WindowResizer() override;

    // The edges under a point in window coordinates (empty when none).
    Qt::Edges edgesAt(const QPoint& windowPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    bool handlePointer(QEvent* event);
    void updateCursor(Qt::Edges edges);
    void resizeManually(const QPoint& globalPos);

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    int m_border;
    Qt::Edges m_cursorEdges;
    bool m_overrideCursor = false;
    Qt::Edges m_dragEdges;   // set while a manual resize runs
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
};

// A title-bar button with hover and pressed shading around any content. The content
// takes no pointer events: the whole box is the button.
class HeaderCaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Scheme {
        QColor normal, hovered, pressed;
    };

    static HeaderCaptionButton* create(Brightness brightness, QWidget* child, std::function<void()> action,
                                       QWidget* parent = nullptr);

    static Scheme scheme(Brightness brightness);
    void setScheme(const Scheme& scheme);
    // The fill drawn now: pressed wins over hovering.
    QColor backgroundColor() const;
    bool isHovering() const { return m_hovering; }
    bool isPressed() const { return m_pressed; }
    QWidget* child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    HeaderCaptionButton(Brightness brightness, QWidget* child, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onEntered(bool hovering);
    void onActive(bool pressed);

    Scheme m_scheme;
    QPointer<QWidget> m_child;
    bool m_hovering = false;
    bool m_pressed = false;
};

// Minimise, maximise or restore, and close for a frameless window. Close asks the window
// to close; a window that should stay in the tray answers by hiding.
class WindowButtons : public QWidget {
    Q_OBJECT
public:
    explicit WindowButtons(QWidget* parent = nullptr);

    QAbstractButton* minimizeButton() const { return m_minimize; }
    QAbstractButton* maximizeButton() const { return m_maximize; }
    QAbstractButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchWindow();
    void updateMaximizeGlyph();

    HeaderCaptionButton* m_minimize = nullptr;
    HeaderCaptionButton* m_maximize = nullptr;
    HeaderCaptionButton* m_close = nullptr;
    QPointer<QWidget> m_watched;
};

} // namespace zorvu
