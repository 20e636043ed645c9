/*
 * Builds the cloud backup list: a fixed-width header row above a scroll area that holds one card
 * per backup row. loadPageData fetches rows through backupList, adds the page's own keys edit_name
 * and info_list to each row, stores them and redraws. redraw builds every card from m_rows and
 * replaces the scroll area's widget, so the pointers in m_cards are valid only until the next
 * redraw. The card controls call startEdit, submitName, openBubble, openActions, askDelete and
 * restore by row index. Renaming writes into the rows and redraws, and deleting posts to the
 * service and then fetches the list anew.
 */
#include "backup/backup_list_page.h"

#include "backup/recover_dialog.h"
#include "core/account/backup_list_mark.h"
#include "core/archive/archive_jobs.h"
#include "core/files/native_names.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/net/http.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/content_dialog.h"
#include "ui/flyout.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"
#include "ui/name_list_bubble.h"
#include "ui/plain_text.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// The header box and the scroll area share this width, so they stay centred as one column.
constexpr int kListWidth = 918;
// Column widths shared by the header and the cards, so their columns line up.
constexpr int kClientWidth = 140;
constexpr int kNameWidth = 170;
constexpr int kTimeWidth = 150;
constexpr int kCountWidth = 70;

// The row keys of the four count columns, in the same order as the header titles and as the kinds
// in bubbleNames.
const char* const kCountKeys[] = {"addons_num", "wtf_num", "textures_num", "fonts_num"};

QLabel* plainLabel(const QString& text, TextStyle style)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(style));
    return label;
}

// Counts arrive as numbers or texts; both show as they are.
QString countText(const QJsonValue& value)
{
    // A numeric count such as 12.0 shows as "12". Any other value goes through toString.
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

} // namespace

BackupListPage::BackupListPage(QWidget* parent)
    : QWidget(parent), m_header(plainLabel(QString(), TextStyle::BodyStrong)), m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("backupListPage"));
    m_header->setObjectName(QStringLiteral("backupListHeader"));

    auto* head = new QHBoxLayout;
    head->setContentsMargins(20, 0, 12, 0);
    // The header label spans the client, name and time columns, so the four count titles sit above
    // the card's count cells.
    m_header->setFixedWidth(kClientWidth + kNameWidth + kTimeWidth);
    head->addWidget(m_header);
    for (const char* title : {"插件", "WTF配置", "材质", "字体"}) {
        QLabel* column = plainLabel(QString::fromUtf8(title), TextStyle::Body);
        column->setFixedWidth(kCountWidth);
        head->addWidget(column);
    }
    head->addWidget(plainLabel(QStringLiteral("操作"), TextStyle::Body), 1);

    m_scroll->setObjectName(QStringLiteral("backupListScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedWidth(kListWidth);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    auto* headBox = new QWidget;
    headBox->setFixedWidth(kListWidth);
    headBox->setLayout(head);
    layout->addWidget(headBox, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_scroll, 1, Qt::AlignHCenter);

    // Shows the empty header and list at once; the fetch's callback redraws with the rows.
    redraw();
    loadPageData();
}

QString BackupListPage::releaseLabel(int clientVersionType)
{
    // Cases 2 and 6 share one label, and any number outside 1 to 8 gets the unknown label.
    switch (clientVersionType) {
    case 1: return QStringLiteral("1.12.1");
    case 2:
    case 6: return QStringLiteral("1.14.2");
    case 3: return QStringLiteral("2.4.3");
    case 4: return QStringLiteral("2.5.3");
    case 5: return QStringLiteral("乌龟服");
    case 7: return QStringLiteral("3.3.5");
    case 8: return QStringLiteral("3.4.3");
    default: return QStringLiteral("未知版本");
    }
}

QStringList BackupListPage::bubbleNames(const QJsonObject& row, int column)
{
    // kinds[column] is the entry type the column keeps; for example, column 2 keeps type 4
    // entries. column must be 0 to 3.
    static const int kinds[] = {1, 3, 4, 5};
    QStringList names;
    for (const QJsonValue& value : row.value(QStringLiteral("info_list")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("type")).toInt() != kinds[column])
            continue;
        if (column == 1) {
            // One account holds several characters: list the account once.
            const QString user = shownServiceName(entry.value(QStringLiteral("username")).toString());
            if (!names.contains(user))
                names.append(user);
        } else {
            // The other columns keep every name, duplicates included.
            names.append(shownServiceName(entry.value(QStringLiteral("name")).toString()));
        }
    }
    return names;
}

