/*
 * Shows the local add-ons as a two-column table whose cells are painted by AddonRowDelegate
 * instead of holding widgets. The delegate draws the picture, title, description and status in the
 * name column and the row's buttons in the update column. It hit-tests those buttons with the same
 * static rectangles it paints with, and turns a left press and release on one cell into
 * buttonClicked or rowTapped. KnowAddonsPage owns the model, view and delegate, loads the cached
 * add-on list through _load, sorts by header clicks, routes the delegate's signals to the model's
 * actions and keeps an empty-list label over the viewport. Pictures of online rows are fetched
 * once per key and cached in the delegate, which then asks the model to repaint the rows that show
 * them.
 */
#include "customize/know_addons.h"

#include "core/gamedata/addons_cache.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Pixel sizes of the drawn buttons. Online cells lay Update and Menu side by side with a one-pixel
// gap, so they need kPad + 68 + 1 + 30 = 107 of the 115-pixel update column.
constexpr int kPad = 8;
constexpr int kButtonHeight = 32;
constexpr int kUpdateButtonWidth = 68;
constexpr int kMenuButtonWidth = 30;
constexpr int kDeleteButtonWidth = 99;
const QColor kUpdateAccent(0x0D, 0x47, 0xA1);
const QColor kDeleteRed(0xB7, 0x1C, 0x1C);

QColor faintWhite()
{
    return QColor(255, 255, 255, 31); // white at 12 %
}

// Used for rows without an image key; the function-local static is built on the first call, so the
// icon file is rendered at most once.
const QPixmap& logo()
{
    // The program's logo, drawn once at the picture's size.
    static const QPixmap pixmap = QIcon(QStringLiteral(":/assets/app_icon.svg"))
                                      .pixmap(QSize(AddonRowDelegate::kPicture, AddonRowDelegate::kPicture));
    return pixmap;
}

// Cuts the text with an ellipsis on the right to fit width; a negative width, from a cell narrower
// than the picture and pads, is clamped to zero.
QString elided(const QFontMetrics& metrics, const QString& text, int width)
{
    // One line: line breaks of outside texts would otherwise be drawn as boxes or cut.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
}

// A disabled button keeps 60 % of its fill's alpha and a hovered enabled one is lightened by 25 %;
// a non-empty glyph is drawn as a 14-pixel icon in place of the text.
void drawButton(QPainter* p, const QRect& r, const QColor& fill, bool enabled, bool hovered, const QString& text,
                const QString& glyph = {})
{
    QColor ground = fill;
    if (!enabled)
        ground.setAlphaF(ground.alphaF() * 0.6);
    else if (hovered)
        ground = ground.lighter(125);
    QPainterPath path;
    // The half-pixel inset puts the antialiased outline on pixel centres inside r.
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p->fillPath(path, ground);
    const QColor ink = enabled ? QColor(Qt::white) : AppTheme::disabledTextColor();
    if (!glyph.isEmpty()) {
        const int size = 14;
        // The device pixel ratio keeps the icon sharp on high-density screens; 1.0 is used when
        // the painter has no device.
        const QPixmap icon = icons::pixmap(glyph, size, ink, p->device() ? p->device()->devicePixelRatioF() : 1.0);
        // The +1 offsets QRect::center, which rounds down because a rect's right edge is left +
        // width - 1.
        p->drawPixmap(QRect(r.center().x() - size / 2 + 1, r.center().y() - size / 2 + 1, size, size), icon);
        return;
    }
    p->setPen(ink);
    p->drawText(r, Qt::AlignCenter, text);
}

} // namespace

AddonRowDelegate::AddonRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The update column asks for its fixed width; the 400 for the name column is only a hint, since
// the header stretches that section.
QSize AddonRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return QSize(index.column() == DataDataSource::UpdateColumn ? kUpdateColumnWidth : 400, kRowHeight);
}

// Buttons are centred vertically: in a 95-pixel row, top = cell.top + (95 - 32) / 2 = cell.top +
// 31. A button that does not belong to the row's kind gives a null rect, which contains no point.
QRect AddonRowDelegate::buttonRect(Button button, const QRect& cell, bool online)
{
    const int top = cell.top() + (cell.height() - kButtonHeight) / 2;
    const int left = cell.left() + kPad;
    if (online) {
        if (button == Button::Update)
            return QRect(left, top, kUpdateButtonWidth, kButtonHeight);
        if (button == Button::Menu)
            return QRect(left + kUpdateButtonWidth + 1, top, kMenuButtonWidth, kButtonHeight);
        return {};
    }
    return button == Button::Delete ? QRect(left, top, kDeleteButtonWidth, kButtonHeight) : QRect();
}

