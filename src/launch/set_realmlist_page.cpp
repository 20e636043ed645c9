/*
 * Builds the realm-address card and its drop-down of standby entries. SetRealmlistPage keeps all
 * data in a RealmListEditor: each button, choice or dialog answer calls the editor first and then
 * refresh(), which sets every widget from the editor's state. Out of editing only the address
 * label shows. While editing, a plain box shows when the standby list is empty, otherwise
 * RealmAddressCombo. The combo only reports choices, remark edits, deletions and submitted text
 * through signals; the page acts on them.
 */
#include "launch/set_realmlist_page.h"

#include "core/l10n/l10n.h"
#include "launch/page_widgets.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/content_dialog.h"
#include "ui/flyout.h"
#include "ui/icons.h"
#include "ui/plain_text.h"
#include "ui/web_link.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Shared by the plain box and the combo, so switching between them keeps the row's layout.
constexpr int kInputWidth = 350;
// The entry button's width; its text is elided to 16 pixels less, 273 − 16 = 257, matching the
// 8-pixel left and right padding in its style sheet.
constexpr int kEntryTextWidth = 273;

// A flat tool button with a hand cursor, used for the edit and delete icons of each entry row.
QToolButton* glyphButton(const QString& icon, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, AppTheme::textColor()));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The kit's dialogs are already at most 368 wide, as these questions want.
ContentDialog* makeDialog(QWidget* owner, const QString& name)
{
    // WA_DeleteOnClose makes every call produce a new dialog that deletes itself when closed, so
    // the dialogs never pile up.
    auto* dialog = new ContentDialog(owner);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

} // namespace

// ---------------------------------------------------------------------------------------

RealmAddressCombo::RealmAddressCombo(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_drop(new QPushButton(this)), m_list(new Flyout(this))
{
    // Fixed to kInputWidth so it lines up with the plain box it replaces.
    setFixedWidth(kInputWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_edit->setObjectName(QStringLiteral("realmComboEdit"));
    m_edit->setPlaceholderText(QStringLiteral("输入realmlist地址"));
    layout->addWidget(m_edit, 1);
    m_drop->setObjectName(QStringLiteral("realmComboDrop"));
    m_drop->setIcon(icons::icon(icons::ChevronDown, AppTheme::textColor()));
    m_drop->setFixedWidth(32);
    layout->addWidget(m_drop);
    m_list->setPlacement(FlyoutPlacement::BottomLeft);

    // The drop button rebuilds the list each time, so it always shows the entries from the latest
    // setEntries.
    connect(m_drop, &QPushButton::clicked, this, &RealmAddressCombo::openList);
    // Enter, or leaving the box for the Save button, submits what was typed.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { emit submitted(m_edit->text()); });
}

// Only stores the entries; an open list keeps its rows until openList is called again.
void RealmAddressCombo::setEntries(const QStringList& entries)
{
    m_entries = entries;
}

void RealmAddressCombo::openList()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("realmEntryList"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // Each row captures its entry text by value, so the signals carry the full entry, remark
    // included, not an index.
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString entry = m_entries[i];
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* choose = new QPushButton;
        // Object names use the row index: realmEntry_0, realmEntry_1 and so on, with matching edit
        // and delete names.
        choose->setObjectName(QStringLiteral("realmEntry_%1").arg(i));
        choose->setFlat(true);
        choose->setFixedWidth(kEntryTextWidth);
        choose->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; }"));
        // The elided text passes through escapeMnemonic before setText, because QPushButton treats
        // '&' as a shortcut marker; the tooltip keeps the whole entry.
        choose->setText(escapeMnemonic(choose->fontMetrics().elidedText(entry, Qt::ElideRight, kEntryTextWidth - 16)));
        choose->setToolTip(plainToolTip(entry));
        row->addWidget(choose);
        QToolButton* edit = glyphButton(QStringLiteral("edit"), QStringLiteral("realmEntryEdit_%1").arg(i));
        row->addWidget(edit);
        row->addSpacing(10);
        QToolButton* remove = glyphButton(QStringLiteral("delete"), QStringLiteral("realmEntryDelete_%1").arg(i));
        row->addWidget(remove);
        layout->addLayout(row);

        // Closing the list before emitting keeps it from staying open over whatever the page does
        // next.
        connect(choose, &QPushButton::clicked, this, [this, entry] {
            closeList();
            emit entryChosen(entry);
        });
        // The dialogs open over the window; the list goes first so it cannot sit on top.
        connect(edit, &QToolButton::clicked, this, [this, entry] {
            closeList();
            emit editRequested(entry);
        });
        connect(remove, &QToolButton::clicked, this, [this, entry] {
            closeList();
            emit deleteRequested(entry);
        });
    }
    m_list->setContent(column);
    m_list->showAt(this);
}

void RealmAddressCombo::closeList()
{
    // Guarded so a list that is already closed is not dismissed twice.
    if (m_list->isOpen())
        m_list->dismiss();
}

