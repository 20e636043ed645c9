#pragma once

#include <QLabel>
#include <QList>
#include <QString>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zorvu {

class Card;
class ToggleSwitch;

// Small building blocks the launch pages share.
namespace pagekit {

// One line of plain text that never pushes its neighbours aside: narrower than its text,
// it shows the text cut with an ellipsis (in the middle for a path, so the file name
// stays) and the whole text as a tooltip. text() is always the whole text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(Qt::TextElideMode mode, int widestHint = 420, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Qt::TextElideMode m_mode;
    int m_widestHint;
};

// A plain-text label in the body style; `secondary` draws it grey.
QLabel* label(const QString& text, bool secondary = false);
// A path shown at the right end of a card: one line, cut in the middle when narrow.
QLabel* pathLabel();
// A plain-text label in the highlight colour (warnings and notes that matter).
QLabel* highlightedLabel(const QString& text);
// A flat accent-coloured text button that opens `address` in the browser.
QPushButton* linkButton(const QString& text, const QString& address);
// A button with a glyph of the icon set before its text.
QPushButton* iconButton(const QString& icon, const QString& text);
// The red Save-style button.
void makeAlertButton(QPushButton* button);

// A title with the "Documentation" link to `address` after it.
QWidget* titleWithLink(const QString& title, const QString& address);
// The right end of a card: `widgets` side by side, 12 apart.
QWidget* trailingRow(const QList<QWidget*>& widgets);

// A description line of a setting card; highlighted lines stand out.
struct Line {
    QString text;
    bool highlighted = false;
    bool oneLine = false; // cut with an ellipsis instead of wrapped
};

// A card: an icon, the title with its description lines under it, and `trailing` at the
// right (may be null). Takes ownership of `title` and `trailing`.
Card* settingCard(const QString& icon, QWidget* title, const QList<Line>& lines, QWidget* trailing);
Card* settingCard(const QString& icon, const QString& title, const QList<Line>& lines, QWidget* trailing);

// The switch of an enhancement row: "开启"/"关闭" in the interface language.
ToggleSwitch* enhancementSwitch();

// Fills `page` with one scrolling column, its sides in line with the page header; returns
// the column's layout for the page's content.
QVBoxLayout* scrollingColumn(QWidget* page);

// The banner of one of the service's banner slots (SetBannerPage).
QWidget* bannerSlot(const QString& slotKey);

} // namespace pagekit

} // namespace zorvu