// Tests the buttons in turn against the rectangles paint uses, so hit areas match what is drawn.
AddonRowDelegate::Button AddonRowDelegate::buttonAt(const QPoint& pos, const QRect& cell, bool online)
{
    for (Button b : {Button::Update, Button::Menu, Button::Delete}) {
        if (buttonRect(b, cell, online).contains(pos))
            return b;
    }
    return Button::None;
}

// Returns the cached pixmap, or starts one fetch per key and returns an empty pixmap. m_requested
// stops the repeated paints of a visible row from starting more fetches while one is pending.
QPixmap AddonRowDelegate::picture(const QString& awsKey, DataDataSource* source) const
{
    const auto it = m_pictures.constFind(awsKey);
    if (it != m_pictures.constEnd())
        return *it;
    if (!m_requested.contains(awsKey) && source) {
        m_requested.insert(awsKey);
        // Guarded, because the model may be destroyed before the fetch answers.
        QPointer<DataDataSource> model(source);
        auto* self = const_cast<AddonRowDelegate*>(this);
        AwsImage::fetch(awsKey, self, [self, awsKey, model](const QString& path) {
            if (path.isEmpty()) {
                // Asked again at the next view of the key, as the image view does.
                self->m_requested.remove(awsKey);
                return;
            }
            const QImage image(path);
            // An unreadable file leaves the key in m_requested, so it is not fetched again by this
            // delegate.
            if (image.isNull())
                return;
            // Cropped to fill the square, as the image view's cover fit does.
            const QImage scaled = image.scaled(kPicture, kPicture, Qt::KeepAspectRatioByExpanding,
                                               Qt::SmoothTransformation);
            // For a 200 x 100 image, expanding gives 158 x 79 and the copy starts at x = (158 -
            // 79) / 2 = 39, keeping the middle 79 x 79.
            const QImage square = scaled.copy((scaled.width() - kPicture) / 2, (scaled.height() - kPicture) / 2,
                                              kPicture, kPicture);
            self->m_pictures.insert(awsKey, QPixmap::fromImage(square));
            // The model signals the rows showing this key, so the view repaints them and paint now
            // finds the pixmap.
            if (model)
                model->imageArrived(awsKey);
        });
    }
    return {};
}

