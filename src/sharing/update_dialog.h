#pragma once

#include "core/net/storage_calls.h"
#include "sharing/share_form.h"
#include "sharing/share_requests.h"
#include "ui/content_dialog.h"

#include <QPointer>

#include <functional>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace zorvu {

class ProgressDialog;
class ProgressRing;
class ShareEdit;
class ShareImageUpload;
struct ShareImageResult;

namespace share {

// Edits a shared configuration: on one tab its visibility, showcase pictures, title and
// description ("修改资料"), on the other its contents, replaced by items of a backup chosen
// afresh ("修改配置"). Each button sends only its own request; what was changed on the
// other tab stays in the dialog. The share and the backups load once per opening, a ring
// showing meanwhile; the close cross is there from the start, so a load that hangs or fails
// never traps the user, and without a share record both buttons stay disabled. The
// callback hears true once, after a save the service took, and never anything else.
class UpdateDialog : public ContentDialog, public ShareFormParts {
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

    ProgressRing* loadingRing() const { return m_ring; }
    QLabel* memberName() const { return m_member; }
    QLabel* updatedLine() const { return m_updated; }
    QTabBar* tabs() const { return m_tabs; }
    QPushButton* detailsButton() const { return m_detailsButton; }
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

    QStackedWidget* m_stages = nullptr;
    ProgressRing* m_ring = nullptr;
    QLabel* m_member = nullptr;
    QLabel* m_updated = nullptr;
    QTabBar* m_tabs = nullptr;
    QPushButton* m_detailsButton = nullptr;
    QPushButton* m_contentButton = nullptr;
    ProgressDialog* m_progress = nullptr;
    QPointer<ShareImageUpload> m_run;
};

} // namespace share
} // namespace zorvu
