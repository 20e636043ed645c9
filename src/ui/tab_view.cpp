/*
 * Keeps three per-tab sequences in step by index: the strip's tabs, the stacked widget's bodies,
 * and m_texts, which holds each tab's full text because compact mode blanks the strip's text.
 * Insert, remove and move change all three. Each then sets the stack's page from the bar's current
 * index and reruns refreshCloseButtons and refreshFaces. Hover for OnHover close buttons comes
 * from an event filter on the bar that records m_hovered. TabStrip reads the view's m_width as a
 * friend to size each tab.
 */
#include "ui/tab_view.h"

#include "ui/app_theme.h"
#include "ui/buttons.h"
#include "ui/icons.h"
#include "ui/tab_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zorvu {

namespace {
// kEqualMaxWidth caps every tab in Equal mode; kCompactIconWidth is the width of a non-current tab
// in Compact mode before its close button is added.
constexpr int kEqualMaxWidth = 240;
constexpr int kCompactIconWidth = 48;
}

// A tab bar whose tab widths follow the view's width behaviour.
class TabStrip : public TabBar {
public:
    explicit TabStrip(TabView* view) : TabBar(view), m_view(view) {}

protected:
    // SizeToContent keeps the style's hint. Equal gives every tab the widest natural width, capped
    // at 240: natural widths 90 and 150 both become 150, while 90 and 310 both become 240. Compact
    // shrinks only the non-current tabs, whose text refreshFaces has cleared: with a shown 20-px
    // close button a tab is 48 + 20 + 4 = 72 px wide.
    QSize tabSizeHint(int index) const override
    {
        QSize hint = QTabBar::tabSizeHint(index);
        switch (m_view->m_width) {
        case TabWidthBehavior::SizeToContent:
            break;
        case TabWidthBehavior::Equal: {
            int widest = 0;
            for (int i = 0; i < count(); ++i)
                widest = std::max(widest, QTabBar::tabSizeHint(i).width());
            hint.setWidth(std::min(widest, kEqualMaxWidth));
            break;
        }
        case TabWidthBehavior::Compact:
            if (index != currentIndex()) {
                // The close button may be absent or hidden; a hidden one adds no width.
                const QWidget* close = tabButton(index, QTabBar::RightSide);
                hint.setWidth(kCompactIconWidth + (close && !close->isHidden() ? close->width() + 4 : 0));
            }
            break;
        }
        return hint;
    }

private:
    TabView* m_view;
};

TabView::TabView(QWidget* parent)
    : QWidget(parent), m_bar(new TabStrip(this)), m_stack(new QStackedWidget), m_add(new IconButton(QString::fromLatin1(icons::Add), 16))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget;
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(4);
    m_bar->setMovable(true);
    // Not expanding, so tabs keep the widths tabSizeHint gives instead of stretching over the bar.
    m_bar->setExpanding(false);
    m_bar->setElideMode(Qt::ElideRight);
    m_bar->setDocumentMode(true);
    m_bar->setDrawBase(false);
    m_bar->setUsesScrollButtons(true);
    // Mouse tracking makes MouseMove reach the event filter without a pressed button, which
    // hover-only close buttons need.
    m_bar->setMouseTracking(true);
    m_bar->installEventFilter(this);
    m_bar->setIconSize(QSize(16, 16));
    m_bar->setStyleSheet(QStringLiteral(
                             "QTabBar::tab { background: transparent; color: %1; padding: 8px 12px; min-height: 20px;"
                             " border-top-left-radius: 6px; border-top-right-radius: 6px; }"
                             "QTabBar::tab:hover { background: rgba(255,255,255,10); }"
                             "QTabBar::tab:selected { background: %2; color: %3; }")
                             .arg(AppTheme::secondaryTextColor().name(), AppTheme::cardColor().name(),
                                  AppTheme::textColor().name()));
    m_add->setToolTip(QStringLiteral("Add"));
    m_add->setAccessibleName(QStringLiteral("Add"));
    // The stretch after the add button takes the spare room, so the add button follows the last
    // tab rather than the row's right edge.
    stripLayout->addWidget(m_bar, 0, Qt::AlignBottom);
    stripLayout->addWidget(m_add, 0, Qt::AlignVCenter);
    stripLayout->addStretch(1);
    layout->addWidget(strip);
    layout->addWidget(m_stack, 1);

    connect(m_add, &QAbstractButton::clicked, this, &TabView::addRequested);
    // The stack follows the bar. In Compact mode the faces change too, because which tab shows its
    // text depends on the current tab.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        if (m_width == TabWidthBehavior::Compact)
            refreshFaces();
        emit currentChanged(index);
    });
    // The body and the text move with the same from/to as the tab. The page is then set again from
    // the bar, since removing and reinserting the body can leave another page current.
    connect(m_bar, &QTabBar::tabMoved, this, [this](int from, int to) {
        QWidget* body = m_stack->widget(from);
        m_stack->removeWidget(body);
        m_stack->insertWidget(to, body);
        m_stack->setCurrentIndex(m_bar->currentIndex());
        m_texts.move(from, to);
        emit tabMoved(from, to);
    });
}

int TabView::addTab(const TabItem& tab)
{
    insertTab(count(), tab);
    // After the insert at the end, the new tab's index is count() - 1.
    return count() - 1;
}

