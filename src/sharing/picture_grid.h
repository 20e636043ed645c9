#pragma once

#include "ui/image_picker.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QWidget>

class QLabel;
class QTimer;

namespace zorvu {

class FlowLayout;

// The showcase pictures of a configuration share: at most five png, jpg or jpeg files.
inline constexpr int kShowcaseMax = 5;
QStringList showcaseExtensions();
ImagePickerController* makeShowcaseController(QObject* parent);
// The line above the grid: "(n/5) ..." with the rules of the showcase.
QString showcaseCountLine(int count);

// The showcase pictures as tiles, several to a line, over a picker controller: one wide
// "请选择展示图片" tile while it holds none, else the pictures and a "+" tile while fewer than
// the controller's maximum. Both tiles open the several-files pick. A picture's cross
// removes it; pressing a picture and holding lifts it, and letting it go over another
// picture puts it there. The grid shows what the controller holds and changes it only
// through add, remove and move, so owners listen to the controller alone.
class PictureGrid : public QWidget {
    Q_OBJECT
public:
    explicit PictureGrid(ImagePickerController* controller, QWidget* parent = nullptr);

    static constexpr int kTileSize = 124;
    static constexpr int kSpacing = 10;

    ImagePickerController* controller() const { return m_controller; }

    // Opens the pick as the tiles do.
    void pick();

    // How long a press must be held before the picture lifts (the system's press-and-hold
    // interval unless set).
    void setHoldInterval(int ms);

    // What is shown: one tile per picture in the controller's order ("gridPicture", its
    // cross "removePicture"), and the tile that opens the pick ("choosePictures" or
    // "addPicture"; nullptr at the maximum).
    QList<QWidget*> pictureTiles() const { return m_tiles; }
    QPushButton* pickTile() const { return m_pickTile; }
    // The picture lifted by a held press, -1 when none.
    int liftedIndex() const { return m_dragging ? m_pressIndex : -1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    QWidget* pictureTile(const PickerImage& image, int index);
    QPushButton* actionTile(const QString& text, const QString& objectName, int width);
    void loadThumbnail(const PickerImage& image);
    void showThumbnail(QLabel* tile, const QString& key);
    void restyleTiles();
    int tileAt(const QPoint& globalPos) const;
    void endPress();

    ImagePickerController* m_controller;
    FlowLayout* m_layout;
    QList<QWidget*> m_tiles;
    QPointer<QPushButton> m_pickTile;
    QHash<QString, QPixmap> m_thumbnails;   // by picture key; a null pixmap: not a picture
    QSet<QString> m_loading;
    QTimer* m_hold;
    int m_pressIndex = -1;
    int m_dropIndex = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

} // namespace zorvu
