/*
 * Opens a flyout to the right of an anchor that holds either a list of names or one wrapped text.
 * Each public helper builds its inner widget and picks a width. openBubbleWith then fixes the
 * inner width and asks for the height it needs at that width. It puts the inner widget in a scroll
 * area held between 40 and 500 pixels tall and shows the flyout.
 */
#include "ui/name_list_bubble.h"

#include "ui/app_theme.h"
#include "ui/elided_label.h"
#include "ui/flyout.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zorvu {

namespace {

constexpr int kBubbleMinWidth = 120;
constexpr int kBubbleMaxWidth = 400;
constexpr int kBubbleMaxHeight = 500;

Flyout* openBubbleWith(QWidget* parent, QWidget* anchor, QWidget* inner, int width, const QString& objectName)
{
    auto* bubble = new Flyout(parent);
    bubble->setObjectName(objectName);
    bubble->setPlacement(FlyoutPlacement::Right);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    inner->setFixedWidth(width);
    // A wrapping label's layout gives a height for the width. When it returns no positive height,
    // the size hint is used.
    const int forWidth = inner->heightForWidth(width);
    const int height = forWidth > 0 ? forWidth : inner->sizeHint().height();
    // A list that scrolls gets room for its bar, so the bar never covers the names.
    const int bar = height > kBubbleMaxHeight ? scroll->verticalScrollBar()->sizeHint().width() : 0;
    // The height is clamped to 40..500. A list needing 620 pixels gets 500, and the width grows by
    // the bar's width.
    scroll->setFixedSize(width + bar, std::clamp(height, 40, kBubbleMaxHeight));
    bubble->setContent(scroll);
    bubble->showAt(anchor);
    return bubble;
}

} // namespace

Flyout* openNameListBubble(QWidget* parent, QWidget* anchor, const QStringList& names, const QString& objectName)
{
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(4, 4, 4, 4);
    const QFont font = AppTheme::textFont(TextStyle::Body);
    const QFontMetrics metrics(font);
    int width = kBubbleMinWidth;
    for (const QString& name : names) {
        auto* label = new ElidedLabel(name);
        label->setObjectName(objectName + QStringLiteral("Entry"));
        label->setFont(font);
        // The widest name plus 24 pixels, never under 120. A 300-pixel name gives 324.
        width = std::max(width, metrics.horizontalAdvance(name) + 24);
        list->addWidget(label);
    }
    list->addStretch(1);
    // Capped at 400; ElidedLabel cuts longer names with an ellipsis.
    width = std::min(width, kBubbleMaxWidth);
    return openBubbleWith(parent, anchor, inner, width, objectName);
}

Flyout* openTextBubble(QWidget* parent, QWidget* anchor, const QString& text, const QString& objectName)
{
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(text);
    label->setObjectName(objectName + QStringLiteral("Entry"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppTheme::textFont(TextStyle::Body));
    layout->addWidget(label);
    // Capped at 300 pixels, so a 500-pixel text wraps within 300; the next line keeps it at least
    // 120.
    const int width = std::min(QFontMetrics(label->font()).horizontalAdvance(text) + 24, kBubbleMaxWidth - 100);
    return openBubbleWith(parent, anchor, inner, std::max(width, kBubbleMinWidth), objectName);
}

} // namespace zorvu
