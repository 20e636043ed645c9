/*
 * Holds the pictures picked for a page and shows them as a strip of tiles. ImagePickerController
 * owns the list and applies the type, count and key rules. ImagePicker listens to its
 * imagesReset() signal and rebuilds every tile from images() each time, so tiles hold no state of
 * their own. Picks go through the system file dialog via pickImages(), and each tile's remove
 * cross calls back into the controller by key; both hold the controller through QPointer and do
 * nothing once it is gone.
 */
#include "ui/image_picker.h"

#include "ui/app_theme.h"
#include "ui/file_pickers.h"
#include "ui/icons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zorvu {

PickerImage PickerImage::fromFile(const QString& path)
{
    // The aggregate order is key, name, extension, path; "/a/B.PNG" gives the extension "png".
    return {path, path, QFileInfo(path).suffix().toLower(), path};
}

ImagePickerController::ImagePickerController(const QStringList& extensions, int maxCount, QObject* parent)
    : QObject(parent), m_extensions(extensions), m_maxCount(maxCount)
{
}

// Only the incoming extension is lowercased, so m_extensions must hold lowercase entries to match.
// Duplicates are checked against the growing list, so a key repeated within one call is also added
// once. With maxCount 2, one held and three offered, only the first acceptable one is added.
void ImagePickerController::add(const QList<PickerImage>& images)
{
    bool added = false;
    for (const PickerImage& image : images) {
        if (m_images.size() >= m_maxCount)
            break;
        if (!m_extensions.isEmpty() && !m_extensions.contains(image.extension.toLower()))
            continue;
        if (std::any_of(m_images.cbegin(), m_images.cend(), [&image](const PickerImage& held) { return held.key == image.key; }))
            continue;
        m_images << image;
        added = true;
    }
    // imagesReset() goes first so the picker redraws before changed() listeners read the list.
    if (added) {
        emit imagesReset();
        emit changed();
    }
}

void ImagePickerController::remove(const QString& key)
{
    // Removes every entry with the key; a key that is not held emits nothing.
    const auto removed = m_images.removeIf([&key](const PickerImage& image) { return image.key == key; });
    if (removed == 0)
        return;
    emit imagesReset();
    emit changed();
}

void ImagePickerController::move(int from, int to)
{
    const int n = int(m_images.size());
    // With three pictures, move(0, 2) gives [b, c, a]; positions outside the list are turned away
    // here before QList::move sees them.
    if (from == to || from < 0 || to < 0 || from >= n || to >= n)
        return;
    m_images.move(from, to);
    emit imagesReset();
    emit changed();
}

// Skips the extension, count and duplicate checks; the list is taken as given.
void ImagePickerController::reset(const QList<PickerImage>& images)
{
    m_images = images;
    emit imagesReset();
}

void pickImages(QWidget* owner, ImagePickerController* controller)
{
    // The dialog filter uses the controller's extensions under the label "图片".
    const FileTypeGroup group{QStringLiteral("图片"), controller->extensions()};
    QPointer<ImagePickerController> guarded = controller;
    // The callback may run after the controller is destroyed, hence the QPointer; an empty
    // selection adds nothing.
    filePickers().openFiles(owner, group, [guarded](const QStringList& paths) {
        if (!guarded || paths.isEmpty())
            return;
        QList<PickerImage> images;
        for (const QString& path : paths)
            images << PickerImage::fromFile(path);
        guarded->add(images);
    });
}

void dropTiles(QLayout* layout)
{
    // Taking item 0 until the layout is empty also removes the stretch and deletes its spacer
    // item. Deleting a QLayoutItem leaves its widget alone, which deleteLater then removes.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QToolButton* addRemoveCross(QWidget* tile, int tileWidth, ImagePickerController* controller, const QString& key,
                            const QString& objectName)
{
    // Parented to the tile, so it is destroyed with it; border-radius 12 on a 24 x 24 button makes
    // a circle.
    auto* remove = new QToolButton(tile);
    remove->setObjectName(objectName);
    remove->setIcon(icons::icon(QStringLiteral("chrome_close")));
    remove->setToolTip(QStringLiteral("删除"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFixedSize(24, 24);
    remove->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,160); border: none; border-radius: 12px; }"
                                         "QToolButton:hover { background: rgba(196,43,28,220); }"));
    // 4 px in from the top and right edges: 188 - 28 = 160 on a tile 188 wide.
    remove->move(tileWidth - 28, 4);
    QPointer<ImagePickerController> guarded = controller;
    // The tile is the connection context, so the lambda goes with the tile. The key is captured by
    // value because the PickerImage it came from may be gone by click time.
    QObject::connect(remove, &QToolButton::clicked, tile, [guarded, key] {
        if (guarded)
            guarded->remove(key);
    });
    return remove;
}