void BackupListPage::loadPageData()
{
    backupList(this, [this](const BackupListResult& result) {
        if (result.failed)
            return; // reported by the list call; the rows stay
        for (const BackupRow& row : result.rows) {
            // Every fetched row starts out not being edited; buildCard reads this key to choose
            // between a label and a field.
            row->insert(QStringLiteral("edit_name"), false);
            const QJsonValue infos = row->value(QStringLiteral("infos"));
            // A missing or null infos is accepted quietly and any other non-array is logged.
            // Either way info_list becomes an empty array, so bubbleNames and restore always find
            // an array.
            if (!infos.isArray() && !infos.isUndefined() && !infos.isNull())
                ddErr(QString(), QStringLiteral("infos is not a list"));
            row->insert(QStringLiteral("info_list"), infos.isArray() ? infos.toArray() : QJsonArray());
        }
        m_rows = result.rows;
        redraw();
    });
}

void BackupListPage::redraw()
{
    // Open flyouts are anchored to buttons of the old cards, which this redraw deletes, so they
    // are dismissed first.
    if (m_bubble)
        m_bubble->dismiss();
    if (m_menu)
        m_menu->dismiss();
    // For example, with three rows the header shows the cloud backup title followed by " 3/6"; 6
    // is the same limit as kMaxBackups.
    m_header->setText(S::current().cloudBackup() + QLatin1Char(' ') + QString::number(m_rows.size())
                      + QStringLiteral("/6"));
    // buildCard appends in row order, so m_cards[i] always belongs to m_rows[i].
    m_cards.clear();
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (int i = 0; i < m_rows.size(); ++i)
        column->addWidget(buildCard(i));
    // The gap after the last card gives way before any card does: six cards stay whole in
    // the smallest window without a scroll bar for the gap alone.
    column->addSpacerItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Preferred));
    column->addStretch(1);
    m_scroll->setWidget(host); // deletes the previous cards
    m_cardsHost = host;
    emit redrawn();
}

