/*
 * Emoji picker. EmojiPanel shows category tabs (category 0 is the recent list, 1 to kGroupCount
 * are the table's groups), a scrolling EmojiGrid, a tone row and a backspace button. EmojiGrid
 * paints the current strings in kColumns cells and emits chosen on a left-button release. Choosing
 * an emoji moves it to the front of one list shared by every panel in the process, capped at
 * kMaxRecents, and then emits emojiSelected. Changing the category or tone rebuilds the grid's
 * strings through refreshGrid, and each time the panel is shown it returns to the recent page.
 */
#include "sharing/emoji_panel.h"

#include "ui/app_theme.h"
#include "ui/icons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// A group's entries run contiguously in the table from first up to the next group's first.
struct EmojiGroupData {
    const char* name;
    int first;
};

// text is the untoned form; tones holds one form per skin tone, null where none exists.
struct EmojiData {
    const char16_t* text;
    const char* name;
    const char16_t* tones[EmojiPanel::kToneCount];
};

#include "emoji_data.inc"

// Both counts come from the included tables.
constexpr int kGroupCount = int(std::size(kEmojiGroups));
constexpr int kEmojiCount = int(std::size(kEmojiTable));

// A function-local static: one list per process, shared by every panel, starting empty and not
// saved.
QStringList& recentList()
{
    static QStringList list;
    return list;
}

// The first and one-past-last table index of a group.
std::pair<int, int> groupRange(int group)
{
    // The last group runs to the end of the table.
    const int first = kEmojiGroups[group].first;
    const int end = group + 1 < kGroupCount ? kEmojiGroups[group + 1].first : kEmojiCount;
    return {first, end};
}

// The swatches of the tone chooser: no tone, then light to dark.
const QColor kToneColors[EmojiPanel::kToneCount + 1] = {
    QColor(0xff, 0xc8, 0x3d), QColor(0xf7, 0xde, 0xce), QColor(0xf3, 0xd2, 0xa2),
    QColor(0xd5, 0xab, 0x88), QColor(0xaf, 0x7e, 0x57), QColor(0x7c, 0x53, 0x3e),
};

// Draws a 24-pixel disc inset 4 pixels in a 32-pixel pixmap, with a 3-pixel white ring only for
// the selected tone.
QIcon swatch(const QColor& color, bool ring)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ring ? QPen(Qt::white, 3) : Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(4, 4, 24, 24));
    return QIcon(pixmap);
}

} // namespace

EmojiPanel::EmojiPanel(QWidget* parent)
    : QWidget(parent)
    , m_categoryGroup(new QButtonGroup(this))
    , m_toneGroup(new QButtonGroup(this))
    , m_scroll(new QScrollArea(this))
    , m_grid(new EmojiGrid)
    , m_empty(new QLabel(QStringLiteral("No Recents"), this))
    , m_backspace(new QToolButton(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(6, 4, 6, 0);
    tabs->setSpacing(2);
    // A button's group id is its category. Category 0 shows a clock icon; category c shows the
    // first emoji of table group c - 1, since the groups start at category 1.
    for (int category = 0; category < categoryCount(); ++category) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("emojiCategory%1").arg(category));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(categoryName(category));
        button->setFixedSize(36, 32);
        if (category == 0) {
            button->setIcon(icons::icon(QStringLiteral("clock"), AppTheme::textColor()));
            button->setIconSize(QSize(18, 18));
        } else {
            QFont font = EmojiGrid::emojiFont();
            font.setPixelSize(18);
            button->setFont(font);
            button->setText(QString::fromUtf16(kEmojiTable[kEmojiGroups[category - 1].first].text));
        }
        m_categoryGroup->addButton(button, category);
        m_categories << button;
        tabs->addWidget(button, 1);
    }
    connect(m_categoryGroup, &QButtonGroup::idClicked, this, &EmojiPanel::setCurrentCategory);

    m_scroll->setObjectName(QStringLiteral("emojiScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    // The viewport and grid are transparent so the panel's own surface fill shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid->setAutoFillBackground(false);
    connect(m_grid, &EmojiGrid::chosen, this, &EmojiPanel::choose);
    m_empty->setObjectName(QStringLiteral("emojiNoRecents"));
    m_empty->setAlignment(Qt::AlignCenter);
    QPalette dim = m_empty->palette();
    dim.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    m_empty->setPalette(dim);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 4);
    bottom->setSpacing(2);
    // kToneCount + 1 buttons: id 0 means no tone, and ids 1 to kToneCount pick the table's toned
    // forms.
    for (int tone = 0; tone <= kToneCount; ++tone) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("emojiTone%1").arg(tone));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(28, 28);
        m_toneGroup->addButton(button, tone);
        m_tones << button;
        bottom->addWidget(button);
    }
    connect(m_toneGroup, &QButtonGroup::idClicked, this, &EmojiPanel::setSkinTone);
    bottom->addStretch(1);
    m_backspace->setObjectName(QStringLiteral("emojiBackspace"));
    m_backspace->setAutoRaise(true);
    m_backspace->setCursor(Qt::PointingHandCursor);
    m_backspace->setIcon(icons::icon(QStringLiteral("backspace"), AppTheme::textColor()));
    m_backspace->setIconSize(QSize(20, 20));
    m_backspace->setFixedSize(36, 28);
    connect(m_backspace, &QToolButton::clicked, this, &EmojiPanel::backspacePressed);
    bottom->addWidget(m_backspace);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(tabs);
    column->addWidget(m_scroll, 1);
    // The no-recents label and the scroll area share this space; refreshGrid shows exactly one of
    // them.
    column->addWidget(m_empty, 1);
    column->addLayout(bottom);
    setSkinTone(0);
    setCurrentCategory(0);
}

