/*
 * Assembles pages from a title header, one scrolling column of subclass-built widgets and an
 * optional bottom bar. PageMixin wraps content in a box whose font and margins set the text style.
 * ScrollablePage builds its parts once, on first show or an explicit build(). rebuild() then
 * replaces only the column and restores the vertical scroll value. Constructing any Page bumps a
 * file-wide counter, and fillColumn records its current value as the storage key.
 */
#include "ui/page.h"

#include "ui/app_theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Starts at -1, so the first page constructed reads 0. It is never decreased, not even when pages
// are destroyed.
int g_pageIndex = -1;

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QWidget* padded(QWidget* content, TextStyle style, const QMargins& margins)
{
    // The style is applied to the wrapper so that a row of texts inherits it too.
    auto* box = new QWidget;
    box->setFont(AppTheme::textFont(style));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    return box;
}

QScrollArea* makeScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    // A resizable widget makes the column follow the viewport width. With the horizontal bar
    // always off, wide content is squeezed rather than scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget* makeColumn(const QList<QWidget*>& children)
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("pageColumn"));
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    // There is no top margin, since the header row already ends with 12 of its own spacing. The
    // sides use the header's kSideMargin, so the column lines up with the title.
    layout->setContentsMargins(PageHeader::kSideMargin, 0, PageHeader::kSideMargin, PageHeader::kSideMargin);
    layout->setSpacing(0);
    for (QWidget* child : children)
        if (child)
            layout->addWidget(child);
    // The trailing stretch keeps short content at the top instead of spreading it down the
    // viewport.
    layout->addStretch(1);
    return column;
}

} // namespace

QWidget* PageMixin::subtitle(QWidget* content)
{
    return padded(content, TextStyle::Subtitle, QMargins(0, 14, 0, 2));
}

QWidget* PageMixin::subtitle(const QString& text)
{
    return subtitle(plainLabel(text));
}

QWidget* PageMixin::description(QWidget* content)
{
    return padded(content, TextStyle::Body, QMargins(0, 0, 0, 4));
}

QWidget* PageMixin::description(const QString& text)
{
    return description(plainLabel(text));
}

// ---------------------------------------------------------------------------------------

PageHeader::PageHeader(const QString& title, QWidget* commandBar, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("pageHeader"));
    m_title->setObjectName(QStringLiteral("pageHeaderTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppTheme::textFont(TextStyle::Title));
    m_layout->setContentsMargins(kSideMargin, 18, kSideMargin, 12);
    m_layout->setSpacing(12);
    m_layout->addWidget(m_title, 1);
    setCommandBar(commandBar);
}

QString PageHeader::title() const { return m_title->text(); }

void PageHeader::setTitle(const QString& title)
{
    m_title->setText(title);
}

void PageHeader::setCommandBar(QWidget* commandBar)
{
    // Passing the current bar again is a no-op, so it is not deleted and re-added.
    if (m_commandBar == commandBar)
        return;
    // deleteLater keeps the old bar alive until control returns to the event loop. The QPointer
    // member goes null if the bar is deleted elsewhere first.
    if (m_commandBar)
        m_commandBar->deleteLater();
    m_commandBar = commandBar;
    if (commandBar)
        m_layout->addWidget(commandBar, 0, Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------------------

Page::Page(QWidget* parent) : QWidget(parent)
{
    ++g_pageIndex;
}

int Page::pageIndex()
{
    return g_pageIndex;
}

ScrollablePage::ScrollablePage(QWidget* parent) : Page(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = makeScrollArea(this);
}

void ScrollablePage::showEvent(QShowEvent* event)
{
    // build() returns at once after its first run, so later shows only pass the event on.
    build();
    Page::showEvent(event);
}

void ScrollablePage::build()
{
    if (m_built)
        return;
    m_built = true;
    // The cast relies on the constructor having installed a QVBoxLayout on this page.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (QWidget* header = buildHeader())
        layout->addWidget(header);
    layout->addWidget(m_scroll, 1);
    if (QWidget* bottom = buildBottomBar())
        layout->addWidget(bottom);
    fillColumn();
}

void ScrollablePage::rebuild()
{
    if (!m_built) {
        build();
        return;
    }
    // The value is read before the old column is replaced and set back afterwards. QScrollBar
    // clamps it to whatever range it then has.
    const int position = m_scroll->verticalScrollBar()->value();
    fillColumn();
    m_scroll->verticalScrollBar()->setValue(position);
}

void ScrollablePage::fillColumn()
{
    // This is the counter's value now, not this page's own construction number. For example, after
    // three pages have been made, any of them rebuilt now gets key 2.
    m_storageKey = pageIndex();
    // setWidget deletes the previous column.
    m_scroll->setWidget(makeColumn(buildScrollable()));
}

// ---------------------------------------------------------------------------------------

Page404Page::Page404Page(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PageHeader(QStringLiteral("所选客户端版本不支持此功能"), nullptr, this));
    auto* blank = new QWidget;
    blank->setFixedHeight(18);
    QScrollArea* scroll = makeScrollArea(this);
    // The column holds only an 18-high spacer, so the body stays empty under the header.
    scroll->setWidget(makeColumn({blank}));
    layout->addWidget(scroll, 1);
}

} // namespace zorvu
