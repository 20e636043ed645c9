/*
 * Factory functions that build the shared pieces of the launch pages: labels that wrap or cut
 * their text, link and icon buttons, setting cards and the scrolling page column. Each returns a
 * new widget or layout with no parent, so it belongs to whichever layout the caller puts it in.
 * settingCard combines the others. It puts an optional icon, a bold title, description lines and a
 * trailing widget into one row, built from label, highlightedLabel or ElidedLabel, and places that
 * row inside a borderless Card. scrollingColumn installs the page's own layout, so it belongs on a
 * page that has none yet.
 */
#include "launch/page_widgets.h"

#include "ui/promo_views.h"

#include "core/l10n/l10n.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/page.h"
#include "ui/plain_text.h"
#include "ui/toggle_switch.h"
#include "ui/web_link.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zorvu::pagekit {

namespace {

// Text colour of highlightedLabel; kAlertRed below is the background that makeAlertButton sets.
const QColor kHighlight(0xE8, 0x6B, 0x5F);
const QColor kAlertRed(0xC4, 0x2B, 0x1C);

} // namespace

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, int widestHint, QWidget* parent)
    : QLabel(parent), m_mode(mode), m_widestHint(widestHint)
{
    // Plain text keeps text() exactly what paintEvent measures and elides, with no markup counted
    // in its width.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Fixed vertically because the label is always one line high.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::sizeHint() const
{
    const QSize full = QLabel::sizeHint();
    // Asks for the full text width but never more than m_widestHint. For example, a text 700
    // pixels wide with the default hint of 420 asks for 420.
    return {qMin(full.width(), m_widestHint), full.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The layout may squeeze the label down to 60 pixels, or to the text width if that is smaller,
    // before its neighbours must give way.
    return {qMin(QLabel::sizeHint().width(), 60), QLabel::sizeHint().height()};
}

// Replaces QLabel's painting with the elided form of text() in the contents rectangle, so only the
// display is cut while the stored text stays whole.
void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    // TextSingleLine stops a newline in the text from breaking the drawn line.
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), m_mode, area.width()));
}

// Tooltip events never reach QLabel here and always count as handled, so the only tooltip this
// label shows is the whole text when it is cut.
bool ElidedLabel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QLabel::event(event);
    // Only a cut text needs the tooltip.
    if (fontMetrics().horizontalAdvance(text()) > contentsRect().width())
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(text()), this);
    else
        QToolTip::hideText();
    return true;
}

namespace {

// A word-wrapping label that asks for its one-line width: QLabel's own guess is a fraction
// of it, so a row with room still broke the text early. The layout narrows it when the row
// runs out, and only then does it wrap.
class WrappingLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        // Without word wrap, QLabel's own hint is already the one-line width.
        if (!wordWrap())
            return QLabel::sizeHint();
        const QMargins m = contentsMargins();
        int width = 0;
        for (const QString& line : text().split(QLatin1Char('\n')))
            width = qMax(width, fontMetrics().horizontalAdvance(line));
        // Adds the contents margins on both sides, margin() twice and one more pixel, then takes
        // the height heightForWidth gives at that width.
        width += m.left() + m.right() + 2 * margin() + 1;
        return {width, heightForWidth(width)};
    }
};

} // namespace

// Built as a WrappingLabel so that a wrapping label first asks for its full one-line width.
QLabel* label(const QString& text, bool secondary)
{
    auto* l = new WrappingLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // Secondary text uses the caption font and, below, the secondary colour in the WindowText role
    // that QLabel draws with.
    l->setFont(AppTheme::textFont(secondary ? TextStyle::Caption : TextStyle::Body));
    if (secondary) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
        l->setPalette(p);
    }
    return l;
}

QLabel* pathLabel()
{
    // The default widest hint of 420 applies.
    auto* l = new ElidedLabel(Qt::ElideMiddle);
    l->setFont(AppTheme::textFont(TextStyle::Body));
    // Right-aligned so that a short path sits against the button that follows it.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* highlightedLabel(const QString& text)
{
    // Starts from a body label and changes only its text colour.
    QLabel* l = label(text);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kHighlight);
    l->setPalette(p);
    return l;
}

