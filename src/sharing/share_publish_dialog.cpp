/*
 * Builds the frame shared by the share publish dialogs: a fixed-width panel whose primary button
 * runs the subclass's publish() instead of closing, plus a progress dialog with its text already
 * set; saved() hands the save's answer to finishSave along with the success text.
 */
#include "sharing/share_publish_dialog.h"

#include "sharing/share_form.h"
#include "ui/progress_dialog.h"

#include <QPushButton>

namespace zorvu::share {

SharePublishDialog::SharePublishDialog(QWidget* owner, OnSuccess onSuccess, const QString& title, const QString& buttonText)
    : ContentDialog(owner), m_onSuccess(std::move(onSuccess))
{
    setPanelSize(kWidth, QSize(kWidth, kMaxHeight));
    setTitle(title);
    setCloseCross(true);
    setPrimaryButtonText(buttonText);
    setDefaultButton(Result::Primary);
    // The primary button must not close the dialog, so a failed check or a failed save leaves the
    // entries in place.
    setClosesOnButton(false);
    publishButton()->setFixedWidth(160);
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary)
            publish();
    });
    m_progress = new ProgressDialog(this);
    m_progress->setText(QStringLiteral("正在发布中.."));
}

QPushButton* SharePublishDialog::publishButton() const
{
    return button(Result::Primary);
}

void SharePublishDialog::saved(const ShareCallResult& result)
{
    finishSave(this, m_progress, m_onSuccess, result, QStringLiteral("发布成功"));
}

} // namespace zorvu::share
