#include "customize/change_model_page.h"

#include "core/account/login_state.h"
#include "core/console/proxy_console.h"
#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/net/built_in.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"
#include "customize/account_file.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/card_highlight.h"
#include "ui/content_dialog.h"
#include "ui/info_bar.h"
#include "ui/plain_text.h"
#include "ui/progress_ring.h"
#include "ui/toggle_switch.h"
#include "ui/web_link.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvu {

namespace {

constexpr auto kFirstScrollDelay = std::chrono::milliseconds(250);
constexpr int kConsoleHeight = 134;
constexpr int kDialogWidth = 368;

const QString kCommandLines = QStringLiteral(
    ".zorvu npcquery <npc_id>  (通过NPC_ID查询DisplayId)\n"
    ".zorvu itemquery <item_id>  (通过ITEM_ID查询DisplayId)\n"
    ".zorvu gameobjectquery <物件_id>  (通过物件ID查询DisplayId)\n"
    ".zorvu info  (查看当前玩家与目标的模型)\n"
    ".zorvu reset  (重置所有修改)\n"
    ".zorvu gender <性别编号>  (修改性别)\n"
    ".zorvu race <种族编号> <safe>  (修改种族)\n"
    ".zorvu skin <皮肤编号> (修改皮肤)\n"
    ".zorvu face <脸型编号> (修改脸型)\n"
    ".zorvu hair <头发编号> (修改头发)\n"
    ".zorvu haircolor <头发颜色编号> (修改发色)\n"
    ".zorvu features <特征/面纹编号> (修改面纹)\n"
    ".zorvu morph <DisplayId> (修改模型)\n"
    ".zorvu morphentry <entryId> (修改模型)\n"
    ".zorvu mount <坐骑DisplayId> (修改坐骑)\n"
    ".zorvu enablesm/disablesm  (智能变形开/关)\n"
    ".zorvu item <slotId> <itemId>   (修改装备模型)\n"
    ".zorvu scale <0.5-3.0>  (修改模型大小)\n"
    ".zorvu morphother <旧DisplayId> <新DisplayId>   (万物模型替换)\n"
    ".zorvu scaleother <DisplayId> <0.5-3.0>  (万物模型大小)\n"
    ".zorvu enchant <武器编号1/2> <附魔效果ID> (修改武器附魔)\n"
    ".zorvu morphpet <displayId> (宠物模型替换)\n"
    ".zorvu morphpetentry <entryId> (宠物模型替换)\n"
    ".zorvu scalepet  <0.5 - 3> (宠物模型大小)\n"
    ".zorvu shapeshift <自身某个形态的displayId> <想要修改的displayId> (姿态模型替换，德鲁伊狂喜)\n"
    ".zorvu weather <0 - 3> <0.00 - 1.00> (修改天气)\n"
    ".zorvu ammo <DisplayId>  (修改子弹/箭模型)\n"
    ".zorvu morphtarget  (修改成当前目标)\n");

QLabel* textLabel(const QString& text, bool secondary = false)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(AppTheme::textFont(secondary ? TextStyle::Caption : TextStyle::Body));
    if (secondary) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
        l->setPalette(p);
    }
    return l;
}

QPushButton* linkButton(const QString& text, const char* configKey)
{
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 2px; background: transparent; }")
                              .arg(AppTheme::currentAccent().lighter.name()));
    // Read at the click: the configuration may arrive after the page was built.
    QObject::connect(button, &QPushButton::clicked, button,
                     [configKey] { openWebAddress(changeModelBookAddress(configKey)); });
    return button;
}

QWidget* commandCard(const QString& text)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* commands = textLabel(text);
    commands->setObjectName(QStringLiteral("commandText"));
    commands->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(commands);
    layout->addWidget(textLabel(QStringLiteral("更详细的命令，请点击上方 [命令详解] 查看"), true));
    return new Card(box);
}

ToggleSwitch* openCloseSwitch(const QString& objectName)
{
    const S& s = S::current();
    auto* toggle = new ToggleSwitch(s.Open(), s.Close());
    toggle->setObjectName(objectName);
    return toggle;
}

} // namespace

QString modelModifierCommands()
{
    return kCommandLines;
}

QString changeModelBookAddress(const char* configKey)
{
    const QJsonValue book = serverConfig().value(QLatin1String(configKey));
    return book.isString() && !book.toString().isEmpty() ? book.toString() : builtIn::homePageAddress();
}

