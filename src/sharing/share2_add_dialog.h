#pragma once

#include "sharing/share2_form.h"
#include "sharing/share_requests.h"
#include "ui/content_dialog.h"

#include <QPointer>

#include <functional>

namespace zorvu {

class ProgressDialog;
class ShareImageUpload;
struct ShareImageResult;

namespace share2 {

// Publishes a shared add-on from one of the signed-in user's cloud backups of the current
// client version type: its add-on and texture folders (picked in the add-on picker), one
// to five categories, a title and a rich-text description. The backups load once per
// dialog (one whose request failed is asked for again when the drop-down is next opened),
// then the categories. "发布插件" checks the entries, uploads the description's images and
// saves the share; onSuccess hears true once, after a save the service took, and never
// anything else.
class AddDialog : public ContentDialog, public AddonFormParts {
    Q_OBJECT
public:
    using OnSuccess = std::function<void(bool)>;

    AddDialog(QWidget* owner, OnSuccess onSuccess);

    static constexpr int kWidth = 760;
    static constexpr int kMaxHeight = 940;

    // "发布插件": checks, then uploads and saves; a failed check raises its notice and
    // changes nothing.
    void publish();

    // The backups and the categories have answered.
    bool isLoaded() const;
    QPushButton* publishButton() const;
    ProgressDialog* progress() const { return m_progress; }

private:
    QWidget* buildBody();
    void save(SaveReq record, const ShareImageResult& images);

    OnSuccess m_onSuccess;
    ProgressDialog* m_progress = nullptr;
    QPointer<ShareImageUpload> m_run;
};

} // namespace share2
} // namespace zorvu
