/*
 * Shows the pictures held by an image picker controller as fixed-size tiles in a flow layout, and
 * lets the user add, remove and reorder them. redraw rebuilds every tile whenever the controller
 * emits imagesReset, so a tile's stored index always equals the picture's position in the
 * controller. It also drops cached thumbnails whose keys are gone. Thumbnails are decoded off the
 * GUI thread by tileImage and cached by key, and m_loading allows only one decode per key at a
 * time. Reordering is a press, lift and drop sequence in the event filter that ends with a single
 * controller move.
 */
#include "sharing/picture_grid.h"

#include "core/background_work.h"
#include "ui/app_theme.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>

namespace zorvu {

namespace {

// Dynamic property names set on each picture tile. The event filter reads the index back on press,
// and a finished thumbnail uses the key to find its tile.
const char* const kIndex = "pictureIndex";
const char* const kKey = "pictureKey";

// The picture cut to fill a square tile, decoded at that size so a large photo never lands
// whole in memory. Runs on a worker thread: QImage only.
QImage tileImage(const QString& path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The reader decodes straight to the reduced size. For a 4000x3000 photo and side 248, the
    // scaled size is 330x248: the shorter edge meets the side and the longer edge overflows. When
    // the size is unknown, the full image is decoded.
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    // An unreadable file yields a null image. That becomes a null pixmap in the cache, and
    // showThumbnail keeps the placeholder icon for it.
    if (image.isNull())
        return {};
    // Scaling again covers readers that ignore setScaledSize and files whose size was unknown. The
    // centred copy then crops the overflow: for 330x248, it starts at x 41, y 0.
    const QImage filled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return filled.copy((filled.width() - side) / 2, (filled.height() - side) / 2, side, side);
}

} // namespace

QStringList showcaseExtensions()
{
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
}

ImagePickerController* makeShowcaseController(QObject* parent)
{
    // kShowcaseMax becomes the controller's maximum, which in turn decides when redraw stops
    // offering the "+" tile.
    return new ImagePickerController(showcaseExtensions(), kShowcaseMax, parent);
}

QString showcaseCountLine(int count)
{
    return QStringLiteral("(") + QString::number(count)
           + QStringLiteral("/5) 展示图片数量上限为5张，多张图片长按拖动修改顺序，推荐分辨率为1920 x 1680");
}

PictureGrid::PictureGrid(ImagePickerController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_layout(new FlowLayout(this, kSpacing, kSpacing)), m_hold(new QTimer(this))
{
    setObjectName(QStringLiteral("pictureGrid"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_hold->setSingleShot(true);
    // The interval is single-shot and defaults to the platform's press-and-hold time. The timeout
    // does nothing if the press has already ended and set m_pressIndex back to -1.
    m_hold->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (m_pressIndex < 0)
            return;
        m_dragging = true;
        // The drop target starts on the lifted tile itself. A release with no move therefore gives
        // a target equal to the source, and nothing moves.
        m_dropIndex = m_pressIndex;
        restyleTiles();
    });
    connect(m_controller, &ImagePickerController::imagesReset, this, &PictureGrid::redraw);
    redraw();
}

void PictureGrid::setHoldInterval(int ms)
{
    m_hold->setInterval(ms);
}

void PictureGrid::pick()
{
    pickImages(this, m_controller);
}

void PictureGrid::redraw()
{
    // Any press in progress is dropped first, because its indexes would point at the wrong
    // pictures once the tiles are rebuilt.
    endPress();
    m_tiles.clear();
    dropTiles(m_layout);
    m_pickTile = nullptr;

    const QList<PickerImage>& images = m_controller->images();
    QSet<QString> held;
    for (int i = 0; i < images.size(); ++i) {
        held.insert(images[i].key);
        QWidget* tile = pictureTile(images[i], i);
        m_tiles << tile;
        m_layout->addWidget(tile);
    }
    // Pictures that left the grid need no thumbnail any more.
    for (auto it = m_thumbnails.begin(); it != m_thumbnails.end();)
        it = held.contains(it.key()) ? std::next(it) : m_thumbnails.erase(it);

    if (images.isEmpty())
        m_pickTile = actionTile(QStringLiteral("请选择展示图片"), QStringLiteral("choosePictures"), 2 * kTileSize + kSpacing);
    else if (images.size() < m_controller->maxCount())
        m_pickTile = actionTile(QStringLiteral("+"), QStringLiteral("addPicture"), kTileSize);
    if (m_pickTile)
        m_layout->addWidget(m_pickTile);
    restyleTiles();
    updateGeometry();
}

QWidget* PictureGrid::pictureTile(const PickerImage& image, int index)
{
    auto* tile = new QLabel;
    tile->setObjectName(QStringLiteral("gridPicture"));
    tile->setFixedSize(kTileSize, kTileSize);
    tile->setAlignment(Qt::AlignCenter);
    tile->setProperty(kIndex, index);
    tile->setProperty(kKey, image.key);
    // The tooltip is HTML-escaped, so a file name with markup characters appears literally rather
    // than being read as rich text.
    tile->setToolTip(QFileInfo(image.name).fileName().toHtmlEscaped());
    tile->setCursor(Qt::OpenHandCursor);
    // The grid filters each picture tile's mouse events; that is where press, lift and drop are
    // handled.
    tile->installEventFilter(this);
    // A cached pixmap is reused on every redraw, so reordering or removing pictures never decodes
    // the survivors again.
    if (m_thumbnails.contains(image.key))
        showThumbnail(tile, image.key);
    else {
        tile->setPixmap(icons::pixmap(QStringLiteral("image"), 40, AppTheme::secondaryTextColor(), devicePixelRatioF()));
        loadThumbnail(image);
    }

    addRemoveCross(tile, kTileSize, m_controller, image.key, QStringLiteral("removePicture"));
    return tile;
}

QPushButton* PictureGrid::actionTile(const QString& text, const QString& objectName, int width)
{
    auto* tile = new QPushButton(text);
    tile->setObjectName(objectName);
    tile->setFixedSize(width, kTileSize);
    tile->setCursor(Qt::PointingHandCursor);
    QFont font = tile->font();
    // Only the "+" tile gets the large 40 px glyph; the text tile keeps the button's own font
    // size.
    if (text == QLatin1String("+"))
        font.setPixelSize(40);
    tile->setFont(font);
    tile->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %4; border: 1px dashed %2; border-radius: 4px; }"
                                       "QPushButton:hover { border-color: %3; }")
                            .arg(AppTheme::surfaceColor().name(), AppTheme::strokeColor().name(),
                                 AppTheme::currentAccent().light.name(), AppTheme::secondaryTextColor().name()));
    connect(tile, &QPushButton::clicked, this, &PictureGrid::pick);
    return tile;
}

