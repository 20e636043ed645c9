#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QStackedWidget;
class QTabBar;

namespace zorvu {

class IconButton;
class TabStrip;

// One tab: its face (text, icon, the name screen readers announce) and the body shown
// while it is current. The view takes the body.
struct TabItem {
    QString text;
    QIcon icon;
    QString accessibleName;
    QWidget* body = nullptr;
};

enum class TabWidthBehavior { SizeToContent, Equal, Compact };
enum class CloseButtonVisibility { Never, Always, OnHover };

// Tabs over the body of the current one, with an add button after the last tab. Adding and
// closing are the owner's: the view asks through addRequested() and closeRequested() and
// the owner inserts or removes. Dragging a tab reorders at once and reports the move with
// final indexes (the tab from `from` now sits at `to`); the current tab stays current.
class TabView : public QWidget {
    Q_OBJECT
public:
    explicit TabView(QWidget* parent = nullptr);

    int addTab(const TabItem& tab);
    void insertTab(int index, const TabItem& tab);
    // Deletes the tab's body.
    void removeTab(int index);
    void moveTab(int from, int to);
    int count() const;
    QString tabText(int index) const;
    QString tabAccessibleName(int index) const;
    QWidget* body(int index) const;

    int currentIndex() const;
    void setCurrentIndex(int index);

    void setTabWidthBehavior(TabWidthBehavior behavior);
    TabWidthBehavior tabWidthBehavior() const { return m_width; }
    void setCloseButtonVisibility(CloseButtonVisibility visibility);
    CloseButtonVisibility closeButtonVisibility() const { return m_close; }
    void setShowScrollButtons(bool on);
    bool showScrollButtons() const;

    QTabBar* tabBar() const;
    QAbstractButton* addButton() const;
    // nullptr while the visibility hides it for good.
    QAbstractButton* closeButton(int index) const;
    // Whether the close button of `index` shows now (hover counts for onHover).
    bool closeButtonShown(int index) const;

signals:
    void currentChanged(int index);
    void addRequested();
    void closeRequested(int index);
    void tabMoved(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TabStrip;
    void refreshFaces();
    void refreshCloseButtons();
    int indexOfCloseButton(QObject* button) const;

    TabStrip* m_bar;
    QStackedWidget* m_stack;
    IconButton* m_add;
    QList<QString> m_texts;
    TabWidthBehavior m_width = TabWidthBehavior::SizeToContent;
    CloseButtonVisibility m_close = CloseButtonVisibility::Always;
    int m_hovered = -1;
};

} // namespace zorvu
