#pragma once

#include "sharing/macro_form.h"
#include "sharing/share_edit.h"
#include "ui/content_dialog.h"

#include <QPointer>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace zorvu {

class ProgressDialog;
class ProgressRing;
class ShareImageUpload;
class ToggleButtonGroup;
struct ShareImageResult;

namespace macro {

// Edits a shared macro: its category, title and description ("修改资料"). The share, then
// the categories, load once per opening, a ring meanwhile; the close cross is there from
// the start. A share that cannot be fetched raises "获取分享信息失败" (a failed request too)
// and leaves the categories shown and nothing to type or save. Stored description pictures
// keep their keys; only new ones are uploaded. The callback hears true once, after a save
// the service took, and never anything else.
class UpdateDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    // The editing area is the window's height less this.
    static constexpr int kChromeHeight = 180;

    UpdateDialog(QWidget* owner, Callback callback, qint64 shareId);

    // "修改资料": the title check, then the upload of new pictures and the save.
    void save();

    bool isLoaded() const { return m_loaded; }
    bool hasRecord() const { return m_edit->hasRecord(); }
    // The category sent: the share's until another is chosen.
    qint64 categoryId() const { return m_form->categoryId(); }

    ProgressRing* loadingRing() const { return m_ring; }
    QLabel* memberName() const { return m_member; }
    QLabel* updatedLine() const { return m_updated; }
    ToggleButtonGroup* categoryGroup() const { return m_form->categoryGroup(); }
    QLineEdit* titleEdit() const { return m_form->titleEdit(); }
    QuillEdit* editor() const { return m_form->editor(); }
    QScrollArea* editingArea() const { return m_form->area(); }
    QPushButton* saveButton() const { return m_save; }
    ProgressDialog* progress() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void infoLoaded();
    void finishLoading();
    void saveStep(const ShareImageResult& images);

    Callback m_callback;
    ShareEdit* m_edit;
    bool m_loaded = false;
    QPointer<ShareImageUpload> m_run;

    QStackedWidget* m_stages = nullptr;
    ProgressRing* m_ring = nullptr;
    QLabel* m_member = nullptr;
    QLabel* m_updated = nullptr;
    MacroForm* m_form = nullptr;
    QPushButton* m_save = nullptr;
    ProgressDialog* m_progress = nullptr;
};

} // namespace macro
} // namespace zorvu
