#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace zorvu::app {

// The floor a window keeps on a screen whose available area is `area`: `minimum`, lowered to
// the area where the screen is smaller. An empty area (no screen known) keeps `minimum`.
QSize floorWithin(const QSize& minimum, const QRect& area);
// Where a window that would like the size `wanted` opens in `area`: no larger than the area,
// no smaller than its floor there, centred, so its title bar is on the screen. An empty area
// gives the floor at the origin.
QRect fitWindow(const QSize& wanted, const QSize& minimum, const QRect& area);
// The available area of the screen `window` is on (or opens on); empty without a screen.
QRect availableAreaOf(const QWidget* window);
// The size of `window` as far as it fits the available area of its screen: what is stored
// for the next start.
QSize storableSize(const QWidget* window);

// The frameless main window. Closing it only hides it: the program lives on in the tray.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Size from the settings (with their floors), minimum 1200 x 800, both within the
    // available area of the window's screen, centred there.
    void setUp();

    // Shows, restores from minimised and raises the window.
    void bringToFront();
    // Swaps the content below the title (the application frame).
    void setContent(QWidget* content);
    void setTitleText(const QString& text);
    // Runs `work` once, after the first paint (or after kFirstPaintWait, should no paint come:
    // a window the display never exposes), while `context` lives. Start-up defers to it what
    // the first picture does not need.
    void afterFirstPaint(QObject* context, std::function<void()> work);
    static constexpr int kFirstPaintWait = 3000;

    static constexpr int kMinWidth = 1200;
    static constexpr int kMinHeight = 800;

signals:
    void closeRequested();
    void shown();
    // Once, after the first frame of the window has been painted and handed to the screen.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    bool m_painted = false;
    bool m_firstPaintDone = false;
};

} // namespace zorvu::app
