#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QPushButton;

namespace zorvu {

class DropDownButton;
class NavigationView;
class ProgressRing;

// The frame of the level-60 family (client version types 1, 2, 5 and 6): the release pane
// with the launch button and its cache menu, the slide strip and the body, which shows the
// section's page for the current release.
class Start60NavPage : public QWidget {
    Q_OBJECT
public:
    explicit Start60NavPage(int section, QWidget* parent = nullptr);

    int section() const { return m_section; }
    // 0 for type 2, 1 for type 1, 2 for type 5 (no pane item then).
    int selectedIndex() const { return m_selectedIndex; }
    // The page in the body; an empty box while the type has none.
    QWidget* body() const { return m_body; }
    bool isBusy() const { return m_busy; }

    NavigationView* releasePane() const { return m_pane; }
    QPushButton* launchButton() const { return m_launch; }
    DropDownButton* cacheMenuButton() const { return m_cacheMenu; }
    QAction* cacheMenuItem() const { return m_cacheItem; }
    ProgressRing* busyRing() const { return m_ring; }

    // The release pane's width for a window `windowWidth` wide, by the interface language.
    static int releasePaneWidth(int windowWidth);

    // Picks the pane index and the body for the current type and section.
    void selectTrueWidget();
    // The user picked pane item `index`: the type changes quietly, the body follows.
    void changeRelease(int index);
    // The launch button.
    void launch();
    // What the launch actions get: they set and clear the busy flag while this shell lives.
    std::function<void()> busyOnCallback();
    std::function<void()> busyOffCallback();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> busySetter(bool busy);
    void setBody(QWidget* body);
    void refreshTopRow();
    void fitReleasePane();

    const int m_section;
    int m_selectedIndex = 0;
    bool m_busy = false;
    NavigationView* m_pane = nullptr;
    QWidget* m_launchGroup = nullptr;
    QPushButton* m_launch = nullptr;
    DropDownButton* m_cacheMenu = nullptr;
    QAction* m_cacheItem = nullptr;
    ProgressRing* m_ring = nullptr;
    QWidget* m_bodyBox = nullptr;
    QPointer<QWidget> m_body;
};

} // namespace zorvu
