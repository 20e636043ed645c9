#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace zorvu {

// One entry of the navigation pane.
struct PaneItem {
    enum class Kind { Item, Link, Separator, Header, Expander };

    Kind kind = Kind::Item;
    QString title;
    QString icon;       // glyph name of the icon set; empty: no icon
    // A picture in the icon's place, read by path (callers hand resource paths, ":/..."),
    // drawn as it is rather than in the text colour.
    QString picture;
    // Without icon or picture the title still starts where the titles beside icons start.
    bool iconSpace = false;
    QString key;
    std::function<void()> onTap;
    // Shown as the content while the item is selected; the view takes ownership. Without
    // a body the view shows the content given by setContent().
    QPointer<QWidget> body;
    QString url;        // link items open it in the browser and are never selected
    QString infoBadge;  // a small count beside the title
    bool enabled = true;
    // Expanders: the entries shown under it while it is open (items and headers).
    QList<PaneItem> children;
    bool expanded = false;
    // A small glyph at the end of the row (expanders: their chevron) and its size.
    QString trailingIcon;
    int trailingIconSize = 8;

    static PaneItem item(const QString& title, const QString& icon, const QString& key,
                         std::function<void()> onTap = {});
    static PaneItem link(const QString& title, const QString& icon, const QString& key, const QString& url);
    static PaneItem separator();
    static PaneItem header(const QString& title);
    // An item that opens and closes the entries under it; it is selected like an item.
    static PaneItem expander(const QString& title, const QString& icon, const QString& key,
                             const QList<PaneItem>& children);

    // Items, links and expanders count for the selected index (an expander's children right
    // after it); separators and headers do not.
    bool isSelectable() const { return kind == Kind::Item || kind == Kind::Link || kind == Kind::Expander; }
};

// Minimal shows only a menu button until the pane is opened; compact shows icons. In both the
// opened pane lies over the content.
enum class PaneDisplayMode { Open, Compact, Top, Auto, Minimal };
// How a newly selected body comes in: the view's own (none), rising and fading in, growing
// in from the middle, or sliding in from the left.
enum class BodyTransition { Default, Entrance, DrillIn, HorizontalFromLeft };
enum class IndicatorStyle { Sticky, End };

// A navigation pane (left, or a bar on top) beside the content it switches. The selection
// indicator follows the selected item, also when the pane scrolls or is laid out anew.
// Selected indexes count the selectable entries of the items and then of the footer items.
class NavigationView : public QWidget {
    Q_OBJECT
public:
    explicit NavigationView(QWidget* parent = nullptr);
    ~NavigationView() override;

    // The bar above pane and content: `title` takes the free width, `actions` sits at the
    // right end. Without both the bar is hidden. The view takes ownership.
    void setAppBar(QWidget* title, QWidget* actions = nullptr);
    QWidget* appBar() const { return m_appBar; }
    static constexpr int kAppBarHeight = 50;

    // Shown above the items (open mode) or before them (top mode). The view takes ownership.
    void setPaneHeader(QWidget* header);
    QWidget* paneHeader() const { return m_paneHeader; }

    void setItems(const QList<PaneItem>& items);
    void setFooterItems(const QList<PaneItem>& items);
    const QList<PaneItem>& items() const { return m_items; }
    const QList<PaneItem>& footerItems() const { return m_footer; }
    int selectableCount() const;
    // The entry at a selected index; nullptr outside the range.
    const PaneItem* itemAt(int index) const;

    int selectedIndex() const { return m_selected; }
    // An index without an entry (such as -1) selects nothing and hides the indicator.
    void setSelectedIndex(int index);

    void setDisplayMode(PaneDisplayMode mode);
    PaneDisplayMode displayMode() const { return m_mode; }
    // Auto resolves by width: open from kAutoOpenWidth on, compact below.
    PaneDisplayMode effectiveDisplayMode() const;
    static constexpr int kAutoOpenWidth = 1008;

    void setOpenPaneWidth(int width);
    int openPaneWidth() const { return m_openWidth; }
    void setTopPaneHeight(int height);

