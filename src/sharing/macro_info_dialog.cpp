/*
 * Shows one macro share's details inside a ShareDetailFrame set up for the macro family, with
 * comment type 3, the macro delete texts, an author prefix and an editor opener that makes an
 * UpdateDialog. Before the record is shown, its id is filled in from shareId when it is missing.
 * The preparer hands the record to DescriptionImages and reports whether a delta_json string is
 * present. The builder makes the description column, whose view and box the dialog keeps. Each
 * resize passes the dialog's height to the frame.
 */
#include "sharing/macro_info_dialog.h"

#include "sharing/description_images.h"
#include "sharing/macro_update_dialog.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_detail_parts.h"
#include "ui/quill_view.h"

#include <QResizeEvent>

namespace zorvu::macro {

InfoDialog::InfoDialog(QWidget* owner, Callback callback, qint64 shareId, const QJsonObject& record)
    : ContentDialog(owner), m_images(new DescriptionImages(this))
{
    setObjectName(QStringLiteral("macroInfoDialog"));
    setPanelSize(kWidth, QSize(kWidth, QWIDGETSIZE_MAX));

    ShareDetailFrame::Family family;
    family.family = ShareFamily::Macro;
    family.commentType = 3;
    family.deleteTitle = QStringLiteral("确认删除该宏分享? ");
    family.deleteText = QStringLiteral("注意：宏分享删除后，分享相关的安装量不可恢复");
    family.authorPrefix = QStringLiteral("By: ");
    // The frame is told the height it cannot use for content: the dialog's chrome plus the panel
    // insets.
    family.chromeHeight = kChromeHeight + kPanelInsets;
    family.openEditor = [](QWidget* editOwner, qint64 id, std::function<void(bool)> saved) {
        (new UpdateDialog(editOwner, std::move(saved), id))->openOnce();
    };
    m_frame = new ShareDetailFrame(this, owner, family, std::move(callback));
    setContentWidget(m_frame);

    QJsonObject shown = record;
    // The likes and the delete name the share this dialog was opened for.
    if (shown.value(QStringLiteral("id")).toInteger() <= 0)
        shown.insert(QStringLiteral("id"), shareId);
    m_frame->showRecord(
        shown,
        [this](QJsonObject& prepared) {
            m_images->prepareRecord(prepared);
            m_images->loadAwsImageDes();
            // False tells the frame the record has no description in delta form.
            return prepared.value(QStringLiteral("delta_json")).isString();
        },
        [this](const QJsonObject&) {
            // Each picture that arrives shows in place; the rest stay the placeholder.
            auto* column = new DetailDescription(m_images, nullptr, kDescriptionStartHeight);
            m_view = column->view();
            m_viewBox = column->box();
            ShareDetailFrame::Parts parts;
            parts.description = column;
            return parts;
        });
}

bool InfoDialog::isLoaded() const
{
    return m_frame->isLoaded();
}

void InfoDialog::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first; only then is the frame given the new height.
    ContentDialog::resizeEvent(event);
    // The overlay covers the window: its height is what the dialog may use.
    m_frame->setUsableHeight(height());
}

} // namespace zorvu::macro
