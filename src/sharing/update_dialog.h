#pragma once

#include "sharing/share_edit_dialog.h"

namespace zorvu {

struct ShareImageResult;

namespace share {

// Edits a shared configuration: on one tab its visibility, showcase pictures, title and
// description ("修改资料"), on the other its contents, replaced by items of a backup chosen
// afresh ("修改配置"). What was changed on the other tab stays in the dialog. The share and
// the backups load once per opening.
class UpdateDialog : public ShareEditDialog, public ShareFormParts {
    Q_OBJECT
public:
    UpdateDialog(QWidget* owner, Callback callback, qint64 shareId);

    // "修改资料" and "修改配置": checks, then the save; a failed check raises its notice and
    // changes nothing.
    void saveDetails();
    void saveContent();

protected:
    void recordShown(const QJsonObject& record) override;

private:
    void setShareType(int type);
    void saveDetailsStep(Update1Req record, const ShareImageResult& images);
};

} // namespace share
} // namespace zorvu
