/*
 * Builds the setting cards of the client pages. Each card makes its widgets, wraps them in
 * pagekit::settingCard and fills itself with the result. A private refresh() rewrites the texts
 * from member state after every change. The path card checks picked files, the DXVK card runs its
 * install or removal through runFileWork, and the account card switches between a label and an
 * edit field. addEnhancementIntro and EnhancementSwitches supply the heading and the switches of
 * an enhancement section.
 */
#include "launch/client_page_cards.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "launch/client_page_files.h"
#include "launch/page_widgets.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/file_pickers.h"
#include "ui/info_bar.h"
#include "ui/page.h"
#include "ui/plain_text.h"
#include "ui/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// The layout has no margins, so the card fills `owner` edge to edge. The layout belongs to
// `owner`, and adding the child reparents it.
void fillWith(QWidget* owner, QWidget* child)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace

// The label and button must exist before setPath(QString()) runs at the end, which shows the unset
// placeholder.
ExecutablePathCard::ExecutablePathCard(QWidget* page, const QString& hint, const QString& refusal, QWidget* parent)
    : QWidget(parent), m_page(page), m_refusal(refusal)
{
    setObjectName(QStringLiteral("clientPathCard"));
    m_label = pagekit::pathLabel();
    m_label->setObjectName(QStringLiteral("clientPathLabel"));
    QPushButton* button = pagekit::iconButton(QStringLiteral("folder_open"), S::current().settings());
    button->setObjectName(QStringLiteral("clientPathButton"));
    connect(button, &QPushButton::clicked, this, &ExecutablePathCard::pick);
    QWidget* trailing = pagekit::trailingRow({m_label, button});

    fillWith(this, pagekit::settingCard(QStringLiteral("folder"), S::current().ClientPath(),
                                        {{hint, false, true}}, trailing));
    setPath(QString());
}

void ExecutablePathCard::setPath(const QString& path)
{
    m_path = path;
    m_label->setText(path.isEmpty() ? QStringLiteral("- 路径未设置 -") : path);
}

// The picker calls back later, so a QPointer detects a card destroyed meanwhile. An empty path
// means the dialog was cancelled.
void ExecutablePathCard::pick()
{
    QPointer<ExecutablePathCard> self(this);
    filePickers().openFile(this, {QStringLiteral("客户端"), {QStringLiteral("exe")}}, [self](const QString& path) {
        if (!self || path.isEmpty())
            return;
        // Only the file name is checked. A refused pick leaves the shown path as it was and emits
        // nothing.
        if (!isClientExecutable(path)) {
            showErrorInfoBar(self->m_page, self->m_refusal);
            return;
        }
        self->setPath(path);
        emit self->picked(path);
    });
}

DxvkCard::DxvkCard(const QString& version, QWidget* page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("dxvkCard"));
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(pagekit::label(QStringLiteral("DXVK %1 - 游戏渲染引擎强化 - 提高流畅度和帧率").arg(version)));
    titleRow->addWidget(pagekit::highlightedLabel(QStringLiteral("（稳定性不佳，偶尔出现卡空气墙等情况）")));
    titleRow->addStretch(1);

    m_status = pagekit::label(QString());
    m_status->setObjectName(QStringLiteral("dxvkStatus"));
    m_status->setWordWrap(false);
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("dxvkButton"));
    connect(m_button, &QPushButton::clicked, this, &DxvkCard::pressButton);
    QWidget* trailing = pagekit::trailingRow({m_status, m_button});

    fillWith(this, pagekit::settingCard(
                       QStringLiteral("lightning"), title,
                       {{QStringLiteral("把DirectX 3/9 API转换为Vulkan 3 API，压榨GPU性能")},
                        {QStringLiteral("重要 :  需要本机支持Vulkan 3，不是所有显卡都支持这个设置，如果游戏启动报错，移除它"), true},
                        {QStringLiteral("如果出现莫名其妙的游戏崩溃/画面异常，尝试关闭它。如果移除之后发现如果画面显示异常，重启电脑"),
                         true}},
                       trailing));
    refresh();
}

void DxvkCard::setClientPath(const QString& path)
{
    m_clientPath = path;
    refresh();
}

void DxvkCard::setInstalled(bool installed)
{
    m_installed = installed;
    refresh();
}

// m_working drops presses while a job runs. The direction comes from m_installed at press time. An
// empty path stops only an install; a removal goes on, because removeDxvk succeeds without a
// usable path.
void DxvkCard::pressButton()
{
    if (m_working)
        return;
    const bool install = !m_installed;
    if (install && m_clientPath.isEmpty()) {
        showErrorInfoBar(m_page, QStringLiteral("安装失败: 请先在 ”启动游戏“ 中设置客户端地址!"));
        return;
    }
    m_working = true;
    // A copy is handed to the worker so it never reads the member from another thread.
    const QString clientPath = m_clientPath;
    runFileWork(
        this,
        [install, clientPath](QString* error) {
            return install ? installDxvk(clientPath, error) : removeDxvk(clientPath, error);
        },
        [this, install](bool ok, const QString& error) {
            m_working = false;
            // Not a refusal the user can fix here: logged as a program-wide failure, the flag stays.
            if (ok)
                m_installed = install;
            else
                ddErr(QStringLiteral("全局错误"), error);
            refresh();
            emit workFinished();
        });
}

