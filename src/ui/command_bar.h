#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>

class QScrollArea;
class QToolButton;

namespace zorvu {

class MenuFlyout;

// One entry of a command bar: a button (icon and label; no action shows it disabled),
// optionally wrapped in a tooltip, or a thin separator between groups.
struct CommandBarItem {
    QString label;
    QString glyph; // a name of our icon set
    std::function<void()> onPressed;
    QString tooltip;
    bool separator = false;

    static CommandBarItem button(const QString& label, const QString& glyph, std::function<void()> onPressed = {},
                                 const QString& tooltip = {});
    static CommandBarItem sep();
    bool isEnabled() const { return bool(onPressed); }
};

// A row of commands with a choice of what happens when they do not fit: stay on one line,
// wrap onto further lines, clip, move into an overflow menu (which also holds the secondary
// items), or scroll sideways. A compact bar shows icons without labels, always or while the
// bar is narrower than a threshold.
class CommandBar : public QWidget {
    Q_OBJECT
public:
    enum class Overflow { NoWrap, Wrap, Clip, Dynamic, Scrolling };
    enum class Alignment { Start, End };

    explicit CommandBar(QWidget* parent = nullptr);

    void setPrimaryItems(const QList<CommandBarItem>& items);
    void setSecondaryItems(const QList<CommandBarItem>& items);
    QList<CommandBarItem> primaryItems() const { return m_primary; }
    void setOverflow(Overflow overflow);
    Overflow overflow() const { return m_overflow; }
    void setAlignment(Alignment alignment) { m_alignment = alignment; relayout(); }
    void setCompact(bool always) { m_alwaysCompact = always; relayout(); }
    // Compact while the bar is narrower than `width`; 0 never.
    void setCompactBelow(int width) { m_compactBelow = width; relayout(); }

    // Whether the bar is compact at `width` with these settings.
    static bool compactAt(int width, bool always, int below) { return always || (below > 0 && width < below); }
    bool isCompact() const;

    // The buttons of the primary items in order (nullptr for separators) and the overflow
    // button; what is on the bar now is what is visible.
    QList<QToolButton*> buttons() const { return m_buttons; }
    QToolButton* overflowButton() const { return m_more; }
    // Labels of the primary items shown on the bar right now (separators left out).
    QStringList shownLabels() const;
    // The overflow menu as it is at the current width (primary items that do not fit, then
    // the secondary ones); made afresh on each call and owned by the bar.
    MenuFlyout* overflowMenu();
    void showOverflowMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_overflow == Overflow::Wrap; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void relayout();
    int itemWidth(int index, bool compact) const;
    int arrangeWrapped(int width, bool apply) const;
    int moreWidth() const;

    QList<CommandBarItem> m_primary;
    QList<CommandBarItem> m_secondary;
    QList<QToolButton*> m_buttons;
    QList<int> m_overflowed; // primary indexes in the menu
    QToolButton* m_more = nullptr;
    QPointer<MenuFlyout> m_menu;
    QScrollArea* m_scroll = nullptr;
    CommandBar* m_inner = nullptr; // the one-line bar a scrolling bar moves sideways
    Overflow m_overflow = Overflow::NoWrap;
    Alignment m_alignment = Alignment::Start;
    bool m_alwaysCompact = false;
    int m_compactBelow = 0;
};

// The card a command bar sits on: a small inner margin and rounded corners. Widgets are
// added in a row.
class CommandBarCard : public QFrame {
    Q_OBJECT
public:
    explicit CommandBarCard(QWidget* parent = nullptr);
    void addWidget(QWidget* widget, int stretch = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zorvu