bool RealmAddressCombo::isListOpen() const
{
    return m_list->isOpen();
}

QWidget* RealmAddressCombo::listWidget() const
{
    // Null while the list is closed, so callers must check before looking for rows.
    return m_list->isOpen() ? m_list->content() : nullptr;
}

// ---------------------------------------------------------------------------------------

SetRealmlistPage::SetRealmlistPage(const RealmListFamily& family, std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), m_editor(family), m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("setRealmlistPage"));
    const S& s = S::current();

    auto* title = new QWidget;
    auto* titleLayout = new QVBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(2);
    QLabel* heading = pagekit::label(s.ServerAddress());
    QFont headingFont = heading->font();
    headingFont.setPixelSize(14);
    heading->setFont(headingFont);
    titleLayout->addWidget(heading);
    auto* help = new QWidget;
    help->setObjectName(QStringLiteral("realmHelpRow"));
    auto* helpLayout = new QHBoxLayout(help);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    helpLayout->setSpacing(4);
    QLabel* hint = pagekit::label(s.ServerAddress_des(), true);
    hint->setWordWrap(false);
    hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    helpLayout->addWidget(hint);
    QPushButton* link = pagekit::linkButton(s.Documentation(), documentationAddress());
    link->setObjectName(QStringLiteral("realmDocumentationLink"));
    helpLayout->addWidget(link);
    helpLayout->addStretch(1);
    // The tooltip is set only when the family has help lines, joined one per line.
    const QStringList helpLines = family.helpLines();
    if (!helpLines.isEmpty())
        help->setToolTip(plainToolTip(helpLines.join(u'\n')));
    titleLayout->addWidget(help);

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(QStringLiteral("globe"), 24, AppTheme::textColor(), devicePixelRatioF()));
    rowLayout->addWidget(icon);
    rowLayout->addWidget(title);
    rowLayout->addStretch(1);

    // Plain text, so an address is never read as rich text.
    m_display = new QLabel;
    m_display->setObjectName(QStringLiteral("realmAddressLabel"));
    m_display->setTextFormat(Qt::PlainText);
    m_display->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rowLayout->addWidget(m_display);

    m_plainEdit = new QLineEdit;
    m_plainEdit->setObjectName(QStringLiteral("realmAddressEdit"));
    m_plainEdit->setPlaceholderText(QStringLiteral("输入realmlist地址"));
    m_plainEdit->setFixedWidth(kInputWidth);
    rowLayout->addWidget(m_plainEdit);
    // textEdited fires only for user edits, so the setText calls elsewhere on this page do not
    // feed back into the editor.
    connect(m_plainEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_editor.setTypedAddress(text);
    });

    m_combo = new RealmAddressCombo;
    m_combo->setObjectName(QStringLiteral("realmAddressCombo"));
    rowLayout->addWidget(m_combo);
    // The editor keeps the entry's address without its remark, and the combo's box then shows that
    // address.
    connect(m_combo, &RealmAddressCombo::entryChosen, this, [this](const QString& entry) {
        m_editor.chooseEntry(entry);
        m_combo->lineEdit()->setText(m_editor.address());
        refresh();
    });
    // Text submitted outside editing is ignored; while editing, the box is rewritten with what the
    // editor kept.
    connect(m_combo, &RealmAddressCombo::submitted, this, [this](const QString& text) {
        if (!m_editor.isEditing())
            return;
        m_editor.setTypedAddress(text);
        m_combo->lineEdit()->setText(m_editor.address());
    });
    connect(m_combo, &RealmAddressCombo::editRequested, this, &SetRealmlistPage::editRemark);
    connect(m_combo, &RealmAddressCombo::deleteRequested, this, &SetRealmlistPage::confirmDelete);

    m_action = new QPushButton;
    m_action->setObjectName(QStringLiteral("realmActionButton"));
    rowLayout->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this, &SetRealmlistPage::pressActionButton);

    // The card wraps the whole row; the page's own layout holds only the card.
    auto* card = new Card(row);
    card->setBorderVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    // The editor must load before the plain box is filled and refresh() picks which widget shows.
    m_editor.load();
    m_plainEdit->setText(m_editor.address());
    refresh();
}

QString SetRealmlistPage::documentationAddress()
{
    // The shared documentation address with this page's path.
    return zorvu::documentationAddress(QStringLiteral("/doc/立即开始.html"));
}

void SetRealmlistPage::pressActionButton()
{
    // While editing the button saves; otherwise it enters editing.
    if (m_editor.isEditing()) {
        save();
        return;
    }
    // beginEditing remembers the address for the comparison in save; both inputs get the address
    // because refresh() decides which of them shows.
    m_editor.beginEditing();
    m_plainEdit->setText(m_editor.address());
    m_combo->lineEdit()->setText(m_editor.address());
    refresh();
}