// Rows without a record paint nothing. The painter state is saved and restored because fonts and
// pens change per line.
void AddonRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AddonsRef record = index.data(DataDataSource::RecordRole).value<AddonsRef>();
    if (!record)
        return;
    p->save();
    const QRect cell = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (hovered)
        p->fillRect(cell, QColor(255, 255, 255, 10));
    p->setPen(AppTheme::strokeColor());
    // A bottom line per cell separates the rows, since the grid is hidden.
    p->drawLine(cell.bottomLeft(), cell.bottomRight());

    // Online buttons use the blue accent only while an update is waiting (update == 1), and a
    // faint white otherwise.
    const QColor accent = record->update == 1 ? kUpdateAccent : faintWhite();
    if (index.column() == DataDataSource::NameColumn) {
        // The 79-pixel box is centred in the 95-pixel row, 8 pixels from top and bottom. Its black
        // ground shows until a picture arrives.
        const QRect pic(cell.left() + kPad, cell.top() + (cell.height() - kPicture) / 2, kPicture, kPicture);
        p->fillRect(pic, Qt::black);
        const QString key = index.data(DataDataSource::ImageKeyRole).toString();
        // An empty key, which data gives for offline rows and for shares without a string image,
        // selects the logo. Otherwise the pixmap may be empty on the first paint.
        QPixmap pixmap = key.isEmpty() ? logo()
                                       : picture(key, qobject_cast<DataDataSource*>(
                                                          const_cast<QAbstractItemModel*>(index.model())));
        if (!pixmap.isNull()) {
            const QSize size = pixmap.size().scaled(pic.size(), Qt::KeepAspectRatio);
            p->drawPixmap(QRect(pic.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1), size),
                          pixmap);
        }

        // With kPad 8 and a 79-pixel picture, textLeft = cell.left + 8 + 79 + 12 = cell.left + 99.
        // textWidth is what remains minus the right pad and can go negative in a narrow cell.
        const int textLeft = pic.right() + 1 + 12;
        const int textWidth = cell.right() - textLeft - kPad;
        QFont titleFont = AppTheme::textFont(TextStyle::BodyStrong);
        QFont bodyFont = AppTheme::textFont(TextStyle::Body);
        QFont statusFont = AppTheme::textFont(TextStyle::Caption);
        const QFontMetrics titleMetrics(titleFont), bodyMetrics(bodyFont), statusMetrics(statusFont);
        const int lineGap = 4;
        // The three lines and their two 4-pixel gaps are centred as one block in the row.
        const int total = titleMetrics.height() + bodyMetrics.height() + statusMetrics.height() + 2 * lineGap;
        int y = cell.top() + (cell.height() - total) / 2;

        p->setFont(titleFont);
        p->setPen(AppTheme::textColor());
        p->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    elided(titleMetrics, record->title, textWidth));
        y += titleMetrics.height() + lineGap;

        p->setFont(bodyFont);
        p->setPen(AppTheme::textColor());
        p->drawText(QRect(textLeft, y, textWidth, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    elided(bodyMetrics, index.data(DataDataSource::DescriptionRole).toString(), textWidth));
        y += bodyMetrics.height() + lineGap;

        // The status line is capped at kStatusWidth even in a wide cell.
        const int statusWidth = std::min(kStatusWidth, textWidth);
        p->setFont(statusFont);
        p->setPen(QColor(0x9E, 0x9E, 0x9E));
        p->drawText(QRect(textLeft, y, statusWidth, statusMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    elided(statusMetrics, index.data(DataDataSource::StatusRole).toString(), statusWidth));
    } else {
        // The option carries no mouse position, so the cursor is mapped into the view's widget;
        // without a widget the point stays (-1, -1).
        QPoint mouse(-1, -1);
        if (option.widget)
            mouse = option.widget->mapFromGlobal(QCursor::pos());
        p->setFont(AppTheme::textFont(TextStyle::Body));
        if (record->online) {
            const QRect update = buttonRect(Button::Update, cell, true);
            const QRect menu = buttonRect(Button::Menu, cell, true);
            // Only an online row with update == 1 has an active Update button; the others show the
            // disabled "正常" label. The menu chevron is enabled in either case.
            const bool enabled = record->update == 1;
            drawButton(p, update, accent, enabled, hovered && update.contains(mouse),
                       enabled ? QStringLiteral("更新") : QStringLiteral("正常"));
            drawButton(p, menu, accent, true, hovered && menu.contains(mouse), QString(), QString(icons::ChevronDown));
        } else {
            const QRect del = buttonRect(Button::Delete, cell, false);
            drawButton(p, del, kDeleteRed, true, hovered && del.contains(mouse), S::current().Delete());
        }
    }
    p->restore();
}

// Only left-button presses and releases are handled. The press records (row, column) and is passed
// on; the release counts only on that same cell, so dragging across cells does nothing.
bool AddonRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = QPoint(index.row(), index.column());
        return false;
    }
    // A click is a press and a release on the same cell.
    if (m_pressed != QPoint(index.row(), index.column()))
        return false;
    // Cleared so that a second release without a new press is not taken as a click.
    m_pressed = QPoint(-1, -1);
    const AddonsRef record = index.data(DataDataSource::RecordRole).value<AddonsRef>();
    if (!record)
        return false;
    if (index.column() == DataDataSource::UpdateColumn) {
        // The event position and option.rect are both in viewport coordinates, as buttonAt
        // expects.
        const Button button = buttonAt(mouse->position().toPoint(), option.rect, record->online);
        if (button == Button::Update && record->update != 1)
            return true; // "正常" is disabled
        if (button != Button::None) {
            emit buttonClicked(button, index.row(), option.rect);
            return true;
        }
    }
    // Any other click, on the name column or beside the buttons, is a row tap; the model ignores
    // taps on offline rows.
    emit rowTapped(index.row());
    return true;
}