QWidget* BackupListPage::buildCard(int index)
{
    // A reference into m_rows, valid only while the rows are not replaced.
    const QJsonObject& row = *m_rows[index];
    CardWidgets w;
    auto* card = new Card;
    card->setObjectName(QStringLiteral("backupCard%1").arg(index));
    w.card = card;
    // Compact rows: the sixth backup still fits whole under the slide strip at 1200 x 800.
    card->contentLayout()->setContentsMargins(12, 8, 12, 8);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    card->contentLayout()->addLayout(line);

    const int type = row.value(QStringLiteral("client_version_id")).toInt();
    auto* clientBox = new QVBoxLayout;
    clientBox->setContentsMargins(0, 0, 0, 0);
    clientBox->setSpacing(2);
    w.client = plainLabel(Store::getClientVersionNameById(type), TextStyle::BodyStrong);
    w.release = plainLabel(QStringLiteral("客户端：") + releaseLabel(type), TextStyle::Caption);
    clientBox->addWidget(w.client);
    clientBox->addWidget(w.release);
    auto* clientCell = new QWidget;
    clientCell->setFixedWidth(kClientWidth);
    clientCell->setLayout(clientBox);
    line->addWidget(clientCell);

    const QString stored = row.value(QStringLiteral("name")).toString();
    auto* nameCell = new QWidget;
    nameCell->setFixedWidth(kNameWidth);
    auto* nameLine = new QHBoxLayout(nameCell);
    nameLine->setContentsMargins(0, 0, 0, 0);
    // The row's edit_name key decides whether this card shows a text field or the name with an
    // edit button.
    if (row.value(QStringLiteral("edit_name")).toBool()) {
        w.field = new QLineEdit(stored);
        w.field->setObjectName(QStringLiteral("backupNameEdit"));
        w.field->setPlaceholderText(QStringLiteral("为备份起名"));
        // The redraw replaces the field: leave its key handler first.
        connect(w.field, &QLineEdit::returnPressed, this, [this, index, field = w.field] {
            // The text is read when Return is pressed, before submitName's redraw deletes the
            // field.
            QTimer::singleShot(0, this, [this, index, text = field->text()] { submitName(index, text); });
        });
        nameLine->addWidget(w.field);
    } else {
        // An unnamed backup shows the cloud backup title plus its 1-based position, so the third
        // card shows the title followed by 3. Its tooltip shows the stored name, which is empty in
        // that case.
        w.name = plainLabel(stored.isEmpty() ? S::current().cloudBackup() + QString::number(index + 1) : stored,
                            TextStyle::Body);
        w.name->setToolTip(plainToolTip(stored));
        w.edit = new QToolButton;
        w.edit->setAutoRaise(true);
        w.edit->setIcon(icons::icon(QStringLiteral("edit"), AppTheme::textColor()));
        w.edit->setCursor(Qt::PointingHandCursor);
        // Deferred because startEdit redraws and would delete this button while its click is still
        // being handled.
        connect(w.edit, &QToolButton::clicked, this,
                [this, index] { QTimer::singleShot(0, this, [this, index] { startEdit(index); }); });
        nameLine->addWidget(w.name, 1);
        nameLine->addWidget(w.edit);
    }
    line->addWidget(nameCell);

    w.time = plainLabel(dateFormat(row.value(QStringLiteral("time")).toInteger()), TextStyle::Body);
    w.time->setFixedWidth(kTimeWidth);
    line->addWidget(w.time);

    // There is one cell per kCountKeys entry; each cell's list button passes its column c to
    // openBubble.
    for (int c = 0; c < 4; ++c) {
        auto* cell = new QWidget;
        cell->setFixedWidth(kCountWidth);
        auto* cellLine = new QHBoxLayout(cell);
        cellLine->setContentsMargins(0, 0, 0, 0);
        cellLine->setSpacing(2);
        QLabel* count = plainLabel(countText(row.value(QLatin1String(kCountKeys[c]))), TextStyle::Body);
        auto* list = new QToolButton;
        list->setAutoRaise(true);
        list->setIcon(icons::icon(QStringLiteral("bulleted_list"), AppTheme::textColor()));
        list->setCursor(Qt::PointingHandCursor);
        connect(list, &QToolButton::clicked, this, [this, index, c] { openBubble(index, c); });
        cellLine->addWidget(count);
        cellLine->addWidget(list);
        cellLine->addStretch(1);
        w.counts.append(count);
        w.bubbles.append(list);
        line->addWidget(cell);
    }

    // A split button: the main part restores, the arrow holds the delete.
    w.restore = new QPushButton(QStringLiteral("恢复"));
    styleDialogButton(w.restore, true);
    w.restore->setCursor(Qt::PointingHandCursor);
    connect(w.restore, &QPushButton::clicked, this, [this, index] { restore(index); });
    w.more = new QToolButton;
    w.more->setIcon(icons::icon(QLatin1String(icons::ChevronDown), AppTheme::textColor()));
    w.more->setCursor(Qt::PointingHandCursor);
    w.more->setAutoRaise(true);
    connect(w.more, &QToolButton::clicked, this, [this, index] { openActions(index); });
    auto* actions = new QHBoxLayout;
    actions->setSpacing(0);
    actions->addWidget(w.restore);
    actions->addWidget(w.more);
    actions->addStretch(1);
    line->addLayout(actions, 1);

    m_cards.append(w);
    return card;
}

void BackupListPage::startEdit(int row)
{
    // The row is marked before the redraw, because only the redraw creates the field; the field
    // can be focused only after that.
    m_rows[row]->insert(QStringLiteral("edit_name"), true);
    redraw();
    if (QLineEdit* field = m_cards[row].field)
        field->setFocus();
}

bool BackupListPage::submitName(int row, const QString& text)
{
    // Counts graphemes, not QChars: a name of 8 shown characters passes and 9 is refused. On
    // refusal no redraw happens, so the field stays open with its text.
    if (graphemeCount(text) >= 9) {
        errAlert().add(QStringLiteral("名字最大的长度是8"));
        return false;
    }
    // Writing through the row changes the cached row itself, so the new name shows at once and in
    // later lists.
    const BackupRow record = m_rows[row];
    record->insert(QStringLiteral("name"), text);
    record->insert(QStringLiteral("edit_name"), false);
    const QString id = QString::number(record->value(QStringLiteral("id")).toInteger());
    // Sent without waiting; a refusal is told, the shown name stays.
    getApiDio().post(QStringLiteral("api/backup/update_name"),
                     RequestBody::form({{QStringLiteral("backup_id"), id}, {QStringLiteral("name"), text}}), this,
                     [](const HttpResult& result) {
                         // A transport failure returns here; a reply that cannot be parsed is only
                         // logged, and a code other than 200 shows the service's message.
                         if (!result.ok())
                             return; // shown by the client
                         QString error;
                         const auto json = parseJsonObject(result.body, &error);
                         const auto model = json ? HttpStringModel::fromJson(*json, &error) : std::nullopt;
                         if (!model)
                             ddErr(QString(), error);
                         else if (model->code != 200)
                             errAlert().add(model->msg);
                     });
    // Redraws right away with the new name, without waiting for the reply.
    redraw();
    return true;
}

