#pragma once

#include "core/net/storage_calls.h"
#include "sharing/share_requests.h"
#include "ui/content_dialog.h"

#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace zorvu {

class ComboBox;
class ImagePickerController;
class PictureGrid;
class ProgressDialog;
class ProgressRing;
class QuillEdit;
class ShareEdit;
class ShareImageUpload;
struct ShareImageResult;

namespace share {

class AddDialogTabBar;
class BackupChoice;

// Edits a shared configuration: on one tab its visibility, showcase pictures, title and
// description ("修改资料"), on the other its contents, replaced by items of a backup chosen
// afresh ("修改配置"). Each button sends only its own request; what was changed on the
// other tab stays in the dialog. The share and the backups load once per opening, a ring
// showing meanwhile; the close cross is there from the start, so a load that hangs or fails
// never traps the user, and without a share record both buttons stay disabled. The
// callback hears true once, after a save the service took, and never anything else.
class UpdateDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    UpdateDialog(QWidget* owner, Callback callback, qint64 shareId);

    static constexpr int kWidth = 860;
    static constexpr int kMaxHeight = 940;

    // "修改资料" and "修改配置": checks, then the save; a failed check raises its notice and
    // changes nothing.
    void saveDetails();
    void saveContent();

    bool isLoaded() const { return m_loaded; }
    bool hasRecord() const;
    int shareType() const { return m_shareType; }
    int chosenBackupId() const;
    int characterId() const;

    ProgressRing* loadingRing() const { return m_ring; }
    QLabel* memberName() const { return m_member; }
    QLabel* updatedLine() const { return m_updated; }
    QTabBar* tabs() const { return m_tabs; }
    QRadioButton* privateButton() const { return m_private; }
    QRadioButton* publicButton() const { return m_public; }
    ImagePickerController* pictures() const { return m_pictures; }
    PictureGrid* pictureGrid() const { return m_grid; }
    QLabel* countLine() const { return m_count; }
    QLineEdit* titleEdit() const { return m_title; }
    QuillEdit* editor() const { return m_editor; }
    QPushButton* detailsButton() const { return m_detailsButton; }
    ComboBox* backupBox() const;
    // nullptr until a backup is chosen.
    AddDialogTabBar* contentPicker() const;
    QPushButton* contentButton() const { return m_contentButton; }
    ProgressDialog* progress() const { return m_progress; }

private:
    QWidget* buildDetailsTab();
    QWidget* buildContentTab();
    void infoLoaded();
    void finishLoading();
    void setShareType(int type);
    void saveDetailsStep(Update1Req record, const ShareImageResult& images);
    void saved(const ShareCallResult& result, const QString& success);

    Callback m_callback;
    qint64 m_shareId;
    ShareEdit* m_edit;
    bool m_loaded = false;
    int m_shareType = 1;

    QStackedWidget* m_stages = nullptr;
    ProgressRing* m_ring = nullptr;
    QLabel* m_member = nullptr;
    QLabel* m_updated = nullptr;
    QTabBar* m_tabs = nullptr;
    QRadioButton* m_private = nullptr;
    QRadioButton* m_public = nullptr;
    ImagePickerController* m_pictures = nullptr;
    PictureGrid* m_grid = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_title = nullptr;
    QuillEdit* m_editor = nullptr;
    QPushButton* m_detailsButton = nullptr;
    BackupChoice* m_backups = nullptr;
    QPushButton* m_contentButton = nullptr;
    ProgressDialog* m_progress = nullptr;
    QPointer<ShareImageUpload> m_run;
};

} // namespace share
} // namespace zorvu
