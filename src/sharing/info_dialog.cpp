/*
 * Builds the detail dialog of one shared configuration on top of ShareDetailFrame. The constructor
 * hands the frame three callbacks: one fetches the record by share id, one prepares it, and one
 * builds the count row, the description column and the install button. prepare decodes the
 * showcase keys, collects every image key for the pager and stores "infos" under a fixed key that
 * the count bubbles and install both read. ShowcaseArea places the large picture beside a
 * hand-laid thumbnail column; a click on a thumbnail selects it, and a click on the large picture
 * opens the pager at that index.
 */
#include "sharing/info_dialog.h"

#include "core/archive/archive_jobs.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "sharing/description_images.h"
#include "sharing/share_calls.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_install.h"
#include "sharing/update_dialog.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/buttons.h"
#include "ui/flyout.h"
#include "ui/name_list_bubble.h"
#include "ui/promo_views.h"
#include "ui/quill_view.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zorvu::share {

namespace {

// Key under which prepare stores the record's "infos" array, or an empty array when "infos" is not
// a list, so buildCounts, openCountBubble and install always read an array.
const QString kDetailInfoList = QStringLiteral("info_list");

// One cell of the count row: its label, the record key whose value follows the label, and the info
// "type" its bubble lists.
struct CountCell {
    const char* label;
    const char* key;
    int kind;   // of the names the bubble lists; 0: the fixed WTF text
};
// buildCounts walks exactly four cells by index, and openCountBubble looks a cell up by the same
// index, so this table and that loop bound must stay the same length.
const CountCell kCountCells[] = {
    {"插件: ", "addons_num", 1},
    {"WTF配置: ", "wtf_num", 0},
    {"材质: ", "textures_num", 4},
    {"字体: ", "fonts_num", 5},
};
const QString kWtfBubbleText = QStringLiteral("包含本次待安装插件相关的WTF配置，不包括系统设置，按键设置，以及宏");

// Pixels between the large picture and the thumbnail column; heightForWidth and resizeEvent must
// both subtract it.
constexpr int kShowcaseGap = 12;
// The thumbnail's picture is inset by this on every side, so the selection frame never covers the
// picture.
constexpr int kFrameWidth = 3;
const QColor kSelectedFrame(0x1e, 0x90, 0xff);

// Counts come as numbers or as texts; both show as they came.
QString infoCountText(const QJsonValue& value)
{
    // A numeric count goes through toInteger, and a string is shown as it is; a missing or null
    // value gives an empty text after the label.
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

// One thumbnail of the showcase: the picture inside a frame that shows when selected.
class ShowcaseThumb : public QWidget {
public:
    // The picture fills the thumbnail by cover, and it takes no mouse events, so each click
    // reaches the thumbnail, which ShowcaseArea filters.
    explicit ShowcaseThumb(const QString& key) : m_image(new AwsImage(key, AwsImage::Fit::Cover, this))
    {
        setCursor(Qt::PointingHandCursor);
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setSelected(bool on)
    {
        m_selected = on;
        update();
    }
    bool isSelected() const { return m_selected; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Inset by kFrameWidth so the frame painted in paintEvent surrounds the picture rather
        // than overlapping it.
        m_image->setGeometry(rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth));
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.setPen(QPen(kSelectedFrame, kFrameWidth));
        // A pen is centred on its path, so insetting by half the 3-pixel width keeps the whole
        // stroke inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }

private:
    AwsImage* m_image;
    bool m_selected = false;
};

} // namespace

ShowcaseArea::ShowcaseArea(const QStringList& keys, QWidget* parent)
    : QWidget(parent),
      m_keys(keys),
      m_large(new AwsImage(keys.value(0), AwsImage::Fit::Cover, this)),
      m_column(new QWidget),
      m_columnBox(nullptr)
{
    setObjectName(QStringLiteral("showcase"));
    m_large->setObjectName(QStringLiteral("showcaseLarge"));
    m_large->setCursor(Qt::PointingHandCursor);
    // The event filter turns a left-button release on the large picture into largeClicked.
    m_large->installEventFilter(this);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false);
    // Stored as a plain QWidget; resizeEvent casts it back to QScrollArea to read its scroll bar
    // width.
    m_columnBox = scroll;
    for (const QString& key : keys) {
        auto* thumb = new ShowcaseThumb(key);
        // The column has no layout: resizeEvent places each thumbnail by hand.
        thumb->setParent(m_column);
        thumb->setObjectName(QStringLiteral("showcaseThumb"));
        thumb->installEventFilter(this);
        m_thumbs << thumb;
    }
    select(0);
}

void ShowcaseArea::select(int index)
{
    // Out-of-range indexes are ignored, so select(0) with no keys leaves m_selected at 0 and the
    // large picture unchanged.
    if (index < 0 || index >= m_keys.size())
        return;
    m_selected = index;
    m_large->setAwsKey(m_keys.at(index));
    for (int i = 0; i < m_thumbs.size(); ++i)
        static_cast<ShowcaseThumb*>(m_thumbs.at(i))->setSelected(i == index);
}

int ShowcaseArea::thumbWidth(int width) const
{
    // The thumbnail column takes a fifth of the width, rounded; 800 gives 160.
    return int(std::lround(width * 0.2));
}

int ShowcaseArea::heightForWidth(int width) const
{
    // For a width of 800: large = 800 - 160 - 12 = 628, and the height is round(628 / 1.51) = 416.
    const int large = width - thumbWidth(width) - kShowcaseGap;
    return int(std::lround(large / InfoDialog::kShowcaseRatio));
}

QSize ShowcaseArea::sizeHint() const
{
    // A fixed preferred width; the height follows from heightForWidth, giving 416 at this width.
    const int width = 800;
    return {width, heightForWidth(width)};
}

void ShowcaseArea::resizeEvent(QResizeEvent*)
{
    const int thumb = thumbWidth(width());
    const int large = width() - thumb - kShowcaseGap;
    const int high = heightForWidth(width());
    m_large->setGeometry(0, 0, large, high);
    // Thumbnails keep the same ratio: 160 wide gives round(160 / 1.51) = 106 high.
    const int thumbHigh = int(std::lround(thumb / InfoDialog::kShowcaseRatio));
    // Thumbnails stack with 8-pixel gaps and none after the last; three of 106 give 3 × 114 - 8 =
    // 334.
    const int columnHigh = m_thumbs.isEmpty() ? 0 : int(m_thumbs.size()) * (thumbHigh + 8) - 8;
    // A column longer than the large picture scrolls, with room for its bar.
    const int bar = columnHigh > high ? static_cast<QScrollArea*>(m_columnBox)->verticalScrollBar()->sizeHint().width() : 0;
    // The box grows left by the bar's width, so the thumbnails keep their full width and the bar
    // takes space from the gap.
    m_columnBox->setGeometry(large + kShowcaseGap - bar, 0, thumb + bar, high);
    // The column's height against the box's height decides whether the scroll area scrolls.
    m_column->resize(thumb, columnHigh);
    for (int i = 0; i < m_thumbs.size(); ++i)
        m_thumbs.at(i)->setGeometry(0, i * (thumbHigh + 8), thumb, thumbHigh);
}

bool ShowcaseArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // With no keys, a click on the large picture emits nothing and falls through to the base
        // filter.
        if (watched == m_large && !m_keys.isEmpty()) {
            emit largeClicked(m_selected);
            return true;
        }
        // indexOf gives -1 for any watched object that is not a thumbnail, so other objects reach
        // the base filter.
        const int index = int(m_thumbs.indexOf(static_cast<QWidget*>(watched)));
        if (index >= 0) {
            select(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

InfoDialog::InfoDialog(QWidget* owner, Callback callback, qint64 shareId)
    : ContentDialog(owner), m_images(new DescriptionImages(this))
{
    setObjectName(QStringLiteral("shareInfoDialog"));
    // The width is fixed, and the height may grow up to the maximum.
    setPanelSize(kWidth, QSize(kWidth, QWIDGETSIZE_MAX));

    // The family tunes the shared frame for configuration shares: comment type 1, the delete
    // confirmation texts, and an editor that opens UpdateDialog with the saved callback.
    ShareDetailFrame::Family family;
    family.family = ShareFamily::Configuration;
    family.commentType = 1;
    family.deleteTitle = QStringLiteral("确认删除该配置分享? ");
    family.deleteText = QStringLiteral("注意：配置分享删除后，分享相关的安装量不可恢复");
    family.openEditor = [](QWidget* editOwner, qint64 id, std::function<void(bool)> saved) {
        (new UpdateDialog(editOwner, std::move(saved), id))->openOnce();
    };
    m_frame = new ShareDetailFrame(this, owner, family, std::move(callback));
    setContentWidget(m_frame);

    // Each picture that arrives shows in place; the rest stay the placeholder.
    connect(m_images, &DescriptionImages::imageArrived, this, [this] {
        // m_view exists only after buildDescription has made the description box; earlier arrivals
        // are still covered, because that box starts from shownText.
        if (m_view)
            m_view->setDeltaJson(m_images->shownText());
    });
    m_frame->load([shareId](QObject* context, HttpCallback done) { info(shareId, context, std::move(done)); },
                  [this](QJsonObject& record) { return prepare(record); },
                  [this](const QJsonObject& record) {
                      ShareDetailFrame::Parts parts;
                      parts.head = buildCounts(record);
                      parts.description = buildDescription(record);
                      // m_install keeps the button for this dialog; the frame receives it in
                      // parts.buttons.
                      m_install = new FilledButton(QStringLiteral("安装分享"));
                      m_install->setObjectName(QStringLiteral("installShare"));
                      connect(m_install, &QPushButton::clicked, this, &InfoDialog::install);
                      parts.buttons << m_install;
                      return parts;
                  });
}

bool InfoDialog::isLoaded() const
{
    return m_frame->isLoaded();
}

void InfoDialog::resizeEvent(QResizeEvent* event)
{
    ContentDialog::resizeEvent(event);
    // The overlay covers the window: its height is what the dialog may use.
    m_frame->setUsableHeight(height());
}

bool InfoDialog::prepare(QJsonObject& record)
{
    // The decoded keys are written back as a plain string array, so later readers of "images" in
    // the record see the same list.
    m_showcaseKeys = decodeKeyList(record, QStringLiteral("images"));
    record.insert(QStringLiteral("images"), QJsonArray::fromStringList(m_showcaseKeys));
    // Showcase keys come first, so a showcase index is also a pager index; description image keys
    // are appended after them.
    m_imageKeys = m_showcaseKeys;
    m_images->prepareRecord(record);
    for (const QJsonValue& key : record.value(QStringLiteral("delta_images")).toArray())
        m_imageKeys << key.toString();
    const QJsonValue infos = record.value(QStringLiteral("infos"));
    // A bad "infos" value is logged and replaced by an empty list, so the count bubbles then list
    // no names.
    if (infos.isArray()) {
        record.insert(kDetailInfoList, infos);
    } else {
        ddErr(QStringLiteral("获取分享信息失败"), QStringLiteral("\"infos\" is not a list"));
        record.insert(kDetailInfoList, QJsonArray());
    }
    m_images->loadAwsImageDes();
    return true;
}

QWidget* InfoDialog::buildCounts(const QJsonObject& record)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("shareCounts"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    // Four is the length of kCountCells.
    for (int cell = 0; cell < 4; ++cell) {
        const QJsonValue value = record.value(QLatin1String(kCountCells[cell].key));
        auto* box = new QHBoxLayout;
        box->setSpacing(2);
        // Plain text, so a count text taken from the record is never read as markup.
        auto* label = new QLabel(QString::fromUtf8(kCountCells[cell].label) + infoCountText(value));
        label->setTextFormat(Qt::PlainText);
        label->setFont(AppTheme::textFont(TextStyle::Body));
        box->addWidget(label);
        // m_counts and m_countButtons grow in cell order, so one cell index addresses both.
        m_counts << label;
        QToolButton* button = nullptr;
        // A numeric text such as "12" converts too; zero, a non-numeric text or a missing value
        // gives no info button.
        if (value.toVariant().toLongLong() != 0) {
            button = new IconButton(QStringLiteral("info"), 14);
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QToolButton::clicked, this, [this, cell] { openCountBubble(cell); });
            box->addWidget(button);
        }
        // A null entry keeps the indexes aligned; openCountBubble returns when it finds one.
        m_countButtons << button;
        layout->addLayout(box);
    }
    layout->addStretch(1);
    return row;
}

void InfoDialog::openCountBubble(int cell)
{
    QToolButton* anchor = m_countButtons.value(cell);
    if (!anchor)
        return;
    // Only one bubble at a time: the previous one is deleted later and replaced.
    if (m_bubble)
        m_bubble->deleteLater();
    const int kind = kCountCells[cell].kind;
    // Kind 0, the WTF cell, shows a fixed text instead of names.
    if (kind == 0) {
        m_bubble = openTextBubble(this, anchor, kWtfBubbleText, QStringLiteral("countBubble"));
        return;
    }
    QStringList names;
    // Lists the names of the info entries whose "type" equals the cell's kind; for example, kind 4
    // lists the textures.
    for (const QJsonValue& entry : m_frame->record().value(kDetailInfoList).toArray()) {
        if (entry.toObject().value(QStringLiteral("type")).toInteger() == kind)
            names << entry.toObject().value(QStringLiteral("name")).toString();
    }
    m_bubble = openNameListBubble(this, anchor, names, QStringLiteral("countBubble"));
}

QWidget* InfoDialog::buildDescription(const QJsonObject&)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    // Room at the right for the scroll bar.
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(12);
    // Without showcase keys there is no showcase, and the description box comes first.
    if (!m_showcaseKeys.isEmpty()) {
        m_showcase = new ShowcaseArea(m_showcaseKeys);
        connect(m_showcase, &ShowcaseArea::largeClicked, this, &InfoDialog::openPager);
        layout->addWidget(m_showcase);
    }
    // The box starts from the text with the pictures that have arrived so far; later arrivals
    // reach m_view through the imageArrived handler.
    m_viewBox = makeDescriptionBox(m_images->shownText(), kDescriptionStartHeight, &m_view);
    layout->addWidget(m_viewBox);
    layout->addStretch(1);
    return column;
}

void InfoDialog::install()
{
    const QJsonObject& record = m_frame->record();
    // Only the "infos" list is passed, as a variant list under the same key.
    const QVariantMap contents{{QStringLiteral("infos"), record.value(kDetailInfoList).toArray().toVariantList()}};
    // When installItemsOf yields nothing, the dialog still opens, with an empty item list.
    const QList<CompressClass> items = installItemsOf(contents).value_or(QList<CompressClass>());
    auto* dialog = new InstallDialog(
        m_frame,
        [](bool installed) {
            if (installed)
                successAlert().add(QStringLiteral("配置分享安装成功"));
        },
        items, record.value(QStringLiteral("id")).toInteger());
    dialog->openOnce();
}

SwiperDialog* InfoDialog::pager() const
{
    return m_pager;
}

void InfoDialog::openPager(int index)
{
    // One pager at a time: the open one is closed, and because it deletes itself on close, the
    // QPointer then clears.
    if (m_pager)
        m_pager->close();
    // Parented to the top-level window, so the pager is not confined to this dialog.
    m_pager = new SwiperDialog(m_imageKeys, index, window());
    m_pager->setAttribute(Qt::WA_DeleteOnClose);
    m_pager->open();
}

} // namespace zorvu::share
