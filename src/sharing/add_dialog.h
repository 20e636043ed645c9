#pragma once

#include "core/net/storage_calls.h"
#include "sharing/share_form.h"
#include "sharing/share_requests.h"
#include "ui/content_dialog.h"

#include <QPointer>

#include <functional>

namespace zorvu {

class ProgressDialog;
class ShareImageUpload;
struct ShareImageResult;

namespace share {

// Publishes a shared configuration from one of the signed-in user's cloud backups of the
// current client version type: what of it to share (ticked in the content picker), one to
// five showcase pictures, a title, a rich-text description and a visibility. The backups
// load once per dialog; one whose request failed is asked for again when the drop-down is
// next opened. "发布配置" checks the entries, uploads the images and saves the share;
// onSuccess hears true once, after a save the service took, and never anything else.
class AddDialog : public ContentDialog, public ShareFormParts {
    Q_OBJECT
public:
    using OnSuccess = std::function<void(bool)>;

    AddDialog(QWidget* owner, OnSuccess onSuccess);

    static constexpr int kWidth = 760;
    static constexpr int kMaxHeight = 940;

    // "发布配置": checks, then uploads and saves; a failed check raises its notice and
    // changes nothing.
    void publish();

    bool isLoaded() const;
    QPushButton* publishButton() const;
    ProgressDialog* progress() const { return m_progress; }

private:
    QWidget* buildBody();
    void save(SaveReq record, const ShareImageResult& images);
    void saved(const ShareCallResult& result);

    OnSuccess m_onSuccess;
    ProgressDialog* m_progress = nullptr;
    QPointer<ShareImageUpload> m_run;
};

} // namespace share
} // namespace zorvu