// A missing path takes precedence over the installed state in the status. The button text follows
// m_installed alone.
void DxvkCard::refresh()
{
    if (m_clientPath.isEmpty())
        m_status->setText(QStringLiteral("- 客户端未设置 -"));
    else
        m_status->setText(m_installed ? QStringLiteral("已安装") : QStringLiteral("- 未安装 -"));
    m_button->setText(m_installed ? QStringLiteral("卸载引擎") : QStringLiteral("安装引擎"));
}

DefaultAccountCard::DefaultAccountCard(QWidget* parent) : QWidget(parent)
{
    m_label = pagekit::label(QString());
    m_label->setObjectName(QStringLiteral("accountLabel"));
    m_label->setWordWrap(false);
    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("accountEdit"));
    m_edit->setPlaceholderText(QStringLiteral("输入游戏账号"));
    m_edit->setFixedWidth(199);
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("accountButton"));

    // textEdited fires only on typing, not on setText, so setAccount emits no edited signal.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_account = text;
        refresh();
        emit edited(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &DefaultAccountCard::finishEdit);
    connect(m_button, &QPushButton::clicked, this, &DefaultAccountCard::pressButton);

    fillWith(this, pagekit::settingCard(QStringLiteral("contact"), S::current().defaultLoginAccount(),
                                        {{QStringLiteral("启动游戏之后，默认将账号填充到游戏登录页面账号输入框")}},
                                        pagekit::trailingRow({m_label, m_edit, m_button})));
    refresh();
}

void DefaultAccountCard::setAccount(const QString& account)
{
    m_account = account;
    m_edit->setText(account);
    refresh();
}

// The button has two roles: outside editing it opens the field and focuses it, and during editing
// it ends the edit like Enter.
void DefaultAccountCard::pressButton()
{
    if (m_editing) {
        finishEdit();
        return;
    }
    m_editing = true;
    refresh();
    m_edit->setFocus();
}

// m_editing is cleared before the signal, so handlers already see the card out of edit mode.
void DefaultAccountCard::finishEdit()
{
    m_editing = false;
    emit editFinished();
    refresh();
}

// With no account, the label shows the optional placeholder. Label and field are never visible
// together.
void DefaultAccountCard::refresh()
{
    const S& s = S::current();
    m_label->setText(m_account.isEmpty() ? QStringLiteral("- ") + s.optional() + QStringLiteral(" -") : m_account);
    m_label->setVisible(!m_editing);
    m_edit->setVisible(m_editing);
    m_button->setText(m_editing ? s.Save() : s.settings());
}

// Appends the heading, the hint row and, if asked, the warning to `layout` in that order. The
// removal button is returned unconnected for the caller to wire.
QPushButton* addEnhancementIntro(QVBoxLayout* layout, const QString& removalHint, bool antivirusWarning)
{
    const S& s = S::current();
    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    QLabel* headingText = pagekit::label(s.clientEnhancements());
    headingText->setFont(AppTheme::textFont(TextStyle::Subtitle));
    headingRow->addWidget(headingText);
    QLabel* disclaimer = pagekit::label(s.disclaimer(), true);
    disclaimer->setObjectName(QStringLiteral("disclaimerLabel"));
    disclaimer->setToolTip(plainToolTip(QStringList{
        QStringLiteral("免责声明"),
        QStringLiteral("1-> 以下功能通过修改启动内存实现，一定要事先询问自己游所在服务器是否允许开启这些优化。"),
        QStringLiteral("2-> 每个玩家账号都是宝贵的财产，请尊重所在服务器的玩家守则。如果产生任何问题，与Zorvu无关。"),
    }.join(u'\n')));
    headingRow->addWidget(disclaimer);
    headingRow->addStretch(1);
    layout->addWidget(PageMixin::subtitle(heading));

    auto* hint = new QWidget;
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->addWidget(pagekit::label(removalHint), 1);
    auto* remove = new QPushButton(s.removeEnhancement());
    remove->setObjectName(QStringLiteral("removeEnhancementButton"));
    hintRow->addWidget(remove);
    layout->addWidget(PageMixin::description(hint));
    if (antivirusWarning) {
        layout->addWidget(PageMixin::description(pagekit::highlightedLabel(
            QStringLiteral("使用客户端增强一定要关闭杀毒，否则可能会出现无法启动客户端，或者游戏崩溃的问题"))));
    }
    return remove;
}

// The object name comes from storeKeyName. A second add for the same key replaces that key's map
// entry.
ToggleSwitch* EnhancementSwitches::add(StoreKeys key)
{
    ToggleSwitch* toggle = pagekit::enhancementSwitch();
    toggle->setObjectName(QStringLiteral("switch_") + storeKeyName(key));
    m_switches.insert(key, toggle);
    return toggle;
}

// The QSignalBlocker keeps loaded values from looking like user toggles. A switch shows on only
// for the value 1, and keys unknown to `values` read as 0, so they show off.
void EnhancementSwitches::show(const Enhancements& values)
{
    for (auto it = m_switches.begin(); it != m_switches.end(); ++it) {
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(values.value(it.key()) == 1);
    }
}

} // namespace zorvu
