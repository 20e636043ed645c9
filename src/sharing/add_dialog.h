#pragma once

#include "core/net/storage_calls.h"
#include "sharing/share_form.h"
#include "sharing/share_requests.h"
#include "sharing/share_publish_dialog.h"

namespace zorvu {

struct ShareImageResult;

namespace share {

// Publishes a shared configuration from one of the signed-in user's cloud backups of the
// current client version type: what of it to share (ticked in the content picker), one to
// five showcase pictures, a title, a rich-text description and a visibility. The backups
// load once per dialog; one whose request failed is asked for again when the drop-down is
// next opened. "发布配置" checks the entries, uploads the images and saves the share;
// onSuccess hears true once, after a save the service took, and never anything else.
class AddDialog : public SharePublishDialog, public ShareFormParts {
    Q_OBJECT
public:
    AddDialog(QWidget* owner, OnSuccess onSuccess);

    // "发布配置".
    void publish() override;

    bool isLoaded() const;

private:
    QWidget* buildBody();
    void save(SaveReq record, const ShareImageResult& images);
};

} // namespace share
} // namespace zorvu
