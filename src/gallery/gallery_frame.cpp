/*
 * Builds the shell shared by gallery pages: a header above a frameless scroll area whose inner
 * column holds the content. Subclass constructors call the protected add helpers in display order.
 * Each helper inserts its widget just before the column's trailing stretch, so items stack
 * top-down and spare height collects below them. setBottomBar appends to the outer layout, under
 * the scroll area.
 */
#include "gallery/gallery_frame.h"

#include "ui/app_theme.h"
#include "ui/card_highlight.h"
#include "ui/page.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zorvu::gallery {

QWidget* textLabel(const QString& text, bool wrap)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

CardHighlight* sampleCard(QWidget* sample, const QString& code)
{
    return new CardHighlight(sample, code, QStringLiteral("Source code"), false, 300);
}

GalleryFrame::GalleryFrame(const QString& title, QWidget* parent) : QWidget(parent)
{
    // Snackbars stack over the page, not over the whole window.
    setProperty("zorvuNoticeHost", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new PageHeader(title, nullptr, this);
    layout->addWidget(m_header);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    // Resizable makes the column follow the viewport's width, and with the horizontal bar switched
    // off the content never scrolls sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("pageColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    // The side margins reuse the header's constant so content lines up under the title; the bottom
    // margin matches them and the top one is zero.
    m_columnLayout->setContentsMargins(PageHeader::kSideMargin, 0, PageHeader::kSideMargin, PageHeader::kSideMargin);
    m_columnLayout->setSpacing(8);
    // This stretch must remain the last item, because addWidget inserts at count() - 1.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(m_column);
    layout->addWidget(m_scroll, 1);
}

void GalleryFrame::addWidget(QWidget* widget, Qt::Alignment alignment)
{
    // Before the closing stretch.
    m_columnLayout->insertWidget(m_columnLayout->count() - 1, widget, 0, alignment);
}

void GalleryFrame::addIntro(const QString& text)
{
    // The cast holds because textLabel always creates a QLabel.
    auto* label = static_cast<QLabel*>(textLabel(text));
    label->setFont(AppTheme::textFont(TextStyle::Body));
    addWidget(label);
}

void GalleryFrame::addSubtitle(const QString& text)
{
    addWidget(PageMixin::subtitle(text));
}

void GalleryFrame::addDescription(const QString& text)
{
    addWidget(PageMixin::description(text));
}

CardHighlight* GalleryFrame::addSample(QWidget* sample, const QString& code)
{
    CardHighlight* card = sampleCard(sample, code);
    addWidget(card);
    return card;
}

void GalleryFrame::setBottomBar(QWidget* bar)
{
    // layout() is the QVBoxLayout made in the constructor, so the bar lands after the scroll area,
    // which keeps its stretch factor of 1.
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

} // namespace zorvu::gallery
