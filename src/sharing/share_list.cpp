/*
 * Shows the public list or the member's own list of shared configurations as a grid of cards,
 * loaded page by page. The toolbar holds the filter, the order and the search text.
 * SharePageLoader fetches each page through page or pageMy, reading those values at the moment it
 * asks. The loader's changed signal drives sync, which reconciles the card widgets with the loaded
 * rows, switches between the empty view and the scroll area, and then calls relayout. relayout
 * positions every card by hand inside m_content. It runs again on each resize of the list or of
 * the scroll viewport. Reaching the bottom of the scroll asks the loader for the next page.
 * Tapping a card opens InfoDialog, and the publish button opens AddDialog.
 */
#include "sharing/share_list.h"

#include "core/account/login_state.h"
#include "core/log/notices.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "sharing/add_dialog.h"
#include "sharing/info_dialog.h"
#include "sharing/share_calls.h"
#include "sharing/share_card_table.h"
#include "sharing/share_page_loader.h"
#include "sharing/share_toolbar.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/cached_image.h"
#include "ui/command_bar.h"
#include "ui/drop_down_button.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/image_helpers.h"
#include "ui/member_name.h"
#include "ui/menu_flyout.h"
#include "ui/text_box.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zorvu::share {

namespace {

// Logical pixels, used for the placeholder, the cached avatar and its rounding radius of 17.5.
constexpr int kAvatarSize = 35;
// These labels are the order menu's entries; the toolbar below pairs them with order values 1 and
// 3.
const QString kOrderByDownloads = QStringLiteral("总下载量排序");
const QString kOrderByTime = QStringLiteral("更新时间排序");
// The empty view shows this text until the loader has answered once. sync then swaps in
// kEmptyLoaded, and reload puts this text back.
const QString kEmptyLoading = QStringLiteral("数据加载中");
const QString kEmptyLoaded = QStringLiteral("这里空空空空如也~ 欢迎您上传配置");

// Keeps the full title and re-elides it to two lines at every resize. The Ignored horizontal
// policy stops a long title from widening its card.
class ShareCardTitle : public QLabel {
public:
    explicit ShareCardTitle(const QString& text) : m_full(text)
    {
        setTextFormat(Qt::PlainText);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        QFont bold = AppTheme::textFont(TextStyle::BodyStrong);
        setFont(bold);
        // The height is fixed at two line spacings plus 2 px, so every card's title block has the
        // same height whatever the text.
        setFixedHeight(QFontMetrics(bold).lineSpacing() * 2 + 2);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Elision always starts again from m_full, so widening the card brings back text that an
        // earlier, narrower width cut off.
        setText(twoLineElided(m_full, font(), width()));
    }

private:
    QString m_full;
};

// The placeholder picture as a round avatar; transparent when the file cannot be read.
QPixmap roundPlaceholder(const QString& path, qreal dpr)
{
    // At a device pixel ratio of 2, the pixmap is 70×70 device pixels but is still drawn as 35×35
    // logical pixels.
    const QImage image(path);
    QPixmap round(QSize(kAvatarSize, kAvatarSize) * dpr);
    round.setDevicePixelRatio(dpr);
    // The transparent fill keeps the area outside the circle clear. It is the whole result when
    // the file cannot be read.
    round.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, kAvatarSize, kAvatarSize));
        painter.setClipPath(circle);
        painter.drawImage(QRectF(0, 0, kAvatarSize, kAvatarSize), image);
    }
    return round;
}