void PictureGrid::loadThumbnail(const PickerImage& image)
{
    // A picture with no local path is never decoded and keeps the placeholder. A key already being
    // decoded is skipped, so a redraw during a decode does not start a second one.
    if (image.path.isEmpty() || m_loading.contains(image.key))
        return;
    m_loading.insert(image.key);
    // The tile is decoded in device pixels, so at a ratio of 2 a side of 124 becomes 248. The
    // pixmap then gets the ratio back and displays at 124 logical pixels.
    const int side = qRound(kTileSize * devicePixelRatioF());
    const qreal ratio = devicePixelRatioF();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key = image.key, ratio] {
        watcher->deleteLater();
        m_loading.remove(key);
        // If the picture was removed while it was decoding, the result is thrown away rather than
        // cached, because redraw's pruning has already run.
        if (!std::any_of(m_controller->images().cbegin(), m_controller->images().cend(),
                         [&key](const PickerImage& p) { return p.key == key; }))
            return;
        QPixmap pixmap = QPixmap::fromImage(watcher->result());
        pixmap.setDevicePixelRatio(ratio);
        m_thumbnails.insert(key, pixmap);
        // Tiles are matched by key, not index, because a redraw during the decode may have moved
        // the picture to a different position.
        for (QWidget* tile : std::as_const(m_tiles))
            if (tile->property(kKey).toString() == key)
                showThumbnail(static_cast<QLabel*>(tile), key);
    });
    watcher->setFuture(runInBackground(tileImage, image.path, side));
}

