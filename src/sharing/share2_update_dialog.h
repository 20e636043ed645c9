#pragma once

#include "sharing/share2_form.h"
#include "sharing/share_edit_dialog.h"

namespace zorvu {

struct ShareImageResult;

namespace share2 {

// Edits a shared add-on: on one tab its categories, title and description ("修改资料"), on
// the other its add-on and texture folders, replaced by items of a backup chosen afresh
// ("修改配置"). The share, the backups and the categories load once per opening, in this
// order; the share's categories start chosen. The categories saved are those chosen, in
// the order chosen, as many as there are.
class UpdateDialog : public share::ShareEditDialog, public AddonFormParts {
    Q_OBJECT
public:
    UpdateDialog(QWidget* owner, Callback callback, qint64 share2Id);

    void saveDetails();
    void saveContent();

protected:
    void recordShown(const QJsonObject&) override {}
    void backupsAnswered() override;

private:
    void saveDetailsStep(Update1Req record, const ShareImageResult& images);
};

} // namespace share2
} // namespace zorvu