void BackupListPage::openBubble(int row, int column)
{
    // Only one bubble is kept: the previous one is scheduled for deletion before the new one
    // opens.
    if (m_bubble)
        m_bubble->deleteLater();
    m_bubble = openNameListBubble(this, m_cards[row].bubbles[column], bubbleNames(*m_rows[row], column),
                                  QStringLiteral("backupBubble"));
}

void BackupListPage::openActions(int row)
{
    // Likewise only one action menu is kept; the old one is scheduled for deletion.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new MenuFlyout(this);
    QAction* remove = m_menu->addItem(QStringLiteral("删除备份"), icons::icon(QStringLiteral("delete"), AppTheme::textColor()));
    connect(remove, &QAction::triggered, this, [this, row] { askDelete(row); });
    m_menu->showAt(m_cards[row].more);
}

void BackupListPage::askDelete(int row)
{
    // The id is taken now, so the callbacks act on this backup even if the rows are reloaded while
    // the dialog is open.
    const qint64 id = m_rows[row]->value(QStringLiteral("id")).toInteger();
    auto* dialog = new ContentDialog(this);
    m_deleteDialog = dialog;
    dialog->setObjectName(QStringLiteral("backupDeleteDialog"));
    dialog->setTitle(QStringLiteral("确认删除备份? "));
    dialog->setContent(QStringLiteral("如果你有配置分享使用了这个备份，那会不允许删除删除。\n"
                                      "你可以使用新备份更新配置分享之后，再删除旧备份"));
    dialog->setCloseButtonText(S::current().Cancel());
    dialog->setPrimaryButtonText(S::current().Delete());
    styleFilledButton(dialog->button(ContentDialog::Result::Primary), AppTheme::toolkitAccent(QStringLiteral("Red")).normal);
    // The dialog stays open after the delete button so that it can wait for the reply; the other
    // buttons close it by hand just below.
    dialog->setClosesOnButton(false);
    connect(dialog, &ContentDialog::buttonClicked, this, [this, dialog, id](ContentDialog::Result button) {
        if (button != ContentDialog::Result::Primary) {
            dialog->done(button);
            return;
        }
        // Disabled during the request so the delete cannot be sent twice; any reply enables it
        // again.
        dialog->button(ContentDialog::Result::Primary)->setEnabled(false);
        getApiDio().post(QStringLiteral("api/backup/delete"),
                         RequestBody::form({{QStringLiteral("backup_id"), QString::number(id)}}), dialog,
                         [this, dialog](const HttpResult& result) {
                             dialog->button(ContentDialog::Result::Primary)->setEnabled(true);
                             if (!result.ok())
                                 return; // shown by the client; the alert stays for another try
                             QString error;
                             const auto json = parseJsonObject(result.body, &error);
                             const auto model = json ? HttpStringModel::fromJson(*json, &error) : std::nullopt;
                             if (!model) {
                                 ddErr(QString(), error);
                                 return;
                             }
                             if (model->code == 200) {
                                 successAlert().add(QStringLiteral("删除成功"));
                                 // Marks the backup list dirty before the reload below.
                                 setBackupListDirty(true);
                             } else {
                                 errAlert().add(model->msg);
                             }
                             // The list is reloaded and the dialog closed both on success and on a
                             // refusal by the service. A transport or parse failure returns
                             // earlier and keeps the dialog open.
                             loadPageData();
                             dialog->done(ContentDialog::Result::Primary);
                         });
    });
    dialog->openOnce();
}

void BackupListPage::restore(int row)
{
    const QJsonObject& record = *m_rows[row];
    QList<CompressClass> items;
    // Each info_list entry becomes one restore item; an empty info_list gives no items.
    for (const QJsonValue& value : record.value(QStringLiteral("info_list")).toArray())
        items.append(recordItemOf(value.toObject().toVariantMap()));
    RecoverDialog::showFor(
        this,
        [](bool restored) {
            // Only a finished restore gets a notice.
            if (restored)
                successAlert().add(QStringLiteral("恢复成功"));
        },
        items, record.value(QStringLiteral("client_version_id")).toInt());
}

} // namespace zorvu
