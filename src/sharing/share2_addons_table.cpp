/*
 * Shows add-on shares as paged cards, each with a copy-name button, an install button and a line
 * of categories and add-ons. Before the first page is requested, the installed add-ons are read
 * from AddonsCache. prepareRow then stores three derived texts in every row under the k…Key
 * entries, and buildCard reads them back, so each install label reflects the add-ons as they were
 * last read. A change reported by the detail dialog clears m_localRead and restarts the table, so
 * the labels are recomputed. The install button fetches the share's detail, opens InstallDialog
 * over the table and, on success, raises the card's download count in place.
 */
#include "sharing/share2_addons_table.h"

#include "core/archive/archive_jobs.h"
#include "core/files/native_names.h"
#include "core/gamedata/addons_cache.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/envelopes.h"
#include "core/net/share2_info.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "sharing/share2_info_dialog.h"
#include "sharing/share2_install.h"
#include "sharing/share_calls.h"
#include "sharing/share_page_loader.h"
#include "ui/app_theme.h"
#include "ui/button_colors.h"
#include "ui/buttons.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/plain_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>

namespace zorvu::share2 {

namespace {

const QString kAddonsInstall = QStringLiteral("安装下载");
const QString kAddonsReinstall = QStringLiteral("重新安装");

// A share that is not installed gets a teal fill. An installed one gets faint white laid over the
// card colour, with secondary-colour text in every button state.
QString addonsTableInstallStyle(bool installed)
{
    // Teal invites the install; an installed share's button steps back.
    const QColor fill = installed ? composite(QColor(255, 255, 255, 31), AppTheme::cardColor())
                                  : AppTheme::toolkitAccent(QStringLiteral("Teal")).normal;
    ButtonColors colors = filledButtonColors(fill);
    if (installed) {
        colors.normal.text = colors.hover.text = colors.pressed.text = AppTheme::secondaryTextColor();
    }
    return pushButtonStyleSheet(colors);
}

} // namespace

const QString ShareAddonsTablePage::kCategoryLineKey = QStringLiteral("zorvu_category_line");
const QString ShareAddonsTablePage::kAddonLineKey = QStringLiteral("zorvu_addon_line");
const QString ShareAddonsTablePage::kInstallLabelKey = QStringLiteral("zorvu_install_label");

// Names that are not strings are skipped without a log, and a missing or non-list "category_list"
// gives only the prefix; e.g. [{name:"UI"},{name:"PVP"}] gives "分类: UI  |  PVP".
QString categoryLineOf(const QJsonObject& row)
{
    QStringList names;
    for (const QJsonValue& category : row.value(QStringLiteral("category_list")).toArray()) {
        const QJsonValue name = category.toObject().value(QStringLiteral("name"));
        if (name.isString())
            names << name.toString();
    }
    return QStringLiteral("分类: ") + names.join(QStringLiteral("  |  "));
}

// E.g. infos [{name:"a",version:"1.2"},{name:"b",version:null}] gives "插件: a v1.2  +  b", with
// each name as shownServiceName renders it. A non-list "infos" is logged and leaves only the
// prefix.
QString addonLineOf(const QJsonObject& row)
{
    QString line = QStringLiteral("插件: ");
    const QJsonValue infos = row.value(QStringLiteral("infos"));
    if (!infos.isArray()) {
        ddErr(QStringLiteral("插件分享的插件列表无法读取"), QStringLiteral("\"infos\" is not a list"));
        return line;
    }
    QStringList parts;
    for (const QJsonValue& entry : infos.toArray()) {
        const QJsonObject info = entry.toObject();
        const QJsonValue name = info.value(QStringLiteral("name"));
        const QJsonValue version = info.value(QStringLiteral("version"));
        if (!entry.isObject() || !name.isString() || !(isNull(version) || version.isString())) {
            // What was read stays; the rest of the list is not guessed at.
            ddErr(QStringLiteral("插件分享的插件列表无法读取"), QStringLiteral("an element without a text name and version"));
            break;
        }
        const QString shown = shownServiceName(name.toString());
        parts << (isNull(version) ? shown : shown + QStringLiteral(" v") + version.toString());
    }
    return line + parts.join(QStringLiteral("  +  "));
}

// Compares the share's integer id with each local add-on's id. A missing or non-integer id, or an
// empty local list, gives the install label.
QString installLabelOf(const QJsonObject& row, const AddonsList& localAddons)
{
    const std::optional<qint64> id = jsonInteger(row.value(QStringLiteral("id")));
    // 0 marks a folder that came from no share: it never matches.
    if (id && *id != 0) {
        for (const AddonsRef& addon : localAddons) {
            if (addon && addon->id == *id)
                return kAddonsReinstall;
        }
    }
    return kAddonsInstall;
}

ShareAddonsTablePage::ShareAddonsTablePage(int mine, qint64 categoryId, int order, const QString& search,
                                           QWidget* parent)
    : ShareFilteredTable(mine, categoryId, order, search, parent)
{
    setObjectName(QStringLiteral("shareAddonsTable"));
    restart();
}

void ShareAddonsTablePage::requestPage(int pageNum, QObject* context, HttpCallback done)
{
    // Once the local add-ons are read, pages go straight to the service. Only the first request,
    // and the first one after the detail dialog reports a change, waits for the cache.
    if (m_localRead) {
        sendPage(pageNum, context, std::move(done));
        return;
    }
    // The labels compare against the add-ons installed now; the cache scans only once.
    AddonsCache::addonsCacheList(context, [this, pageNum, context, done](const AddonsListRef& list, const QString&) {
        // A null list from the cache counts as no add-ons installed, so every label then reads
        // "安装下载". The error text is ignored.
        m_localAddons = list ? *list : AddonsList();
        m_localRead = true;
        sendPage(pageNum, context, done);
    });
}

void ShareAddonsTablePage::sendPage(int pageNum, QObject* context, HttpCallback done)
{
    // The filters come from the ShareFilteredTable state; the client release is read anew at each
    // call.
    page(currentClientVersionType(), mine(), categoryId(), searchText(), order(), pageNum, context, std::move(done));
}

// buildCard reads these keys, so this must run on a row before its card is built.
void ShareAddonsTablePage::prepareRow(QJsonObject& row)
{
    row.insert(kCategoryLineKey, categoryLineOf(row));
    row.insert(kAddonLineKey, addonLineOf(row));
    row.insert(kInstallLabelKey, installLabelOf(row, m_localAddons));
}

QWidget* ShareAddonsTablePage::buildCard(const QJsonObject& row)
{
    // A share without an integer id gets 0, which openShare and install pass on as it is.
    const qint64 id = jsonInteger(row.value(QStringLiteral("id"))).value_or(0);
    auto* card = new ShareRowCard(row,
                                  {{QStringLiteral("download"), QStringLiteral("download_num")},
                                   {QStringLiteral("heart"), QStringLiteral("love_num")},
                                   {QStringLiteral("comment"), QStringLiteral("comment_num")}},
                                  [this, id] { openShare(id); });

    auto* copy = new IconButton(QStringLiteral("copy"), 14);
    copy->setObjectName(QStringLiteral("shareCardCopy"));
    copy->setToolTip(plainToolTip(QStringLiteral("复制插件名字")));
    copy->setCursor(Qt::PointingHandCursor);
    // The title is captured by value. The connection's context is the card, so the slot goes away
    // with the card.
    const QString title = card->title();
    connect(copy, &QToolButton::clicked, card, [title] {
        QGuiApplication::clipboard()->setText(title);
        successAlert().add(QStringLiteral("已复制"));
    });
    card->addTitleButton(copy);

    const QString label = row.value(kInstallLabelKey).toString();
    // The fixed-size box keeps the upper line the same width whatever the label, with the button
    // centred in it.
    auto* box = new QWidget;
    box->setFixedSize(kInstallBoxWidth, kInstallBoxHeight);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* install = new QPushButton(icons::icon(QStringLiteral("download"), AppTheme::textColor()), label);
    install->setObjectName(QStringLiteral("shareCardInstall"));
    install->setCursor(Qt::PointingHandCursor);
    // The style follows the label text, so only a "重新安装" label gets the stepped-back look.
    install->setStyleSheet(addonsTableInstallStyle(label == kAddonsReinstall));
    // this-> is needed because the local QPushButton named install hides the member inside the
    // lambda.
    connect(install, &QPushButton::clicked, this, [this, card, id] { this->install(card, id); });
    boxLayout->addWidget(install, 0, Qt::AlignCenter);
    card->upperLine()->addWidget(box, 0, Qt::AlignVCenter);

    // The category and add-on lines share one elided label, four spaces apart, with the full text
    // as its tooltip.
    auto* lines = new ElidedLabel(row.value(kCategoryLineKey).toString() + QStringLiteral("    ")
                                  + row.value(kAddonLineKey).toString());
    lines->setObjectName(QStringLiteral("shareCardLines"));
    lines->setFullTextToolTip(true);
    QFont small = AppTheme::textFont(TextStyle::Caption);
    small.setPixelSize(12);
    lines->setFont(small);
    QPalette palette = lines->palette();
    palette.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    lines->setPalette(palette);
    card->cardLayout()->addWidget(lines);
    return card;
}

void ShareAddonsTablePage::openShare(qint64 share2Id)
{
    // The guard lets the dialog's callback arrive after the table is destroyed without touching
    // it.
    QPointer<ShareAddonsTablePage> self(this);
    auto* dialog = new InfoDialog(
        this,
        [self](bool changed) {
            if (!changed || !self)
                return;
            // An install or a delete there may have changed what is installed.
            self->m_localRead = false;
            self->restart();
        },
        share2Id);
    dialog->openOnce();
}

void ShareAddonsTablePage::install(QWidget* card, qint64 share2Id)
{
    // Both guards cover the asynchronous gap, since the table or the card may be destroyed before
    // the reply or the install ends.
    QPointer<ShareAddonsTablePage> self(this);
    QPointer<QWidget> cardRef(card);
    info(share2Id, this, [self, cardRef](const HttpResult& result) {
        // A transport failure was shown by the API client.
        if (!result.ok() || !self)
            return;
        QString why;
        const std::optional<HttpMapModel> reply = readMapReply(result, &why);
        if (!reply || reply->code != 200) {
            // A refused share has no contents to install: nothing opens.
            ddErr(QStringLiteral("获取分享信息失败"), reply ? QStringLiteral("code %1").arg(reply->code) : why);
            errAlert().add(QStringLiteral("获取分享信息失败"));
            return;
        }
        const QVariantMap share = reply->content.toVariantMap();
        // A share whose "infos" cannot be read is still passed on with no items. AddonInstall then
        // refuses it with "无可安装内容", unless the client path is unset.
        const std::optional<QList<CompressClass>> items = installItemsOf(share);
        if (!items)
            ddErr(QStringLiteral("获取分享信息失败"), QStringLiteral("\"infos\" is not a list"));
        // false asks for the conflict check before anything is installed.
        InstallDialog::openOver(self, items.value_or(QList<CompressClass>()), share, false, [self, cardRef](bool ok) {
            if (!ok)
                return;
            successAlert().add(QStringLiteral("插件安装成功"));
            if (self)
                self->installed(cardRef);
        });
    });
}

void ShareAddonsTablePage::installed(QWidget* card)
{
    // A card that is no longer on the page, or one already destroyed (which arrives as null),
    // gives -1, and nothing changes.
    const qsizetype index = cards().indexOf(card);
    if (index < 0)
        return;
    // The label stays as it was: the local add-ons are not read again for an install.
    QJsonObject row = loader()->rows().at(index);
    // Only an integer count is raised, e.g. 41 becomes 42. Otherwise the row goes back unchanged.
    if (const std::optional<qint64> downloads = jsonInteger(row.value(QStringLiteral("download_num"))))
        row.insert(QStringLiteral("download_num"), *downloads + 1);
    replaceRow(card, row);
}

} // namespace zorvu::share2