void PictureGrid::showThumbnail(QLabel* tile, const QString& key)
{
    const QPixmap pixmap = m_thumbnails.value(key);
    if (pixmap.isNull())
        tile->setPixmap(icons::pixmap(QStringLiteral("image"), 40, AppTheme::secondaryTextColor(), devicePixelRatioF()));
    else
        tile->setPixmap(pixmap);
}

void PictureGrid::restyleTiles()
{
    const QString accent = AppTheme::currentAccent().light.name();
    for (int i = 0; i < m_tiles.size(); ++i) {
        QString border = QStringLiteral("1px solid ") + AppTheme::strokeColor().name();
        // The lifted tile gets a solid accent border, and the tile under the cursor gets a dashed
        // one. When both are the same tile, the solid border wins because that branch is tested
        // first.
        if (m_dragging && i == m_pressIndex)
            border = QStringLiteral("2px solid ") + accent;
        else if (m_dragging && i == m_dropIndex)
            border = QStringLiteral("2px dashed ") + accent;
        m_tiles[i]->setStyleSheet(QStringLiteral("QLabel#gridPicture { background: %1; border: %2; border-radius: 4px; }")
                                      .arg(AppTheme::surfaceColor().name(), border));
        m_tiles[i]->setCursor(m_dragging && i == m_pressIndex ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    }
}

int PictureGrid::tileAt(const QPoint& globalPos) const
{
    // Tile geometry is in grid coordinates, so the global position is mapped there first. A point
    // over a gap or over the pick tile returns -1.
    const QPoint pos = mapFromGlobal(globalPos);
    for (int i = 0; i < m_tiles.size(); ++i)
        if (m_tiles[i]->geometry().contains(pos))
            return i;
    return -1;
}

void PictureGrid::endPress()
{
    m_hold->stop();
    // Tiles are restyled only if a lift had actually highlighted them. A plain click ends without
    // touching any stylesheet.
    const bool restyle = m_dragging;
    m_pressIndex = -1;
    m_dropIndex = -1;
    m_dragging = false;
    if (restyle)
        restyleTiles();
}

bool PictureGrid::eventFilter(QObject* watched, QEvent* event)
{
    auto* tile = qobject_cast<QWidget*>(watched);
    // Events for anything other than a current picture tile go to the default handling.
    if (!tile || !m_tiles.contains(tile))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_pressIndex = tile->property(kIndex).toInt();
        m_dropIndex = -1;
        m_dragging = false;
        m_pressPos = e->globalPosition().toPoint();
        m_hold->start();
        // The press is consumed here. Lifting happens later, either when the hold timer fires or
        // when the mouse moves past the drag distance.
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_pressIndex < 0)
            break;
        const QPoint global = e->globalPosition().toPoint();
        if (!m_dragging) {
            // A mouse is dragged at once more often than held: moving far enough lifts too.
            if ((global - m_pressPos).manhattanLength() < QApplication::startDragDistance())
                return true;
            m_hold->stop();
            m_dragging = true;
        }
        // Over a gap the drop index becomes -1, and no tile gets the dashed border.
        m_dropIndex = tileAt(global);
        restyleTiles();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || m_pressIndex < 0)
            break;
        const int from = m_pressIndex;
        // A release that never lifted gives -1, so a short click reorders nothing. A drop over a
        // gap also gives -1.
        const int to = m_dragging ? tileAt(e->globalPosition().toPoint()) : -1;
        // The press state is cleared before the controller is asked to move, whatever the
        // controller does next.
        endPress();
        if (to >= 0 && to != from)
            m_controller->move(from, to);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zorvu
