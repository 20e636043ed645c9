/*
 * Builds the scrolling list of share cards and the parts a card is made of. ShareCardTable owns a
 * SharePageLoader that fetches pages through requestPage and signals changes. sync turns the
 * loader's rows into cards, appending new ones or rebuilding all when the list shrank, and
 * switches between the empty view and the scroll area. Scrolling to the bottom asks the loader for
 * more. ShareRowCard shows one row: a picture, a one-line title with room for buttons, a two-line
 * summary from delta_json, and a footer of author, relative time and counts; it calls its tap
 * action on a left release inside itself.
 */
#include "sharing/share_card_table.h"

#include "core/text/text_helpers.h"
#include "sharing/share_page_loader.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/member_name.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zorvu {

namespace {

const QString kTableLoading = QStringLiteral("数据加载中");
const QString kTableEmpty = QStringLiteral("这里空空如也...");
constexpr int kRowCardFooterSize = 13;

// The title on one line, as wide as it needs and cut when the line is short, so that what
// follows it sits right after it.
class RowCardTitle : public ElidedLabel {
public:
    explicit RowCardTitle(const QString& text) : ElidedLabel(flatLine(text))
    {
        setFont(AppTheme::textFont(TextStyle::BodyStrong));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFullTextToolTip(true);
    }
    QSize sizeHint() const override
    {
        // The width is the full text plus 2 pixels, so a title that fits is never cut;
        // minimumSizeHint lets a short line squeeze it down to zero width, and then it is elided.
        return QSize(fontMetrics().horizontalAdvance(fullText()) + 2, fontMetrics().height());
    }
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }

private:
    // Each CR and each LF becomes one space, so "a\r\nb" turns into "a  b" with two spaces.
    static QString flatLine(QString text)
    {
        return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
};

// When isNull reports the image or it is not a string, the app icon is drawn at picture size for
// the given pixel ratio; otherwise the text is handed to an AwsImage scaled to fit. Either way the
// square gets a black backdrop.
QWidget* rowCardPicture(const QJsonObject& row, qreal dpr)
{
    const QJsonValue image = row.value(QStringLiteral("image"));
    QWidget* picture = nullptr;
    if (isNull(image) || !image.isString()) {
        auto* logo = new QLabel;
        logo->setObjectName(QStringLiteral("shareCardLogo"));
        logo->setAlignment(Qt::AlignCenter);
        logo->setPixmap(QIcon(QStringLiteral(":/assets/app_icon.svg"))
                            .pixmap(QSize(ShareRowCard::kPicture, ShareRowCard::kPicture), dpr));
        picture = logo;
    } else {
        picture = new AwsImage(image.toString(), AwsImage::Fit::Contain);
        picture->setObjectName(QStringLiteral("shareCardImage"));
    }
    picture->setFixedSize(ShareRowCard::kPicture, ShareRowCard::kPicture);
    picture->setAutoFillBackground(true);
    QPalette palette = picture->palette();
    palette.setColor(QPalette::Window, Qt::black);
    picture->setPalette(palette);
    return picture;
}

} // namespace

// Numbers print as integers, e.g. 12.0 gives "12"; strings pass through unchanged; a missing, null
// or object value gives an empty text.
QString shareCountText(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.isString() ? value.toString() : QString();
}

QLabel* shareCardLabel(const QString& text, int pixelSize, const QColor& colour)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = AppTheme::textFont(TextStyle::Body);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The icon is 14 pixels in the secondary text colour; a gap of 0 or less adds no spacing. The
// count label is returned so the caller can name or update it.
QLabel* addShareCount(QHBoxLayout* line, const QString& glyph, const QString& count, int pixelSize, int gap,
                      qreal devicePixelRatio)
{
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(glyph, 14, AppTheme::secondaryTextColor(), devicePixelRatio));
    line->addWidget(icon);
    if (gap > 0)
        line->addSpacing(gap);
    QLabel* label = shareCardLabel(count, pixelSize, AppTheme::secondaryTextColor());
    line->addWidget(label);
    return label;
}

// A negative top centres the content vertically, with stretches above and below and no margin;
// otherwise top is a margin and the stretch below pushes the content up.
QWidget* shareEmptyView(QLabel* text, int top)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, std::max(0, top), 0, 0);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("shareEmptyIcon"));
    icon->setPixmap(icons::pixmap(QStringLiteral("desktop"), 96, AppTheme::secondaryTextColor(), view->devicePixelRatioF()));
    text->setTextFormat(Qt::PlainText);
    text->setFont(AppTheme::textFont(TextStyle::BodyLarge));
    if (top < 0)
        layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

