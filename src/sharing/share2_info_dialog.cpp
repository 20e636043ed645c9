/*
 * Fills the shared detail frame with one add-on share. The family settings give comment type 2,
 * the delete texts and the edit dialog. The frame is loaded with the info request, a prepare step,
 * and a builder of the counts, description and install button. prepare runs on the fetched record
 * before the builder and can reject it; it also stores the categories that the counts row then
 * reads. install hands the record's items to InstallDialog with the conflict check.
 */
#include "sharing/share2_info_dialog.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/share2_info.h"
#include "sharing/description_images.h"
#include "sharing/share2_install.h"
#include "sharing/share2_update_dialog.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_detail_parts.h"

#include <QJsonObject>
#include <QPushButton>

namespace zorvu::share2 {

namespace {

ShareDetailFrame::Family addonDetailFamily()
{
    ShareDetailFrame::Family family;
    family.family = ShareFamily::Addon;
    family.commentType = 2;
    family.authorPrefix = QStringLiteral("By: ");
    family.deleteTitle = QStringLiteral("确认删除该插件分享? ");
    family.deleteText = QStringLiteral("注意：插件分享删除后，分享相关的安装量不可恢复");
    // The edit dialog receives the frame's `saved` callback, through which a stored edit is
    // reported.
    family.openEditor = [](QWidget* editOwner, qint64 id, std::function<void(bool)> saved) {
        (new UpdateDialog(editOwner, std::move(saved), id))->openOnce();
    };
    return family;
}

} // namespace

InfoDialog::InfoDialog(QWidget* owner, Callback callback, qint64 share2Id)
    : ShareDetailDialog(owner, addonDetailFamily(), std::move(callback))
{
    setObjectName(QStringLiteral("share2InfoDialog"));
    m_frame->load([share2Id](QObject* context, HttpCallback done) { info(share2Id, context, std::move(done)); },
                  [this](QJsonObject& record) { return prepare(record); },
                  [this](const QJsonObject& record) {
                      ShareDetailFrame::Parts parts;
                      parts.head = buildCounts(record);
                      parts.description = makeDescription(nullptr);
                      parts.buttons << makeInstallButton(QStringLiteral("安装插件"));
                      return parts;
                  });
}

bool InfoDialog::prepare(QJsonObject& record)
{
    // The count cells show these as sent: without them there is nothing true to show.
    for (const char* key : {"addons_num", "textures_num"}) {
        if (!isDetailCount(record.value(QLatin1String(key)))) {
            ddErr(QStringLiteral("获取分享信息失败"), QStringLiteral("\"%1\" is not a count").arg(key));
            return false;
        }
    }
    const QJsonValue categories = record.value(QStringLiteral("category_list"));
    // A missing or null list is not logged. Any other non-list is logged but does not reject the
    // record, and toArray then leaves m_categories empty.
    if (!categories.isArray() && !categories.isUndefined() && !categories.isNull())
        ddErr(QStringLiteral("获取分享信息失败"), QStringLiteral("\"category_list\" is not a list"));
    m_categories = categories.toArray();
    m_images->prepareRecord(record);
    prepareDetailContents(record);
    m_images->loadAwsImageDes();
    return true;
}

QWidget* InfoDialog::buildCounts(const QJsonObject& record)
{
    QStringList categoryNames;
    for (const QJsonValue& category : m_categories)
        categoryNames << category.toObject().value(QStringLiteral("name")).toString();
    // The category cell counts the list as read, e.g. two entries give 2 with both names. The
    // other cells show the counts as sent, with the names of content type 1 for add-ons and type 4
    // for textures.
    return makeCounts({
        DetailCountRow::countCell(QStringLiteral("分类: "), qint64(m_categories.size()), categoryNames),
        DetailCountRow::countCell(QStringLiteral("插件: "), record.value(QStringLiteral("addons_num")),
                                  detailContentNames(record, 1)),
        DetailCountRow::countCell(QStringLiteral("材质: "), record.value(QStringLiteral("textures_num")),
                                  detailContentNames(record, 4)),
    });
}

void InfoDialog::install()
{
    const QJsonObject& record = m_frame->record();
    // false keeps the conflict check. Apart from the success notice, nothing here reacts to the
    // install, and the detail is not reloaded.
    InstallDialog::openOver(m_frame, detailInstallItems(record), record.toVariantMap(), false, [](bool installed) {
        if (installed)
            successAlert().add(QStringLiteral("插件安装成功"));
    });
}

} // namespace zorvu::share2