// One share: picture, author, title and counts; the whole card is one tap target.
class ShareGridCard : public QWidget {
public:
    // WA_Hover makes hover changes repaint the card, so underMouse in paintEvent reflects the
    // pointer. The child views are made transparent to the mouse so every click lands on the card
    // itself.
    ShareGridCard(const QJsonObject& row, const QPixmap& placeholder, std::function<void()> onTap)
        : m_onTap(std::move(onTap)), m_image(new AwsImage(getStr(row.value(QStringLiteral("image"))), AwsImage::Fit::Cover))
    {
        setObjectName(QStringLiteral("shareCard"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        m_image->setObjectName(QStringLiteral("shareCardImage"));
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 8);
        layout->setSpacing(8);
        layout->addWidget(m_image);

        const QJsonObject member = row.value(QStringLiteral("member")).toObject();
        auto* info = new QHBoxLayout;
        info->setContentsMargins(8, 0, 8, 0);
        info->setSpacing(8);
        const QJsonValue avatar = member.value(QStringLiteral("avatar"));
        QWidget* avatarView = nullptr;
        // A null avatar shows the shared placeholder. Any other value loads through the image
        // cache and is clipped round, with the corners painted in the card colour so they blend
        // with the card's background.
        if (isNull(avatar)) {
            auto* label = new QLabel;
            label->setFixedSize(kAvatarSize, kAvatarSize);
            label->setPixmap(placeholder);
            avatarView = label;
        } else {
            CachedImage* image = cacheImage(avatar.toString());
            image->setRounding(kAvatarSize / 2.0, AppTheme::cardColor());
            image->setFixedSize(kAvatarSize, kAvatarSize);
            avatarView = image;
        }
        avatarView->setObjectName(QStringLiteral("shareCardAvatar"));
        avatarView->setAttribute(Qt::WA_TransparentForMouseEvents);
        info->addWidget(avatarView, 0, Qt::AlignTop);

        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        m_title = new ShareCardTitle(getStr(row.value(QStringLiteral("title"))));
        m_title->setObjectName(QStringLiteral("shareCardTitle"));
        column->addWidget(m_title);

        auto* author = new QHBoxLayout;
        author->setSpacing(0);
        author->addWidget(shareCardLabel(QStringLiteral("作者："), 12, AppTheme::secondaryTextColor()));
        auto* name = new MemberName(member.value(QStringLiteral("name")).toVariant(),
                                    member.value(QStringLiteral("homepage_url")).toVariant(), 12);
        name->setObjectName(QStringLiteral("shareCardAuthor"));
        author->addWidget(name);
        QLabel* time = shareCardLabel(QStringLiteral("  ·  ") + formatDateTimeHumanized(row.value(QStringLiteral("time")).toInteger()),
                                 12, AppTheme::secondaryTextColor());
        time->setObjectName(QStringLiteral("shareCardTime"));
        author->addWidget(time);
        author->addStretch(1);
        column->addLayout(author);

        auto* counts = new QHBoxLayout;
        counts->setSpacing(4);
        QLabel* downloads = shareCardLabel(QStringLiteral("总安装量: ") + shareCountText(row, QStringLiteral("download_num")), 12,
                                      AppTheme::secondaryTextColor());
        downloads->setObjectName(QStringLiteral("shareCardDownloads"));
        counts->addWidget(downloads);
        counts->addStretch(1);
        addCount(counts, QStringLiteral("heart"), shareCountText(row, QStringLiteral("love_num")), QStringLiteral("shareCardLoves"));
        counts->addSpacing(8);
        addCount(counts, QStringLiteral("comment"), shareCountText(row, QStringLiteral("comment_num")), QStringLiteral("shareCardComments"));
        column->addLayout(counts);
        info->addLayout(column, 1);
        layout->addLayout(info);
        layout->addStretch(1);
    }

    QString title() const { return m_title->fullText(); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The picture's height follows the card's width at each resize, keeping the ratio
        // ShareList::kImageRatio.
        m_image->setFixedHeight(int(std::lround(width() / ShareList::kImageRatio)));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppTheme::cardColor();
        // Under the pointer, the card is drawn 15% lighter.
        if (underMouse())
            fill = fill.lighter(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap fires only when the left button is released inside the card, so pressing and
        // dragging off the card does not open the share.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    void addCount(QHBoxLayout* row, const QString& glyph, const QString& count, const QString& objectName)
    {
        addShareCount(row, glyph, count, 12, 0, devicePixelRatioF())->setObjectName(objectName);
    }

    std::function<void()> m_onTap;
    AwsImage* m_image;
    ShareCardTitle* m_title = nullptr;
};

} // namespace

// Example: a width of 1000 leaves 860, and 860/340 gives 2 columns. Any width below 480 gives 0
// from the division, which is raised to 1.
ShareGridMetrics calculateCrossAxisCount(int windowWidth)
{
    const int x = windowWidth - 140;
    ShareGridMetrics metrics;
    metrics.columns = std::max(1, x / 340);
    return metrics;
}

ShareList::ShareList(QWidget* parent)
    : QWidget(parent),
      m_loader(nullptr),
      m_toolbar(new ShareToolbar({QStringLiteral("公开"),
                                  QStringLiteral("发布配置分享"),
                                  {{kOrderByDownloads, 1}, {kOrderByTime, 3}},
                                  1,
                                  QStringLiteral("搜索插件")})),
      m_stages(new QStackedWidget),
      m_emptyText(new QLabel(kEmptyLoading)),
      m_scroll(new QScrollArea),
      m_content(new QWidget),
      m_strip(new QLabel)
{
    setObjectName(QStringLiteral("shareList"));
    // The loader calls this for every page. mine, search text and order are read at that moment,
    // so a reload after a toolbar change fetches with the new values.
    m_loader = new SharePageLoader(
        [this](int pageNum, QObject* context, HttpCallback done) {
            // Read when asked: a reload after a change sends the new filter.
            if (mine() == 1)
                pageMy(currentClientVersionType(), searchText(), order(), pageNum, context, std::move(done));
            else
                page(currentClientVersionType(), searchText(), order(), pageNum, context, std::move(done));
        },
        this);
    connect(m_toolbar, &ShareToolbar::changed, this, &ShareList::reload);
    connect(m_toolbar, &ShareToolbar::publishClicked, this, &ShareList::publish);
    // A change of sign-in reloads only when the toolbar reports backToAll.
    connect(m_toolbar, &ShareToolbar::signInChanged, this, [this](bool backToAll) {
        if (backToAll)
            reload();
    });

    // Without rows: the icon over the text.
    m_emptyText->setObjectName(QStringLiteral("shareEmptyText"));
    m_stages->addWidget(shareEmptyView(m_emptyText));

    m_scroll->setObjectName(QStringLiteral("shareGridScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget is not resized by the scroll area, because relayout sets its size itself.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);
    // Filtering viewport resizes catches width changes the list's own resizeEvent misses, for
    // example when the vertical scroll bar appears.
    m_scroll->viewport()->installEventFilter(this);
    m_strip->setObjectName(QStringLiteral("shareBottomStrip"));
    // The strip is a child of the content and not of a layout; relayout places it under the last
    // row of cards.
    m_strip->setParent(m_content);
    m_strip->setTextFormat(Qt::PlainText);
    m_strip->setAlignment(Qt::AlignCenter);
    QFont small = AppTheme::textFont(TextStyle::Body);
    small.setPixelSize(12);
    m_strip->setFont(small);
    m_stages->addWidget(m_scroll);
    QScrollBar* scrollBar = m_scroll->verticalScrollBar();
    connect(scrollBar, &QScrollBar::valueChanged, this, [this, scrollBar](int value) {
        // value > 0 keeps a page whose content fits without scrolling (maximum 0) from loading
        // more.
        if (value > 0 && value == scrollBar->maximum())
            m_loader->loadMore();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_stages, 1);

    connect(m_loader, &SharePageLoader::changed, this, &ShareList::sync);

    // Decoded once: every card without an avatar shows the same picture.
    m_placeholderAvatar = roundPlaceholder(saveTmpImage(), devicePixelRatioF());
    // The first page is requested as soon as the list exists.
    reload();
}

int ShareList::mine() const
{
    return m_toolbar->mine();
}

int ShareList::order() const
{
    return m_toolbar->order();
}

QString ShareList::searchText() const
{
    return m_toolbar->searchText();
}

CommandBar* ShareList::filterBar() const
{
    return m_toolbar->filterBar();
}

QPushButton* ShareList::publishButton() const
{
    return m_toolbar->publishButton();
}

DropDownButton* ShareList::orderButton() const
{
    return m_toolbar->orderButton();
}

TextBox* ShareList::searchBox() const
{
    return m_toolbar->searchBox();
}

void ShareList::reload()
{
    // The text goes back to the loading message before the request, so an empty view never claims
    // emptiness for the new filter while its answer is still pending.
    m_emptyText->setText(kEmptyLoading);
    m_loader->reload();
}

void ShareList::setMine(int mine)
{
    m_toolbar->setMine(mine);
}

void ShareList::setOrder(int order)
{
    m_toolbar->setOrder(order);
}

void ShareList::publish()
{
    // Signed out, publishing shows the notice and opens no dialog.
    if (!tokenUserNotifier().user()) {
        errAlert().add(QStringLiteral("请先登录"));
        return;
    }
    QPointer<ShareList> self(this);
    // The QPointer lets a callback that arrives after the list is destroyed do nothing.
    auto* dialog = new AddDialog(this, [self](bool published) {
        if (published && self)
            self->m_toolbar->published();
    });
    dialog->openOnce();
}

void ShareList::openShare(qint64 shareId)
{
    QPointer<ShareList> self(this);
    auto* dialog = new InfoDialog(
        this,
        [self](bool changed) {
            // Only a reported change switches the filter to the member's own shares (mine 1).
            if (!changed || !self)
                return;
            self->setMine(1);
        },
        shareId);
    dialog->openOnce();
}

bool ShareList::showsGrid() const
{
    // True when the stack shows the scroll area (index 1). That happens exactly when sync found
    // rows.
    return m_stages->currentWidget() == m_scroll;
}

void ShareList::sync()
{
    // syncShareCards creates cards for rows through buildCard and attaches each new one to
    // m_content through the second callback.
    const QList<QJsonObject>& rows = m_loader->rows();
    syncShareCards(
        m_cards, rows, [this](const QJsonObject& row) { return buildCard(row); },
        [this](QWidget* card) {
            card->setParent(m_content);
            card->show();
        });
    if (m_loader->hasAnswered())
        m_emptyText->setText(kEmptyLoaded);
    // The strip text is read again from the server configuration at every sync.
    m_strip->setText(serverConfig().value(QStringLiteral("share_bottom_msg")).toString());
    // Without rows, the stack shows the empty view (index 0), with "loading" or "empty" text
    // depending on whether the loader has answered.
    m_stages->setCurrentIndex(rows.isEmpty() ? 0 : 1);
    relayout();
}

QWidget* ShareList::buildCard(const QJsonObject& row)
{
    const qint64 id = row.value(QStringLiteral("id")).toInteger();
    // The id is captured by value, so each card opens its own share no matter how the card list
    // changes later.
    return new ShareGridCard(row, m_placeholderAvatar, [this, id] { openShare(id); });
}

void ShareList::relayout()
{
    // The column count follows the window width, while the cell width below follows the viewport
    // width.
    const ShareGridMetrics metrics = calculateCrossAxisCount(window()->width());
    m_columns = metrics.columns;
    const int width = m_scroll->viewport()->width();
    const int n = m_columns;
    // Example with n = 3: each cell gets (width − 2·kMargin − 2·kGap)/3. The floor of 1.0 keeps
    // the cell positive when the margins and gaps exceed the viewport width.
    const double cell = std::max(1.0, (double(width) - 2 * kMargin - kGap * (n - 1)) / n);
    const int cellHigh = int(std::lround(cell / kTileRatio));
    for (int i = 0; i < m_cards.size(); ++i) {
        const int column = i % n;
        const int row = i / n;
        // Card i = 4 with n = 3 sits in column 1, row 1. Its x is rounded from the exact column
        // start, so rounding errors do not build up across columns.
        const int x = kMargin + int(std::lround(column * (cell + kGap)));
        m_cards.at(i)->setGeometry(x, row * (cellHigh + kGap), int(std::lround(cell)), cellHigh);
    }
    // This rounds up: 7 cards in 3 columns gives 3 rows.
    const int rows = int((m_cards.size() + n - 1) / n);
    // With no cards, the grid height is 0 and the strip sits at the top. Otherwise the trailing
    // kMargin leaves room between the last row and the strip.
    const int gridHigh = rows == 0 ? 0 : rows * cellHigh + (rows - 1) * kGap + kMargin;
    m_strip->setGeometry(0, gridHigh, width, kStripHeight);
    // The content size is set by hand so that the scroll range covers the grid and the strip.
    m_content->resize(width, gridHigh + kStripHeight);
}

void ShareList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool ShareList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        relayout();
    // The event is passed on rather than consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace zorvu::share
