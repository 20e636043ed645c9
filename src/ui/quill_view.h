#pragma once

#include "ui/quill_text.h"

#include <QPointer>

#include <functional>

namespace zorvu {

class MenuFlyout;

// The read-only rich-text view. Handing it a different document text reloads it and reports
// the new content height; the same text changes nothing. Links open in the browser (http and
// https only); a picture that is not Base64 data offers "Save" and "Zoom" on a click.
class QuillView : public QuillText {
    Q_OBJECT
public:
    explicit QuillView(const QString& deltaJson, HeightCallback onHeight = {}, QWidget* parent = nullptr);

    void setDeltaJson(const QString& deltaJson);
    QString deltaJson() const { return loadedText(); }

    // The picture menu of the last click on a picture, while it is open.
    MenuFlyout* imageMenu() const;
    // What the menu's entries do, for the picture of the given embed.
    void savePicture(int embedId);
    void zoomPicture(int embedId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void insertFromMimeData(const QMimeData*) override {}

private:
    void openImageMenu(int embedId, const QPoint& globalPos);

    QPoint m_pressPos;
    QPointer<MenuFlyout> m_imageMenu;
};

} // namespace zorvu