int EmojiPanel::categoryCount() const { return kGroupCount + 1; }

QString EmojiPanel::categoryName(int category) const
{
    // Category 0, and anything outside 1 to kGroupCount, is named "Recent".
    if (category <= 0 || category > kGroupCount)
        return QStringLiteral("Recent");
    return QString::fromUtf8(kEmojiGroups[category - 1].name);
}

void EmojiPanel::setCurrentCategory(int category)
{
    // Out-of-range values are clamped; for example, -1 opens the recent page. The view then
    // scrolls back to the top.
    m_category = qBound(0, category, kGroupCount);
    m_categories.at(m_category)->setChecked(true);
    refreshGrid();
    m_scroll->verticalScrollBar()->setValue(0);
}

void EmojiPanel::setSkinTone(int tone)
{
    m_tone = qBound(0, tone, kToneCount);
    // Every swatch is redrawn, so only the selected tone carries the ring.
    for (int i = 0; i <= kToneCount; ++i)
        m_tones.at(i)->setIcon(swatch(kToneColors[i], i == m_tone));
    m_tones.at(m_tone)->setChecked(true);
    refreshGrid();
}

QStringList EmojiPanel::shownEmojis() const { return m_grid->emojis(); }

void EmojiPanel::refreshGrid()
{
    QStringList emojis;
    QStringList names;
    if (m_category == 0) {
        // The recent page shows strings as they were chosen, tone included, with no names; the
        // tooltip check on m_names then shows nothing there.
        emojis = recentList();
    } else {
        const auto [first, end] = groupRange(m_category - 1);
        for (int i = first; i < end; ++i) {
            const EmojiData& data = kEmojiTable[i];
            // Tone t uses tones[t - 1], falling back to the untoned text where that entry is null.
            const char16_t* toned = m_tone > 0 ? data.tones[m_tone - 1] : nullptr;
            emojis << QString::fromUtf16(toned ? toned : data.text);
            names << QString::fromUtf8(data.name);
        }
    }
    m_grid->setEmojis(emojis, names);
    const bool empty = m_category == 0 && emojis.isEmpty();
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
}

QStringList EmojiPanel::recents() { return recentList(); }

void EmojiPanel::clearRecents() { recentList().clear(); }

QToolButton* EmojiPanel::categoryButton(int category) const { return m_categories.value(category); }

QToolButton* EmojiPanel::toneButton(int tone) const { return m_tones.value(tone); }

void EmojiPanel::choose(const QString& emoji)
{
    QStringList& recent = recentList();
    // Removing before prepending keeps each emoji once. For example, choosing B in [A, B, C] gives
    // [B, A, C]; the oldest entries are then trimmed to kMaxRecents.
    recent.removeAll(emoji);
    recent.prepend(emoji);
    while (recent.size() > kMaxRecents)
        recent.removeLast();
    // The recent page does not reorder under the pointer; it shows the new order next time.
    emit emojiSelected(emoji);
}

void EmojiPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every show resets to the recent page, scrolled to the top, so it shows the latest order.
    setCurrentCategory(0);
}

// Fills the whole panel with the surface colour and draws a stroke line along the top edge.
void EmojiPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::surfaceColor());
    painter.setPen(AppTheme::strokeColor());
    painter.drawLine(rect().topLeft(), rect().topRight());
}

EmojiGrid::EmojiGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emojiGrid"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QFont EmojiGrid::emojiFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"), QStringLiteral("Apple Color Emoji")});
    return font;
}

void EmojiGrid::setEmojis(const QStringList& emojis, const QStringList& names)
{
    m_emojis = emojis;
    m_names = names;
    // Old indexes no longer match, so the hover is cleared. The height depends on the count, so
    // the geometry is updated.
    m_hover = -1;
    updateGeometry();
    update();
}

int EmojiGrid::cellSizeFor(int width) const
{
    // Clamped to at least 1 so a width below kColumns never yields zero-sized cells.
    return qMax(1, width / EmojiPanel::kColumns);
}

int EmojiGrid::cellSize() const { return cellSizeFor(width()); }

QRect EmojiGrid::cellRect(int index) const
{
    const int size = cellSize();
    // Cells are as wide as the width allows, rows are capped at kEmojiSize + 14, and the leftover
    // width is split to centre the grid. With 8 columns, a width of 330 gives cells 41 wide and a
    // left offset of (330 - 328) / 2 = 1.
    const int rowHeight = qMin(size, EmojiPanel::kEmojiSize + 14);
    const int left = (width() - size * EmojiPanel::kColumns) / 2;
    return QRect(left + (index % EmojiPanel::kColumns) * size, (index / EmojiPanel::kColumns) * rowHeight, size, rowHeight);
}

int EmojiGrid::indexAt(const QPoint& pos) const
{
    // A linear scan; -1 when the point is outside every cell.
    for (int i = 0; i < m_emojis.size(); ++i) {
        if (cellRect(i).contains(pos))
            return i;
    }
    return -1;
}

int EmojiGrid::heightForWidth(int width) const
{
    // Ceiling division: with 8 columns, 17 emojis need 3 rows.
    const int rows = (int(m_emojis.size()) + EmojiPanel::kColumns - 1) / EmojiPanel::kColumns;
    return rows * qMin(cellSizeFor(width), EmojiPanel::kEmojiSize + 14);
}

QSize EmojiGrid::sizeHint() const
{
    // The preferred width is the one at which cell width equals the row-height cap.
    const int width = EmojiPanel::kColumns * (EmojiPanel::kEmojiSize + 14);
    return QSize(width, heightForWidth(width));
}

void EmojiGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = emojiFont();
    // The glyph size follows the row height: min(kEmojiSize, height - 8) * 3 / 4 + 2 pixels.
    font.setPixelSize(qMin(EmojiPanel::kEmojiSize, cellRect(0).height() - 8) * 3 / 4 + 2);
    painter.setFont(font);
    for (int i = 0; i < m_emojis.size(); ++i) {
        const QRect cell = cellRect(i);
        // Cells outside the repaint region are skipped.
        if (!cell.intersects(event->rect()))
            continue;
        if (i == m_hover) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 30));
            painter.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 6, 6);
        }
        painter.setPen(AppTheme::textColor());
        painter.drawText(cell, Qt::AlignCenter, m_emojis.at(i));
    }
}

void EmojiGrid::mouseMoveEvent(QMouseEvent* event)
{
    const int hover = indexAt(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        // The cursor and the highlight change only when the hovered cell changes.
        setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void EmojiGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = indexAt(event->position().toPoint());
    // A pick needs a left-button release over a cell; releasing in the gap beside or below the
    // grid chooses nothing.
    if (event->button() == Qt::LeftButton && index >= 0)
        emit chosen(m_emojis.at(index));
}

void EmojiGrid::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

bool EmojiGrid::event(QEvent* event)
{
    // The tooltip is tied to the cell's rectangle, so it hides once the pointer leaves that cell.
    // The event is always consumed.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = indexAt(help->pos());
        if (index >= 0 && index < m_names.size())
            QToolTip::showText(help->globalPos(), m_names.at(index), this, cellRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace zorvu