void SetRealmlistPage::save()
{
    // refresh() runs before the callback and the add question, so both see the page already out of
    // editing.
    const RealmListEditor::SaveOutcome outcome = m_editor.save();
    m_combo->closeList();
    refresh();
    // The change callback runs only for a save the editor reports as changed, and only if one was
    // given.
    if (outcome.changed && m_onChange)
        m_onChange();
    if (outcome.askToAdd)
        askToAdd();
}

void SetRealmlistPage::askToAdd()
{
    ContentDialog* dialog = makeDialog(this, QStringLiteral("realmAddDialog"));
    // The question shows the address just saved.
    dialog->setContent(QStringLiteral("是否将 ") + m_editor.address() + QStringLiteral(" 加入常用服务器地址列表"));
    dialog->setPrimaryButtonText(QStringLiteral("是"));
    dialog->setCloseButtonText(QStringLiteral("否"));
    dialog->setDefaultButton(ContentDialog::Result::Primary);
    connect(dialog, &ContentDialog::finished, this, [this](ContentDialog::Result result) {
        // Only the primary button adds the address; closing or "否" leaves the list as it is.
        if (result != ContentDialog::Result::Primary)
            return;
        m_editor.addAddressToList();
        refresh();
    });
    dialog->open();
}

void SetRealmlistPage::editRemark(const QString& entry)
{
    ContentDialog* dialog = makeDialog(this, QStringLiteral("realmRemarkDialog"));
    dialog->setTitle(QStringLiteral("修改备注"));
    auto* input = new QLineEdit;
    input->setObjectName(QStringLiteral("realmRemarkEdit"));
    input->setAlignment(Qt::AlignCenter);
    input->setPlaceholderText(QStringLiteral("请输入备注"));
    input->setMinimumHeight(48);
    // The box starts with the entry's current remark, or empty when it has none.
    input->setText(remarkOfEntry(entry));
    dialog->setContentWidget(input);
    dialog->setCloseButtonText(S::current().Cancel());
    dialog->setPrimaryButtonText(S::current().OK());
    dialog->setDefaultButton(ContentDialog::Result::Primary);
    connect(dialog, &ContentDialog::finished, this, [this, entry, input](ContentDialog::Result result) {
        // applyRemark's result is not used: if no entry still equals this one, nothing changes.
        if (result == ContentDialog::Result::Primary)
            m_editor.applyRemark(entry, input->text());
        // The list is closed and the page refreshed whatever the answer, so the combo's entries
        // match the editor.
        m_combo->closeList();
        refresh();
    });
    dialog->open();
}

void SetRealmlistPage::confirmDelete(const QString& entry)
{
    ContentDialog* dialog = makeDialog(this, QStringLiteral("realmDeleteDialog"));
    dialog->setContent(QStringLiteral("确认删除地址 [") + entry + QStringLiteral("] 么?"));
    // The button texts come from the family.
    dialog->setPrimaryButtonText(m_editor.family().deleteConfirmText());
    dialog->setCloseButtonText(m_editor.family().deleteCancelText());
    connect(dialog, &ContentDialog::finished, this, [this, entry](ContentDialog::Result result) {
        if (result != ContentDialog::Result::Primary)
            return;
        // When the deleted entry was the address itself, the editor moves the first remaining
        // entry into its place.
        m_editor.deleteEntry(entry);
        m_combo->closeList();
        // Only the inputs in use are resynced; out of editing they are hidden, and beginEditing
        // fills them again.
        if (m_editor.isEditing()) {
            m_plainEdit->setText(m_editor.address());
            m_combo->lineEdit()->setText(m_editor.address());
        }
        refresh();
    });
    dialog->open();
}

// Visibility follows two flags: not editing shows the label; editing with an empty standby list
// shows the plain box; editing with entries shows the combo.
void SetRealmlistPage::refresh()
{
    const bool editing = m_editor.isEditing();
    const bool withList = !m_editor.standbyList().isEmpty();
    // An empty address shows a placeholder text instead of a blank label.
    m_display->setText(m_editor.address().isEmpty() ? QStringLiteral("- 地址未设置 -") : m_editor.address());
    m_display->setVisible(!editing);
    m_plainEdit->setVisible(editing && !withList);
    // The combo's entries are updated on every refresh, so the next openList shows the current
    // list.
    m_combo->setEntries(m_editor.standbyList());
    m_combo->setVisible(editing && withList);
    if (editing) {
        m_action->setText(S::current().Save());
        m_action->setIcon(icons::icon(QStringLiteral("save"), Qt::white));
        pagekit::makeAlertButton(m_action);
    } else {
        m_action->setText(S::current().settings());
        m_action->setIcon(icons::icon(QStringLiteral("settings"), AppTheme::textColor()));
        // Clearing the style sheet undoes the alert look applied while editing, so the settings
        // button looks plain again.
        m_action->setStyleSheet(QString());
    }
}

} // namespace zorvu
