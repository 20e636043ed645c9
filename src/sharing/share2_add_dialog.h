#pragma once

#include "sharing/share2_form.h"
#include "sharing/share_requests.h"
#include "sharing/share_publish_dialog.h"

namespace zorvu {

struct ShareImageResult;

namespace share2 {

// Publishes a shared add-on from one of the signed-in user's cloud backups of the current
// client version type: its add-on and texture folders (picked in the add-on picker), one
// to five categories, a title and a rich-text description. The backups load once per
// dialog (one whose request failed is asked for again when the drop-down is next opened),
// then the categories. "发布插件" checks the entries, uploads the description's images and
// saves the share; onSuccess hears true once, after a save the service took, and never
// anything else.
class AddDialog : public share::SharePublishDialog, public AddonFormParts {
    Q_OBJECT
public:
    AddDialog(QWidget* owner, OnSuccess onSuccess);

    // "发布插件".
    void publish() override;

    // The backups and the categories have answered.
    bool isLoaded() const;

private:
    QWidget* buildBody();
    void save(SaveReq record, const ShareImageResult& images);
};

} // namespace share2
} // namespace zorvu