QPushButton* linkButton(const QString& text, const QString& address)
{
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    const AccentColor accent = AppTheme::currentAccent();
    // The accent is read once at creation; the style sheet holds a fixed colour afterwards.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 2px; background: transparent; }")
                              .arg(accent.lighter.name()));
    // The address is copied into the handler, and the button is the connection's context, so the
    // handler lives exactly as long as the button.
    QObject::connect(button, &QPushButton::clicked, button, [address] { openWebAddress(address); });
    return button;
}

QPushButton* iconButton(const QString& icon, const QString& text)
{
    // The glyph is drawn once, in the theme's text colour at creation time.
    auto* button = new QPushButton(icons::icon(icon, AppTheme::textColor()), text);
    return button;
}

void makeAlertButton(QPushButton* button)
{
    // Setting the style sheet replaces any sheet the button already had.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px; "
                                         "padding: 5px 12px; }")
                              .arg(kAlertRed.name()));
}

QWidget* titleWithLink(const QString& title, const QString& address)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row's spacing is zero, so the four trailing spaces are the only gap between title and
    // link.
    row->addWidget(label(title + QStringLiteral("    ")));
    row->addWidget(linkButton(S::current().Documentation(), address));
    // The stretch keeps the title and link together at the left.
    row->addStretch(1);
    return box;
}

QWidget* trailingRow(const QList<QWidget*>& widgets)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    return box;
}

// The text column's layout owns the title and lines, the row owns the trailing widget, and the
// Card takes the finished row. The title's font is set to BodyStrong whatever it had before.
Card* settingCard(const QString& icon, QWidget* title, const QList<Line>& lines, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // An empty icon name leaves out both the glyph and its 24-pixel slot.
    if (!icon.isEmpty()) {
        auto* glyph = new QLabel;
        // Drawn at the row's device pixel ratio so the glyph matches the screen's scaling.
        glyph->setPixmap(icons::pixmap(icon, 24, AppTheme::textColor(), row->devicePixelRatioF()));
        glyph->setFixedSize(24, 24);
        layout->addWidget(glyph, 0, Qt::AlignVCenter);
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    title->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    text->addWidget(title);
    for (const Line& line : lines) {
        if (line.oneLine) {
            auto* cut = new ElidedLabel(Qt::ElideRight, 10000);
            cut->setText(line.text);
            cut->setFont(AppTheme::textFont(TextStyle::Caption));
            QPalette p = cut->palette();
            p.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
            cut->setPalette(p);
            // The card's text column grows with the card; a cut line must not widen it.
            cut->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            text->addWidget(cut);
            continue;
        }
        // Lines that are not cut wrap: highlighted ones in the highlight colour, the rest as grey
        // captions.
        text->addWidget(line.highlighted ? highlightedLabel(line.text) : label(line.text, true));
    }
    // Stretch 1 gives the text column all spare width and pushes the trailing widget to the right
    // edge.
    layout->addLayout(text, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    auto* card = new Card(row);
    card->setBorderVisible(false);
    return card;
}

Card* settingCard(const QString& icon, const QString& title, const QList<Line>& lines, QWidget* trailing)
{
    // Wraps the title in a body label, which the other overload then makes bold.
    return settingCard(icon, label(title), lines, trailing);
}

ToggleSwitch* enhancementSwitch()
{
    return new ToggleSwitch(S::current().Open(), S::current().Close());
}

QVBoxLayout* scrollingColumn(QWidget* page)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    // Top margin 12; the sides and bottom use the header's side margin, so content lines up with
    // the page title.
    layout->setContentsMargins(PageHeader::kSideMargin, 12, PageHeader::kSideMargin, PageHeader::kSideMargin);
    layout->setSpacing(6);

    auto* scroll = new QScrollArea;
    // With a resizable widget and no horizontal bar, the column always takes the viewport's width,
    // and wide content is narrowed by its layout rather than scrolled.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);
    // The page's own layout; the scroll area fills it edge to edge.
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll);
    // Returns the inner column's layout rather than the page's, so callers add their content
    // inside the scroll area.
    return layout;
}

QWidget* bannerSlot(const QString& slotKey)
{
    return new SetBannerPage(slotKey);
}

} // namespace zorvu::pagekit
