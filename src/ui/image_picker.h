#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLayout;
class QToolButton;

namespace zorvu {

// A picture the picker holds: a key that tells it apart, a name, an extension and the local
// file it shows (empty when there is none).
struct PickerImage {
    QString key;
    QString name;
    QString extension;
    QString path;

    // A picked file: key, name and path are its path, the extension its suffix.
    static PickerImage fromFile(const QString& path);
};

// The pictures of an image picker. Adding keeps to the accepted types and stops at
// `maxCount`; a picture whose key is already held is passed over, so a key names one
// picture for remove() and move(). Every add, remove or move that changed something
// emits changed() once.
class ImagePickerController : public QObject {
    Q_OBJECT
public:
    ImagePickerController(const QStringList& extensions, int maxCount, QObject* parent = nullptr);

    const QList<PickerImage>& images() const { return m_images; }
    QStringList extensions() const { return m_extensions; }
    int maxCount() const { return m_maxCount; }

    // Adds in order while fewer than maxCount are held; files of other types are passed over.
    void add(const QList<PickerImage>& images);
    void remove(const QString& key);
    // Takes the picture at `from` out and puts it back at `to` (both positions in the
    // list as it stands); out-of-range positions change nothing.
    void move(int from, int to);
    // Replaces the pictures without changed(): for listeners that reshape them in changed().
    void reset(const QList<PickerImage>& images);

signals:
    void changed();
    // After reset() too: what the picker shows.
    void imagesReset();

private:
    QStringList m_extensions;
    int m_maxCount;
    QList<PickerImage> m_images;
};

// The system's several-files pick over the controller's types; what is picked is added.
// A controller gone by then is left alone.
void pickImages(QWidget* owner, ImagePickerController* controller);
// Empties a picker's layout before it is drawn again. The tiles go later, as one of their
// buttons may be mid-click.
void dropTiles(QLayout* layout);

// The cross at the top right of a tile `tileWidth` wide that takes the picture under `key`
// out of the controller.
QToolButton* addRemoveCross(QWidget* tile, int tileWidth, ImagePickerController* controller, const QString& key,
                            const QString& objectName);

// A strip of picture tiles over a controller: "选择图片" while it holds none, else each
// picture (removable) and a "修改" tile. Both tiles open the system's several-files pick.
class ImagePicker : public QWidget {
    Q_OBJECT
public:
    explicit ImagePicker(ImagePickerController* controller, QWidget* parent = nullptr);

    static constexpr int kTileSize = 188;
    static constexpr int kStripWidth = 400;

    // Opens the pick as the tiles do.
    void pick();

private:
    void redraw();
    QWidget* pictureTile(const PickerImage& image);
    QWidget* actionTile(const QString& text, const QString& objectName);

    ImagePickerController* m_controller;
    QHBoxLayout* m_layout;
};

} // namespace zorvu