namespace {

// The picture scaled to fit the tile while it is decoded: a large photo never lands whole
// in memory.
QPixmap tilePicture(const QString& path, int size)
{
    // A null pixmap for an empty path or an undecodable file, which pictureTile replaces with a
    // placeholder glyph.
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // Applies the file's orientation metadata while reading.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A 4000 x 3000 photo decodes straight to 188 x 141; when the size cannot be read up front,
    // the full image is decoded and scaled afterwards.
    if (full.isValid())
        reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

ImagePicker::ImagePicker(ImagePickerController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("imagePicker"));
    // Fixed at 400 x 188: two 188 tiles plus the 8 px spacing take 384 of the width.
    setFixedSize(kStripWidth, kTileSize);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    // Tiles are rebuilt only on imagesReset(), which add, remove, move and reset all emit.
    connect(m_controller, &ImagePickerController::imagesReset, this, &ImagePicker::redraw);
    redraw();
}

void ImagePicker::pick()
{
    pickImages(this, m_controller);
}

void ImagePicker::redraw()
{
    // Old tiles go first so the layout never holds them next to the new ones.
    dropTiles(m_layout);
    const QList<PickerImage>& images = m_controller->images();
    if (images.isEmpty()) {
        m_layout->addWidget(actionTile(QStringLiteral("选择图片"), QStringLiteral("chooseImage")));
    } else {
        for (const PickerImage& image : images)
            m_layout->addWidget(pictureTile(image));
        // Two picture tiles fill the strip; the holder's owner usually keeps one.
        if (images.size() < 2)
            m_layout->addWidget(actionTile(QStringLiteral("修改"), QStringLiteral("changeImage")));
    }
    // The trailing stretch keeps the tiles packed to the left.
    m_layout->addStretch(1);
}

QWidget* ImagePicker::pictureTile(const PickerImage& image)
{
    auto* tile = new QLabel;
    tile->setObjectName(QStringLiteral("pickerImage"));
    tile->setFixedSize(kTileSize, kTileSize);
    tile->setAlignment(Qt::AlignCenter);
    // Escaped because tooltips may be read as rich text; the name of a picked file is its path, so
    // only its last segment shows.
    tile->setToolTip(QFileInfo(image.name).fileName().toHtmlEscaped());
    tile->setStyleSheet(QStringLiteral("QLabel#pickerImage { background: %1; border-radius: 4px; }")
                            .arg(AppTheme::surfaceColor().name()));
    const QPixmap picture = tilePicture(image.path, kTileSize);
    if (picture.isNull())
        tile->setPixmap(icons::pixmap(QStringLiteral("image"), 48, AppTheme::secondaryTextColor(), devicePixelRatioF()));
    else
        tile->setPixmap(picture);

    addRemoveCross(tile, kTileSize, m_controller, image.key, QStringLiteral("removeImage"));
    return tile;
}

QWidget* ImagePicker::actionTile(const QString& text, const QString& objectName)
{
    auto* tile = new QPushButton(icons::icon(QStringLiteral("add"), AppTheme::textColor()), text);
    tile->setObjectName(objectName);
    tile->setFixedSize(kTileSize, kTileSize);
    tile->setIconSize(QSize(28, 28));
    tile->setCursor(Qt::PointingHandCursor);
    tile->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px dashed %2; border-radius: 4px; }"
                                       "QPushButton:hover { border-color: %3; }")
                            .arg(AppTheme::surfaceColor().name(), AppTheme::strokeColor().name(),
                                 AppTheme::currentAccent().light.name()));
    // Both the "选择图片" and "修改" tiles open the same several-files pick, which adds to the held
    // pictures rather than replacing them.
    connect(tile, &QPushButton::clicked, this, &ImagePicker::pick);
    return tile;
}

} // namespace zorvu