// Cards are matched to rows by index only: cards already built are kept, and only rows past
// cards.size() get new ones. When the rows shrink, e.g. 20 cards and 10 rows after a reload, every
// card is deleted, all 10 are rebuilt and true is returned. Equal counts change nothing, even if a
// row's content differs.
bool syncShareCards(QList<QWidget*>& cards, const QList<QJsonObject>& rows,
                    const std::function<QWidget*(const QJsonObject&)>& build,
                    const std::function<void(QWidget*)>& place)
{
    bool dropped = false;
    if (rows.size() < cards.size()) {
        qDeleteAll(cards);
        cards.clear();
        dropped = true;
    }
    for (qsizetype i = cards.size(); i < rows.size(); ++i) {
        QWidget* card = build(rows.at(i));
        place(card);
        cards.append(card);
    }
    return dropped;
}

// ---------------------------------------------------------------------------------------

ShareCardTable::ShareCardTable(QWidget* parent)
    : QWidget(parent),
      m_loader(new SharePageLoader([this](int pageNum, QObject* context,
                                          HttpCallback done) { requestPage(pageNum, context, std::move(done)); },
                                   this)),
      m_stages(new QStackedWidget),
      m_emptyText(new QLabel(kTableLoading)),
      m_scroll(new QScrollArea),
      m_column(nullptr)
{
    // Each row the loader receives passes through prepareRow before the table sees it.
    m_loader->setRowPreparer([this](QJsonObject& row) { prepareRow(row); });

    // Without rows: the icon over the text, a fixed way below the top.
    m_emptyText->setObjectName(QStringLiteral("shareEmptyText"));
    // The empty view is stage 0 and the scroll area stage 1; sync switches between them by these
    // indices.
    m_stages->addWidget(shareEmptyView(m_emptyText, kEmptyTop));

    m_scroll->setObjectName(QStringLiteral("shareCardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(kMargin, 0, kMargin, kBottomGap);
    m_column->setSpacing(kCardGap);
    // The closing stretch keeps the cards at the top; sync inserts each card just before it.
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    m_stages->addWidget(m_scroll);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The test value > 0 means a list that cannot scroll, or one reset to the top, never asks for
    // another page; reaching the maximum does.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (value > 0 && value == bar->maximum())
            m_loader->loadMore();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stages);

    connect(m_loader, &SharePageLoader::changed, this, &ShareCardTable::sync);
}

void ShareCardTable::restart()
{
    // The text goes back to loading first, so an empty list shows it until the loader answers
    // again.
    m_emptyText->setText(kTableLoading);
    m_loader->reload();
}

ShareFilteredTable::ShareFilteredTable(int mine, qint64 categoryId, int order, const QString& search,
                                       QWidget* parent)
    : ShareCardTable(parent), m_mine(mine), m_categoryId(categoryId), m_order(order), m_search(search)
{
}

// Stores the four filters, then reloads from the first page.
void ShareFilteredTable::restartWith(int mine, qint64 categoryId, int order, const QString& search)
{
    m_mine = mine;
    m_categoryId = categoryId;
    m_order = order;
    m_search = search;
    restart();
}

bool ShareCardTable::showsCards() const
{
    return m_stages->currentWidget() == m_scroll;
}

void ShareCardTable::sync()
{
    const QList<QJsonObject>& rows = m_loader->rows();
    const bool dropped = syncShareCards(
        m_cards, rows, [this](const QJsonObject& row) { return buildCard(row); },
        [this](QWidget* card) { m_column->insertWidget(m_column->count() - 1, card); });
    // After a rebuild the view jumps back to the top; appended cards leave the position alone.
    if (dropped)
        m_scroll->verticalScrollBar()->setValue(0);
    // Until the loader has answered, an empty list keeps the loading text instead of the empty
    // one.
    if (m_loader->hasAnswered())
        m_emptyText->setText(kTableEmpty);
    m_stages->setCurrentIndex(rows.isEmpty() ? 0 : 1);
}

// A card that is not in the table is ignored. The loader's row at the same index is replaced so
// later syncs keep rows and cards in step, and the new card takes the old one's layout slot.
// replaceWidget hands back the old layout item, which is deleted here; the old card is hidden and
// freed only once control returns to the event loop.
void ShareCardTable::replaceRow(QWidget* card, const QJsonObject& row)
{
    const qsizetype index = m_cards.indexOf(card);
    if (index < 0)
        return;
    m_loader->replaceRow(index, row);
    QWidget* fresh = buildCard(row);
    delete m_column->replaceWidget(card, fresh);
    m_cards[index] = fresh;
    card->hide();
    card->deleteLater();
}

// ---------------------------------------------------------------------------------------

ShareRowCard::ShareRowCard(const QJsonObject& row, const QList<Count>& counts, std::function<void()> onTap,
                           QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_title(getStr(row.value(QStringLiteral("title"))))
{
    setObjectName(QStringLiteral("shareRowCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_cardLayout = new QVBoxLayout(this);
    m_cardLayout->setContentsMargins(12, 12, 12, 10);
    m_cardLayout->setSpacing(8);
    m_upperLine = new QHBoxLayout;
    m_upperLine->setSpacing(14);
    m_cardLayout->addLayout(m_upperLine);

    // The picture ignores the mouse, so clicks on it reach the card.
    m_picture = rowCardPicture(row, devicePixelRatioF());
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_upperLine->addWidget(m_picture, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    m_titleLine = new QHBoxLayout;
    m_titleLine->setSpacing(6);
    auto* title = new RowCardTitle(m_title);
    title->setObjectName(QStringLiteral("shareCardTitle"));
    m_titleLine->addWidget(title);
    column->addLayout(m_titleLine);

    // A share without a description shows an empty summary rather than logging one.
    const QJsonValue delta = row.value(QStringLiteral("delta_json"));
    // An absent or empty delta_json, or one deltaJsonToString cannot read, leaves the summary
    // empty.
    const QString summary = delta.isString() && !delta.toString().isEmpty()
                                ? deltaJsonToString(delta.toString()).value_or(QString())
                                : QString();
    auto* description = new TwoLineLabel(summary);
    description->setObjectName(QStringLiteral("shareCardSummary"));
    QPalette palette = description->palette();
    palette.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    description->setPalette(palette);
    column->addWidget(description);

    const QJsonObject member = row.value(QStringLiteral("member")).toObject();
    auto* footer = new QHBoxLayout;
    footer->setSpacing(0);
    auto* name = new MemberName(getStr(member.value(QStringLiteral("name"))),
                                getStr(member.value(QStringLiteral("homepage_url"))), kRowCardFooterSize);
    name->setObjectName(QStringLiteral("shareCardAuthor"));
    footer->addWidget(name);
    QLabel* time = shareCardLabel(QStringLiteral("  ·  ")
                                    + formatDateTimeHumanized(row.value(QStringLiteral("time")).toInteger()),
                                kRowCardFooterSize, AppTheme::secondaryTextColor());
    time->setObjectName(QStringLiteral("shareCardTime"));
    footer->addWidget(time);
    // Counts sit 16 pixels apart with 4 pixels between icon and number; each label is named after
    // its key so countLabel can find it.
    for (const Count& count : counts) {
        footer->addSpacing(16);
        addShareCount(footer, count.glyph, shareCountText(row, count.key), kRowCardFooterSize, 4, devicePixelRatioF())
            ->setObjectName(QStringLiteral("shareCardCount_") + count.key);
    }
    footer->addStretch(1);
    column->addLayout(footer);
    column->addStretch(1);
    m_upperLine->addLayout(column, 1);
    // The stretch goes last on the title line, so buttons that addTitleButton inserts before it
    // sit right after the title.
    m_titleLine->addStretch(1);
}

void ShareRowCard::addTitleButton(QWidget* button)
{
    m_titleLine->insertWidget(m_titleLine->count() - 1, button);
}

QLabel* ShareRowCard::countLabel(const QString& key) const
{
    // Returns null when the card was built without a count for this key.
    return findChild<QLabel*>(QStringLiteral("shareCardCount_") + key);
}

void ShareRowCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppTheme::cardColor();
    // The hover state is read at paint time; enterEvent and leaveEvent only ask for a repaint, and
    // the fill is lightened by 25%.
    if (underMouse())
        fill = fill.lighter(125);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void ShareRowCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    update();
}

void ShareRowCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    update();
}

void ShareRowCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the release is checked: a left release inside the card's rectangle calls the tap
    // action, when one was given.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

} // namespace zorvu
