#pragma once

#include "sharing/share_edit.h"
#include "sharing/share_form.h"
#include "ui/content_dialog.h"

#include <QJsonArray>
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
// the start, and without a share record nothing can be saved. Stored description pictures
// keep their keys; only new ones are uploaded. The callback hears true once, after a save
// the service took, and never anything else.
class UpdateDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    static constexpr int kWidth = 880;
    // The editing area is the window's height less this.
    static constexpr int kChromeHeight = 180;
    static constexpr int kEditorWidth = 800;
    static constexpr int kEditorHeight = 600;

    UpdateDialog(QWidget* owner, Callback callback, qint64 shareId);

    // "修改资料": the title check, then the upload of new pictures and the save.
    void save();

    bool isLoaded() const { return m_loaded; }
    bool hasRecord() const { return m_edit->hasRecord(); }
    // The category sent: the share's until another is chosen.
    qint64 categoryId() const { return m_categoryId; }

    ProgressRing* loadingRing() const { return m_ring; }
    QLabel* memberName() const { return m_member; }
    QLabel* updatedLine() const { return m_updated; }
    ToggleButtonGroup* categoryGroup() const { return m_categories; }
    QLineEdit* titleEdit() const { return m_description.title; }
    QuillEdit* editor() const { return m_description.editor; }
    QScrollArea* editingArea() const { return m_area; }
    QPushButton* saveButton() const { return m_save; }
    ProgressDialog* progress() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void infoLoaded();
    void loadCategories();
    void fillCategories(const QJsonArray& rows);
    void finishLoading();
    void saveStep(const ShareImageResult& images);

    Callback m_callback;
    ShareEdit* m_edit;
    bool m_loaded = false;
    qint64 m_categoryId = 0;
    QJsonArray m_rows;   // the categories shown, in the service's order
    QPointer<ShareImageUpload> m_run;

    QStackedWidget* m_stages = nullptr;
    ProgressRing* m_ring = nullptr;
    QLabel* m_member = nullptr;
    QLabel* m_updated = nullptr;
    ToggleButtonGroup* m_categories = nullptr;
    share::DescriptionSection m_description;
    QScrollArea* m_area = nullptr;
    QPushButton* m_save = nullptr;
    ProgressDialog* m_progress = nullptr;
};

// The rules of macro shares, as the publish dialog shows them.
QStringList macroShareRules();

} // namespace macro
} // namespace zorvu