ChangeModelPage::ChangeModelPage(ModelModifierFamily family, QWidget* parent)
    : ScrollablePage(parent)
    , m_controller(new ModelModifierController(family, this))
{
    setObjectName(QStringLiteral("changeModelPage"));
    build();

    connect(m_controller, &ModelModifierController::changed, this, &ChangeModelPage::refresh);
    connect(m_controller, &ModelModifierController::refused, this,
            [this](const QString& text) { showErrorInfoBar(this, text); });
    connect(m_controller, &ModelModifierController::portTextReset, this, [this](const QString& text) {
        m_portField->setText(text);
        m_portField->setCursorPosition(text.size());
    });
    Cm112ProxyConsole& console = m_controller->console();
    connect(&console, &ProxyConsole::changed, this, [this, &console] {
        m_console->setText(console.text());
        m_console->scrollContentToDown();
    });
    QTimer::singleShot(kFirstScrollDelay, this, [this] { m_console->scrollContentToDown(); });

    refresh();
    m_controller->load();
}

QWidget* ChangeModelPage::buildHeader()
{
    return new PageHeader(m_controller->traits().pageTitle);
}

QList<QWidget*> ChangeModelPage::buildScrollable()
{
    auto* guide = new QWidget;
    auto* guideRow = new QHBoxLayout(guide);
    guideRow->setContentsMargins(0, 0, 0, 0);
    QLabel* guideTitle = textLabel(QStringLiteral("Zorvu修改模型器使用说明书"));
    guideTitle->setWordWrap(false);
    guideRow->addWidget(guideTitle);
    QPushButton* reference = linkButton(QStringLiteral("命令详解"), "change_model_book_2");
    reference->setObjectName(QStringLiteral("commandReferenceLink"));
    guideRow->addWidget(reference);
    guideRow->addStretch(1);

    return {
        description(QStringLiteral("Zorvu改模型功能采用了特殊的实现方式 , 更难以被检测")),
        buildStepOneCard(),
        buildConsoleCard(),
        buildCompatibilityCard(),
        subtitle(guide),
        buildCommandCard(),
        buildPortCard(),
        buildSimulateCard(),
    };
}

QWidget* ChangeModelPage::buildStepOneCard()
{
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    QLabel* heading = textLabel(QStringLiteral("第一步: 对游戏账号数据进行加密"));
    heading->setWordWrap(false);
    titleRow->addWidget(heading);
    QLabel* usage = textLabel(QStringLiteral("使用说明"), true);
    usage->setObjectName(QStringLiteral("accountUsage"));
    usage->setWordWrap(false);
    usage->setToolTip(plainToolTip(
        QStringLiteral("所有需要使用改模型功能的账号，都需要进行账号数据加密\n"
                       "1 -> 请点击右侧的【开始加密】按钮，对账号密码进行加密，可以操作多次对多个账号进行加密,每个登录用户的加密秘钥都是完全不同的 \n"
                       "2 -> 如果你开启了【修改模型】功能，但是没有将你的密码加密，你会登录不成功，即使你输入了正确的账户密码 \n"
                       "3 -> Zorvu不会将加密之后的密码进行网络传输，也不会在服务器保存你的密码，如果你不信任Zorvu，就不要使用修改模型功能。")));
    titleRow->addWidget(usage);
    titleRow->addStretch(1);

    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    auto* closeAll = new QPushButton(QStringLiteral("彻底关闭"));
    closeAll->setObjectName(QStringLiteral("closeCompletelyButton"));
    connect(closeAll, &QPushButton::clicked, m_controller, &ModelModifierController::closeCompletely);
    auto* openFolder = new QPushButton(QStringLiteral("打开加密文件夹"));
    openFolder->setObjectName(QStringLiteral("openAccountFolderButton"));
    connect(openFolder, &QPushButton::clicked, this, [this] {
        // On the next pass of the event loop, as the click's own handling ends first.
        QTimer::singleShot(0, this, &ChangeModelPage::openAccountFolder);
    });
    auto* encrypt = new QPushButton(QStringLiteral("开始加密"));
    encrypt->setObjectName(QStringLiteral("encryptButton"));
    connect(encrypt, &QPushButton::clicked, this, &ChangeModelPage::openAccountDialog);
    buttonRow->addWidget(closeAll);
    buttonRow->addWidget(openFolder);
    buttonRow->addWidget(encrypt);
    return rowCard(title, buttons);
}