    void setIndicatorStyle(IndicatorStyle style);
    IndicatorStyle indicatorStyle() const { return m_indicatorStyle; }
    static void setIndicatorDuration(std::chrono::milliseconds duration);
    // This view's own timing, in place of the shared duration (and the linear curve).
    void setIndicatorTiming(std::chrono::milliseconds duration, const QEasingCurve& curve);
    std::chrono::milliseconds indicatorDuration() const;
    QEasingCurve indicatorCurve() const;

    void setBodyTransition(BodyTransition transition) { m_transition = transition; }
    BodyTransition bodyTransition() const { return m_transition; }

    // Compact mode offers a menu button that opens the pane over the content only when asked
    // (the home frame's compact pane stays a plain strip of icons).
    void setCompactPaneToggle(bool on);
    // Compact (with the toggle) and minimal modes: the pane opened over the content.
    bool isPaneOpen() const { return m_paneOpen; }
    void setPaneOpen(bool open);
    // The button that opens and closes the pane; nullptr in open and top modes.
    QAbstractButton* menuButton() const { return m_menuButton; }
    // Expands or collapses the expander at a selected index.
    void setExpanded(int index, bool expanded);
    bool isExpanded(int index) const;

    // The content shown while the selected entry has no body; the view takes ownership and
    // deletes the content it replaces.
    void setContent(QWidget* content);
    // The widget shown in the content area now.
    QWidget* currentContent() const;

    // The pane's button of a selected index (for tests and showcases).
    QWidget* itemWidget(int index) const;
    QWidget* indicator() const { return m_indicator; }
    // Where the pane's entries take room, in `reference`'s coordinates: the item list
    // (all of its visible part when it scrolls) and each footer entry. Empty in top mode.
    QList<QRect> entryAreas(QWidget* reference) const;
    // Where the indicator should be for the selected item, in the pane's coordinates.
    QRect indicatorTarget() const;

signals:
    void selectedIndexChanged(int index);
    // A click on an enabled item or a link, after the selection changed.
    void itemTapped(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildPane();
    void addEntries(QBoxLayout* layout, const QList<PaneItem>& entries, int firstIndex, PaneDisplayMode mode);
    // Returns the index after the entries (hidden children included).
    int addEntriesAt(QBoxLayout* layout, const QList<PaneItem>& entries, int firstIndex, PaneDisplayMode mode, int depth);
    void tap(int index);
    void showSelectedContent();
    void moveIndicator(bool animate);
    void adoptBodies(const QList<PaneItem>& entries);
    void dropBodiesNotIn(const QList<PaneItem>& kept);
    PaneItem* entryAt(int index);
    void animateBody(QWidget* body);
    void placeOverlay();

    QWidget* m_appBar = nullptr;
    QHBoxLayout* m_appBarLayout = nullptr;
    QPointer<QWidget> m_appBarTitle;
    QPointer<QWidget> m_appBarActions;
    QBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_pane = nullptr;
    QScrollArea* m_itemScroll = nullptr;
    QPointer<QWidget> m_paneHeader;
    QWidget* m_indicator = nullptr;
    QVariantAnimation* m_indicatorAnimation = nullptr;
    QRect m_indicatorFrom;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_contentFrame = nullptr;
    QPointer<QWidget> m_content;

    QList<PaneItem> m_items;
    QList<PaneItem> m_footer;
    QList<QWidget*> m_buttons;   // by selected index
    int m_selected = -1;
    PaneDisplayMode m_mode = PaneDisplayMode::Open;
    PaneDisplayMode m_builtMode = PaneDisplayMode::Open;
    IndicatorStyle m_indicatorStyle = IndicatorStyle::Sticky;
    int m_openWidth = 185;
    std::optional<std::chrono::milliseconds> m_ownDuration;
    QEasingCurve m_curve = QEasingCurve::Linear;
    BodyTransition m_transition = BodyTransition::Default;
    bool m_paneOpen = false;
    bool m_compactToggle = false;
    QAbstractButton* m_menuButton = nullptr;
    QWidget* m_scrim = nullptr;
    QWidget* m_compactSpacer = nullptr;
    int m_topHeight = 40;
};

} // namespace zorvu