// The data source gets this page as both its context widget and its QObject parent, so it is
// destroyed with the page. The view is parented by the layout at the end.
KnowAddonsPage::KnowAddonsPage(std::function<void(int)> countCallback, const QString& filter, QWidget* parent)
    : QWidget(parent)
    , m_countCallback(std::move(countCallback))
    , _ssStr(filter)
    , _dessertsDataSource(new DataDataSource(this, this))
    , m_view(new QTableView)
    , m_delegate(new AddonRowDelegate(this))
{
    setObjectName(QStringLiteral("knowAddonsPage"));
    // The model reports finished removals through these callbacks; the destructor clears them
    // through dispose.
    _dessertsDataSource->deleteAddonsCallback = [this](const QString& name) { _deleteAddonsCallback(name); };
    _dessertsDataSource->deleteAddonsCallback2 = [this](qint64 id) { _deleteAddonsCallback2(id); };

    m_view->setObjectName(QStringLiteral("addonsTable"));
    m_view->setModel(_dessertsDataSource);
    m_view->setItemDelegate(m_delegate);
    // Selection, editing and focus are off, because all interaction goes through the delegate's
    // drawn buttons and taps.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    // Mouse tracking delivers MouseMove without a pressed button, which the event filter needs for
    // hover and cursor.
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->hide();
    // Every row is as high as the picture box: fixed sizes spare the view from measuring rows.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(AddonRowDelegate::kRowHeight);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionResizeMode(DataDataSource::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(DataDataSource::UpdateColumn, QHeaderView::Fixed);
    header->resizeSection(DataDataSource::UpdateColumn, AddonRowDelegate::kUpdateColumnWidth);
    // The minimum equals the update column's width, so the stretched name column never shrinks
    // below 115 pixels.
    header->setMinimumSectionSize(AddonRowDelegate::kUpdateColumnWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(m_sortColumn, Qt::DescendingOrder);
    // _sort sets the indicator under a signal blocker, so this handler is not re-entered by its
    // own update.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        _sort(columnKey(column), column, order == Qt::AscendingOrder);
    });
    // The viewport's filter handles its resizes and mouse moves.
    m_view->viewport()->installEventFilter(this);

    // A child of the viewport, so it covers only the rows area; mouse events pass through it to
    // the table.
    m_empty = new QLabel(QStringLiteral("无数据"), m_view->viewport());
    m_empty->setObjectName(QStringLiteral("emptyLabel"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette grey = m_empty->palette();
    grey.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    m_empty->setPalette(grey);

    connect(m_delegate, &AddonRowDelegate::buttonClicked, this, &KnowAddonsPage::onButton);
    // Taps go straight to the model, which opens online shares.
    connect(m_delegate, &AddonRowDelegate::rowTapped, _dessertsDataSource, &DataDataSource::tap);
    connect(_dessertsDataSource, &DataDataSource::changed, this, &KnowAddonsPage::syncEmpty);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Nothing is loaded here; rows arrive once setFilter or refreshData calls _load.
    syncEmpty();
}

KnowAddonsPage::~KnowAddonsPage()
{
    // Deactivating the model first keeps late removal results and changed signals from reaching a
    // page being destroyed.
    _dessertsDataSource->dispose();
}

// The name column sorts by directory name, not by the title shown; any other column sorts by the
// update flag.
DataDataSource::KeyGetter KnowAddonsPage::columnKey(int column)
{
    if (column == DataDataSource::NameColumn)
        return [](const Addons& a) { return QVariant(a.dirname); };
    return [](const Addons& a) { return QVariant(a.update); };
}

void KnowAddonsPage::setFilter(const QString& filter)
{
    _ssStr = filter;
    _load();
}

void KnowAddonsPage::_load()
{
    QPointer<KnowAddonsPage> self(this);
    // An error is reported, but the rows are still replaced with the list that came back. Only the
    // first load after construction or refreshData applies the default sort, by update descending,
    // so rows with update 1 come first.
    AddonsCache::addonsCacheList(this, [this](const AddonsListRef& list, const QString& error) {
        if (!error.isEmpty())
            errAlert().add(error);
        _dessertsDataSource->setData(list, _ssStr);
        if (!m_firstSorted) {
            _sort(columnKey(DataDataSource::UpdateColumn), DataDataSource::UpdateColumn, false);
            m_firstSorted = true;
        }
        if (m_countCallback)
            m_countCallback(_dessertsDataSource->rowCount());
        emit loaded();
    });
}

// The stable sort keeps the earlier order among equal keys. The header is blocked while its
// indicator is set, so sortIndicatorChanged does not call _sort again, and its viewport is
// repainted to show the indicator.
void KnowAddonsPage::_sort(const DataDataSource::KeyGetter& getter, int column, bool ascending)
{
    _dessertsDataSource->sort(getter, ascending);
    m_sortColumn = column;
    m_sortAscending = ascending;
    QHeaderView* header = m_view->horizontalHeader();
    const QSignalBlocker block(header);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    header->viewport()->update();
}

// Sets the cache's refresh flag and clears m_firstSorted, so the reloaded rows get the default
// sort again.
void KnowAddonsPage::refreshData()
{
    AddonsCache::setAddonsCacheListRefreshTrue();
    m_firstSorted = false;
    _load();
}

// Runs after the model reports that a local add-on's folders were removed. Every row with that
// directory name leaves the table and the new count is reported.
void KnowAddonsPage::_deleteAddonsCallback(const QString& dirname)
{
    AddonsCache::setAddonsCacheListRefreshTrue();
    _dessertsDataSource->removeByDirname(dirname);
    if (m_countCallback)
        m_countCallback(_dessertsDataSource->rowCount());
}

// As above for a removed share: every row with that share id goes.
void KnowAddonsPage::_deleteAddonsCallback2(qint64 shareId)
{
    AddonsCache::setAddonsCacheListRefreshTrue();
    _dessertsDataSource->removeByShareId(shareId);
    if (m_countCallback)
        m_countCallback(_dessertsDataSource->rowCount());
}

void KnowAddonsPage::onButton(AddonRowDelegate::Button button, int row, const QRect& cell)
{
    switch (button) {
    case AddonRowDelegate::Button::Update: _dessertsDataSource->updateFromShare(row); break;
    case AddonRowDelegate::Button::Delete: _dessertsDataSource->deleteLocal(row); break;
    case AddonRowDelegate::Button::Menu: {
        const AddonsRef record = _dessertsDataSource->record(row);
        if (!record)
            return;
        // The flyout is made once and reused; its items are cleared at each opening.
        if (!m_menu) {
            m_menu = new MenuFlyout(this);
            m_menu->setObjectName(QStringLiteral("rowMenu"));
            m_menu->setPlacement(FlyoutPlacement::BottomLeft);
        }
        m_menu->clear();
        QAction* remove = m_menu->addItem(QStringLiteral("删除"));
        // The row is found again at the choice: the list may have changed meanwhile.
        QPointer<DataDataSource> source(_dessertsDataSource);
        connect(remove, &QAction::triggered, this, [source, record] {
            if (!source)
                return;
            // A record no longer among the rows gives -1, and nothing is deleted.
            const int at = int(source->rows().indexOf(record));
            if (at >= 0)
                source->deleteShare(at);
        });
        const QRect chevron = AddonRowDelegate::buttonRect(AddonRowDelegate::Button::Menu, cell, true);
        // Opens two pixels under the chevron's bottom-left corner, mapped from viewport to screen
        // coordinates.
        m_menu->showAtPoint(m_view->viewport()->mapToGlobal(chevron.bottomLeft() + QPoint(0, 2)));
        break;
    }
    case AddonRowDelegate::Button::None: break;
    }
}

void KnowAddonsPage::syncEmpty()
{
    // The label is a child of the viewport and in no layout, so its geometry follows the viewport
    // by hand. It shows only when there are no rows, as after a filter that matches nothing.
    m_empty->setGeometry(m_view->viewport()->rect());
    m_empty->setVisible(_dessertsDataSource->rowCount() == 0);
}

void KnowAddonsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    syncEmpty();
}

bool KnowAddonsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize) {
            syncEmpty();
        } else if (event->type() == QEvent::MouseMove) {
            // Buttons are drawn: repaint the hovered cell so they light up, and show a hand
            // over what reacts to a click.
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex index = m_view->indexAt(pos);
            bool clickable = false;
            // An index off the rows gives row -1, for which record returns null, and the cursor
            // stays an arrow.
            if (const AddonsRef record = _dessertsDataSource->record(index.row())) {
                // An online row opens its share wherever no button is.
                clickable = record->online;
                if (index.column() == DataDataSource::UpdateColumn) {
                    const QRect cell = m_view->visualRect(index);
                    const auto button = AddonRowDelegate::buttonAt(pos, cell, record->online);
                    if (button != AddonRowDelegate::Button::None)
                        clickable = button != AddonRowDelegate::Button::Update || record->update == 1;
                    // The whole update cell is repainted on each move, because paint reads the
                    // cursor itself to light the button under it.
                    m_view->viewport()->update(cell);
                }
            }
            m_view->viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    }
    // Events are always passed on, so the view still gets its resizes and moves.
    return QWidget::eventFilter(watched, event);
}

} // namespace zorvu