QWidget* ChangeModelPage::buildConsoleCard()
{
    const S& s = S::current();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* title = textLabel(QStringLiteral("第二步: 启动修改模型器"));
    title->setWordWrap(false);
    row->addWidget(title);
    QPushButton* usage = linkButton(QStringLiteral("使用说明"), "change_model_book_1");
    usage->setObjectName(QStringLiteral("usageGuideLink"));
    row->addWidget(usage);
    row->addStretch(1);
    m_ring = new ProgressRing;
    m_ring->setObjectName(QStringLiteral("startingRing"));
    m_ring->setIndeterminate(true);
    m_ring->setFixedSize(24, 24);
    row->addWidget(m_ring);
    m_runSwitch = new ToggleSwitch(s.Started(), s.NotStarted());
    m_runSwitch->setObjectName(QStringLiteral("runSwitch"));
    connect(m_runSwitch, &ToggleSwitch::clicked, m_controller, &ModelModifierController::switchToggled);
    row->addWidget(m_runSwitch);

    m_console = new CardHighlight(header, m_controller->console().text(), QStringLiteral("控制台"), true, kConsoleHeight);
    m_console->setObjectName(QStringLiteral("modelModifierConsole"));
    return m_console;
}

QWidget* ChangeModelPage::buildCompatibilityCard()
{
    QLabel* label = textLabel(QStringLiteral("兼容模式 - 有些服务器防护比较高开启这个"), true);
    label->setToolTip(plainToolTip(QStringLiteral("如果改模型使用正常，就不要开启这个选项\n"
                                                  "当登录提示【访问被拒绝】，可以尝试开启这个选项")));
    m_compatibilitySwitch = openCloseSwitch(QStringLiteral("compatibilitySwitch"));
    connect(m_compatibilitySwitch, &ToggleSwitch::clicked, m_controller, &ModelModifierController::compatibilityToggled);
    return rowCard(label, m_compatibilitySwitch);
}

QWidget* ChangeModelPage::buildCommandCard()
{
    return commandCard(QStringLiteral("开启改模型和1.14客户端一样，可以看懂敌对阵营说话\n") + kCommandLines);
}

QWidget* ChangeModelPage::buildPortCard()
{
    m_portField = new QLineEdit(QString::number(m_controller->port()));
    m_portField->setObjectName(QStringLiteral("portField"));
    m_portField->setAlignment(Qt::AlignCenter);
    m_portField->setFixedWidth(78);
    m_portField->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_portField, &QLineEdit::textEdited, m_controller, &ModelModifierController::portEdited);
    return rowCard(textLabel(QStringLiteral("自定义修改模型器监听端口")), m_portField);
}

QWidget* ChangeModelPage::buildSimulateCard()
{
    auto* text = new QWidget;
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(textLabel(QStringLiteral("模拟英文端")));
    column->addWidget(textLabel(
        QStringLiteral("将自己的中文客户端模拟成英文端，修改之后需要重启改模型，可以突破有些服务器限制中文端的情况"), true));
    m_simulateSwitch = openCloseSwitch(QStringLiteral("simulateSwitch"));
    connect(m_simulateSwitch, &ToggleSwitch::clicked, m_controller, &ModelModifierController::simulateToggled);
    return rowCard(text, m_simulateSwitch);
}

void ChangeModelPage::refresh()
{
    const bool starting = m_controller->isStarting();
    m_runSwitch->setVisible(!starting);
    m_ring->setVisible(starting);
    m_runSwitch->setChecked(m_controller->isRunning());
    m_compatibilitySwitch->setChecked(m_controller->isCompatibilityMode());
    m_simulateSwitch->setChecked(m_controller->isSimulateEnglish());
}

