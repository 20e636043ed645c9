#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QPushButton;

namespace zorvu {

class DropDownButton;
class NavigationView;
class ProgressRing;

// A launch action: busy-on when it starts working, busy-off when it is done.
using LaunchAction = void (*)(std::function<void()> busyOn, std::function<void()> busyOff);

// One client release of a family: where it sits in the release pane and what the shell does
// for it.
struct NavRelease {
    int type = 0;
    // Empty for a release the pane offers no item for (it is only reached through a stored
    // setting); such releases come last, and the pane highlights nothing while one is current.
    QString label;
    QString itemName;
    LaunchAction launch = nullptr;
    // The section-1 page of the release.
    QWidget* (*launchPage)() = nullptr;
};

// What tells one family's shell from another's.
struct NavFamily {
    QString objectName;
    // Logged each time the body is chosen.
    QString debugLine;
    // In pane order; the index of a release is its selected index.
    QList<NavRelease> releases;
    // The release whose cache folder is "Cache"; the others' is "WDB".
    int cacheType = 0;
    // Whether section 10 shows the practice realm page.
    bool practiceRealm = false;
};

// The frame of a client family: the release pane with the launch button and its cache menu,
// the slide strip and the body, which shows the section's page for the current release.
// The section is fixed for the shell's life; a release change inside it is quiet.
class FamilyNavPage : public QWidget {
    Q_OBJECT
public:
    FamilyNavPage(NavFamily family, int section, QWidget* parent = nullptr);

    int section() const { return m_section; }
    const NavFamily& family() const { return m_family; }
    // The position of the current release in the family's table.
    int selectedIndex() const { return m_selectedIndex; }
    // The page in the body; an empty box while the type is none of the family's releases.
    QWidget* body() const { return m_body; }
    bool isBusy() const { return m_busy; }

    NavigationView* releasePane() const { return m_pane; }
    QWidget* bodyBox() const { return m_bodyBox; }
    QPushButton* launchButton() const { return m_launch; }
    DropDownButton* cacheMenuButton() const { return m_cacheMenu; }
    QAction* cacheMenuItem() const { return m_cacheItem; }
    ProgressRing* busyRing() const { return m_ring; }

    // The release pane's width for a window `windowWidth` wide, by the interface language.
    static int releasePaneWidth(int windowWidth);

    // Picks the pane index and the body for the current type and section; a type outside
    // the family leaves both as they are.
    void selectTrueWidget();
    // The user picked pane item `index`: the type changes quietly, the body follows.
    void changeRelease(int index);
    // The launch button: the current release's action; nothing for a type outside the family.
    void launch();
    // What the launch actions get: they set and clear the busy flag while this shell lives.
    std::function<void()> busyOnCallback();
    std::function<void()> busyOffCallback();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int releaseIndex(int type) const;
    // Sections whose page a release keeps for the shell's life.
    bool isKept(int section) const;
    QWidget* createBody(int type);
    QWidget* keptBody(int type);
    std::function<void()> busySetter(bool busy);
    void setBody(QWidget* body);
    void refreshTopRow();
    void fitReleasePane();

    const NavFamily m_family;
    const int m_section;
    int m_selectedIndex = 0;
    bool m_busy = false;
    NavigationView* m_pane = nullptr;
    QWidget* m_launchGroup = nullptr;
    QPushButton* m_launch = nullptr;
    DropDownButton* m_cacheMenu = nullptr;
    QAction* m_cacheItem = nullptr;
    QWidget* m_ringSlot = nullptr;
    ProgressRing* m_ring = nullptr;
    QWidget* m_bodyBox = nullptr;
    QPointer<QWidget> m_body;
    // The kept page of each release, by client version type.
    QHash<int, QPointer<QWidget>> m_kept;
};

} // namespace zorvu
