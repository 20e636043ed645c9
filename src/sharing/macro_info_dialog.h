#pragma once

#include "ui/content_dialog.h"

#include <QJsonObject>

#include <functional>

namespace zorvu {

class DescriptionImages;
class QuillView;
class ShareDetailFrame;

namespace macro {

// A shared macro in detail, from the row its list holds (no second fetch): the description
// that holds the macro code, with its pictures arriving in place, the likes, the comments,
// and edit and delete for its author or a member of level 1. No install: the macro is read
// from the description. The callback hears true after a delete here or a saved edit.
class InfoDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    static constexpr int kWidth = 1000;
    // The tab body is the window's height less these: the rows above and below it, and
    // the panel's own frame (its margins in the window and its padding).
    static constexpr int kChromeHeight = 167;
    static constexpr int kPanelInsets = 43;
    static constexpr int kDescriptionStartHeight = 600;

    InfoDialog(QWidget* owner, Callback callback, qint64 shareId, const QJsonObject& record);

    bool isLoaded() const;
    ShareDetailFrame* frame() const { return m_frame; }
    QuillView* descriptionView() const { return m_view; }
    QWidget* descriptionBox() const { return m_viewBox; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ShareDetailFrame* m_frame;
    DescriptionImages* m_images;
    QuillView* m_view = nullptr;
    QWidget* m_viewBox = nullptr;
};

} // namespace macro
} // namespace zorvu