void TabView::insertTab(int index, const TabItem& tab)
{
    // Out-of-range indexes are clamped, so -1 inserts first and any index past the end appends; a
    // null body is replaced by an empty widget.
    index = std::clamp(index, 0, count());
    QWidget* body = tab.body ? tab.body : new QWidget;
    // The text and the body go in before the bar's tab, because inserting into the bar can emit
    // currentChanged, and its handler already reads m_texts and the stack at that index.
    m_texts.insert(index, tab.text);
    m_stack->insertWidget(index, body);
    m_bar->insertTab(index, tab.icon, tab.text);
    m_bar->setAccessibleTabName(index, tab.accessibleName);
    m_bar->setTabToolTip(index, tab.text);
    auto* close = new IconButton(QString::fromLatin1(icons::Cancel), 10);
    close->setFixedSize(20, 20);
    close->setAccessibleName(QStringLiteral("Close tab"));
    connect(close, &QAbstractButton::clicked, this, [this, close] {
        // The index is looked up at click time, because the tab may have moved since this button
        // was made. The view only asks; the owner calls removeTab.
        const int at = indexOfCloseButton(close);
        if (at >= 0)
            emit closeRequested(at);
    });
    m_bar->setTabButton(index, QTabBar::RightSide, close);
    m_stack->setCurrentIndex(m_bar->currentIndex());
    refreshCloseButtons();
    refreshFaces();
}

void TabView::removeTab(int index)
{
    // Indexes outside the range are ignored.
    if (index < 0 || index >= count())
        return;
    QWidget* body = m_stack->widget(index);
    // The text goes before the bar's tab, since removeTab on the bar can emit currentChanged and
    // the handler reads m_texts. The body is deleted, as the view owns it.
    m_texts.removeAt(index);
    m_bar->removeTab(index);
    m_stack->removeWidget(body);
    delete body;
    m_stack->setCurrentIndex(m_bar->currentIndex());
    // Indexes after the removed tab shift down, so the stored hover no longer names the right tab.
    m_hovered = -1;
    refreshCloseButtons();
    refreshFaces();
}

void TabView::moveTab(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    m_bar->moveTab(from, to); // emits tabMoved, which moves the body along
}

int TabView::count() const
{
    return m_bar->count();
}

QString TabView::tabText(int index) const
{
    // value() yields an empty string out of range, and the full text even while Compact blanks the
    // tab's face.
    return m_texts.value(index);
}

QString TabView::tabAccessibleName(int index) const
{
    return m_bar->accessibleTabName(index);
}

QWidget* TabView::body(int index) const
{
    return m_stack->widget(index);
}

int TabView::currentIndex() const
{
    return m_bar->currentIndex();
}

void TabView::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(index);
}

void TabView::setTabWidthBehavior(TabWidthBehavior behavior)
{
    m_width = behavior;
    refreshFaces();
}

void TabView::setCloseButtonVisibility(CloseButtonVisibility visibility)
{
    m_close = visibility;
    refreshCloseButtons();
}

void TabView::setShowScrollButtons(bool on)
{
    m_bar->setUsesScrollButtons(on);
}

bool TabView::showScrollButtons() const
{
    return m_bar->usesScrollButtons();
}

QTabBar* TabView::tabBar() const
{
    return m_bar;
}

QAbstractButton* TabView::addButton() const
{
    return m_add;
}

QAbstractButton* TabView::closeButton(int index) const
{
    if (m_close == CloseButtonVisibility::Never)
        return nullptr;
    // Under Never the button still exists but is hidden; returning nullptr keeps callers from
    // showing it.
    return qobject_cast<QAbstractButton*>(m_bar->tabButton(index, QTabBar::RightSide));
}

bool TabView::closeButtonShown(int index) const
{
    const QWidget* button = m_bar->tabButton(index, QTabBar::RightSide);
    // isHidden is checked rather than isVisible, so the answer does not depend on the bar being on
    // screen.
    return button && !button->isHidden();
}

int TabView::indexOfCloseButton(QObject* button) const
{
    for (int i = 0; i < count(); ++i)
        if (m_bar->tabButton(i, QTabBar::RightSide) == button)
            return i;
    return -1;
}

void TabView::refreshCloseButtons()
{
    for (int i = 0; i < count(); ++i) {
        QWidget* button = m_bar->tabButton(i, QTabBar::RightSide);
        if (!button)
            continue;
        // Always shows each button, OnHover shows only the hovered tab's button, and Never hides
        // them all.
        const bool shown = m_close == CloseButtonVisibility::Always
                           || (m_close == CloseButtonVisibility::OnHover && i == m_hovered);
        button->setVisible(shown);
    }
    // Hidden buttons still take their room; keep the widths honest.
    m_bar->updateGeometry();
    m_bar->adjustSize();
}

void TabView::refreshFaces()
{
    for (int i = 0; i < count(); ++i) {
        // Only non-current tabs lose their text in Compact; their tooltip, set on insert, still
        // carries it.
        const bool iconOnly = m_width == TabWidthBehavior::Compact && i != m_bar->currentIndex();
        m_bar->setTabText(i, iconOnly ? QString() : m_texts.value(i));
    }
    m_bar->updateGeometry();
    m_bar->adjustSize();
}

bool TabView::eventFilter(QObject* watched, QEvent* event)
{
    // Hover is tracked only for OnHover. Both move events map the pointer to a tab index (-1 off
    // the tabs), Leave clears it, and the buttons refresh only when the index changes.
    if (watched == m_bar && m_close == CloseButtonVisibility::OnHover) {
        int hovered = m_hovered;
        if (event->type() == QEvent::MouseMove)
            hovered = m_bar->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::HoverMove)
            hovered = m_bar->tabAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            hovered = -1;
        if (hovered != m_hovered) {
            m_hovered = hovered;
            refreshCloseButtons();
        }
    }
    // The filter never consumes events itself, so the bar still handles them.
    return QWidget::eventFilter(watched, event);
}

} // namespace zorvu