void ChangeModelPage::openAccountDialog()
{
    const std::optional<TokenMapModel>& user = tokenUserNotifier().user();
    if (!user) {
        showErrorInfoBar(this, QStringLiteral("请先登录Zorvu账号，再进行账号数据加密"));
        return;
    }
    if (m_dialog)
        return;
    m_uuid = user->uuid;

    auto* dialog = new ContentDialog(this);
    m_dialog = dialog;
    dialog->setTitle(QStringLiteral("加密游戏账号密码信息"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* account = new QLineEdit(m_account);
    account->setObjectName(QStringLiteral("accountField"));
    account->setAlignment(Qt::AlignCenter);
    account->setPlaceholderText(QStringLiteral("输入账号"));
    connect(account, &QLineEdit::textChanged, this, [this](const QString& text) { m_account = text; });
    auto* password = new QLineEdit(m_password);
    password->setObjectName(QStringLiteral("passwordField"));
    password->setAlignment(Qt::AlignCenter);
    password->setPlaceholderText(QStringLiteral("输入密码"));
    password->setEchoMode(QLineEdit::Password);
    connect(password, &QLineEdit::textChanged, this, [this](const QString& text) { m_password = text; });
    layout->addWidget(account);
    layout->addWidget(password);
    layout->addWidget(textLabel(
        QStringLiteral("请注意：Zorvu是以账号为文件名储存加密数据的，如果输入相同的账号信息，那么会覆盖之前的加密数据"), true));
    dialog->setContentWidget(body);
    dialog->setPrimaryButtonText(S::current().Cancel());
    dialog->setSecondaryButtonText(QStringLiteral("加密储存"));
    dialog->setDefaultButton(ContentDialog::Result::Secondary);
    dialog->setClosesOnButton(false);
    dialog->setPanelSize(kDialogWidth, QSize(kDialogWidth, QWIDGETSIZE_MAX));
    connect(dialog, &ContentDialog::buttonClicked, this, [this, dialog](ContentDialog::Result button) {
        if (button == ContentDialog::Result::Secondary) {
            saveAccountFile();
            return;
        }
        m_account.clear();
        m_password.clear();
        dialog->done(button);
    });
    dialog->openOnce();
}

void ChangeModelPage::saveAccountFile()
{
    if (!m_dialog)
        return;
    if (m_account.isEmpty() || m_password.isEmpty()) {
        showErrorInfoBar(m_dialog, QStringLiteral("账号或者密码不可以为空"));
        return;
    }
    // The name becomes a file name in the account folder.
    if (!isAccountFileName(m_account)) {
        showErrorInfoBar(m_dialog, QStringLiteral("账号不能包含 / \\ : * ? \" < > | 等字符"));
        return;
    }
    QString error;
    if (!writeAccountFile(getAccountTempDir(), m_account, m_password, m_uuid, &error)) {
        ddErr(QStringLiteral("加密文件写入失败"), error);
        showErrorInfoBar(m_dialog, QStringLiteral("加密文件写入失败: ") + error);
        return;
    }
    m_account.clear();
    m_password.clear();
    // The proxy reads the account files when it starts.
    m_controller->runProxy();
    m_dialog->done(ContentDialog::Result::Secondary);
}

void ChangeModelPage::openAccountFolder()
{
    const QString folder = getAccountTempDir();
    if (folder.isEmpty()) {
        ddErr(QStringLiteral("加密文件夹创建失败"), getTemDir());
        showErrorInfoBar(this, QStringLiteral("加密文件夹创建失败"));
        return;
    }
    tryOpenDir(folder);
}

ChangeModel114Page::ChangeModel114Page(QWidget* parent) : ScrollablePage(parent)
{
    setObjectName(QStringLiteral("changeModel114Page"));
    build();
}

QList<QWidget*> ChangeModel114Page::buildScrollable()
{
    QPushButton* reference = linkButton(QStringLiteral("点击查看命令详解"), "change_model_book_2");
    reference->setObjectName(QStringLiteral("commandReferenceLink"));
    auto* linkRow = new QWidget;
    auto* row = new QHBoxLayout(linkRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(reference);
    row->addStretch(1);
    return {
        description(QStringLiteral("Zorvu修改模型方法不同于市面上其他的方式 , 99.99%不会被检测到")),
        new Card(linkRow),
        commandCard(kCommandLines),
    };
}

QWidget* createChangeModelPage(int clientVersionType, QWidget* parent)
{
    switch (clientVersionType) {
    case ClientType::V112:
    case ClientType::Turtle: return new ChangeModel112Page(parent);
    case ClientType::V114: return new ChangeModel114Page(parent);
    case ClientType::V243: return new ChangeModel243Page(parent);
    case ClientType::V253: return new ChangeModel253Page(parent);
    case ClientType::V335: return new ChangeModel335Page(parent);
    case ClientType::V343: return new ChangeModel343Page(parent);
    default: return nullptr;
    }
}

} // namespace zorvu
