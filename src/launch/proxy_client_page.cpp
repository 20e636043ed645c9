/*
 * Settings page for one client family run through the Velmo proxy, covering the client path,
 * account data folder, proxy console with its start switch, and option switches. Texts::of picks
 * one static set of per-family texts and flags. load() reads the settings into members, and set()
 * writes all of them back after any change. refresh() mirrors the members into the widgets. The
 * rows from the general-features heading down are built only after the first paint, so load and
 * refresh check those widgets for null. A timer polls whether the proxy's port is listening, and
 * the console, debug and port controls start or stop the proxy by port.
 */
#include "launch/proxy_client_page.h"

#include "core/console/proxy_console.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/built_in.h"
#include "core/net/service_config.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"
#include "core/when_finished.h"
#include "launch/client_page_cards.h"
#include "launch/launch_common.h"
#include "launch/page_widgets.h"
#include "launch/set_realmlist_page.h"
#include "launch/velmo_proxy.h"
#include "platform/ports.h"
#include "ui/card.h"
#include "ui/card_highlight.h"
#include "ui/file_pickers.h"
#include "ui/first_paint.h"
#include "ui/icons.h"
#include "ui/info_bar.h"
#include "ui/plain_text.h"
#include "ui/app_theme.h"
#include "ui/toggle_switch.h"
#include "ui/web_link.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace zorvu {

namespace {

// Poll interval shared by all pages. Each page reads it once in its constructor, so
// setPortPollInterval affects only pages built later.
std::atomic<qint64> g_pollIntervalMs{3000};
// Wait before the console is first scrolled to its last line.
constexpr auto kFirstScrollDelay = std::chrono::milliseconds(250);
// Accepted range of the port field; portEdited refuses anything outside 1 to 20000.
constexpr int kMinPort = 1;
constexpr int kMaxPort = 20000;
constexpr int kDescriptionPixelSize = 16;

const QString kExecutableName = QStringLiteral("WowClassic.exe");

QString modelModifierBookAddress()
{
    // Uses the service's configured address when it is a string, otherwise the built-in home page.
    const QJsonValue book = serverConfig().value(QStringLiteral("change_model_book_2"));
    return book.isString() ? book.toString() : builtIn::homePageAddress();
}

// The 3.4.3 page's note comes from the service, which may change it at any load.
QString serviceDescription()
{
    const QJsonValue text = serverConfig().value(QStringLiteral("start_343_explain_1"));
    return text.isString() ? text.toString() : QStringLiteral("获取提示消息失败，如果影响游戏可以重启Zorvu");
}

// A title linking the page at `path` of the product's web site.
QWidget* titleWithDocumentation(const QString& title, const QString& path)
{
    return pagekit::titleWithLink(title, documentationAddress(path));
}

// A path and a settings button side by side, the right end of the path cards.
QWidget* valueWithButton(QLabel* value, QPushButton* button)
{
    return pagekit::trailingRow({value, button});
}

ToggleSwitch* optionSwitch(const QString& objectName)
{
    ToggleSwitch* toggle = pagekit::enhancementSwitch();
    toggle->setObjectName(objectName);
    return toggle;
}

} // namespace

// Everything the three families' pages show differently.
struct ProxyClientPage::Texts {
    // None builds no description, Fixed shows a fixed note, and FromService shows the service's
    // text and follows its updates.
    enum class Description { None, Fixed, FromService };

    QString objectName;
    // Called once in the constructor to give SetRealmlistPage its realm list family.
    RealmListFamily (*realmFamily)();
    StoreKeys clientPathKey;
    StoreKeys accountKey;
    QString executableHint;
    QString executableRefusal;
    QString accountDataDirHint; // empty: the row has its title only
    QString banner;
    QString portHint;
    Description description;
    bool itemDataBeforeMacro;
    bool preCastRow;
    // Without a pre-cast row the page stores the option as 0.
    bool holdsPreCastOff;

    static const Texts& of(VelmoFamily family);
};

const ProxyClientPage::Texts& ProxyClientPage::Texts::of(VelmoFamily family)
{
    const QString dataDirHint = QStringLiteral("玩家按键/宏等设置保存路径，也是之前velmo-proxy下AccountData所在的路径");
    // Initialised by position, so the values must follow the member order of Texts. Each static is
    // built once, on the first call for any family.
    static const Texts v114{
        QStringLiteral("start114Page"),
        &RealmListFamily::level60,
        StoreKeys::clientPath_114,
        StoreKeys::accountName,
        QStringLiteral("请选择: 游戏目录\\_classic_era_\\WoWClassic.exe (当前支持1.14.2.42597客户端)"),
        QStringLiteral("路径设置错误，请选择: 游戏目录\\_classic_era_\\WoWClassic.exe"),
        dataDirHint,
        QStringLiteral("banner_2"),
        QStringLiteral("VelmoProxy默认使用 9000 , 9001 , 9002 , 9003 四个端口，如果端口被占用。可以尝试修改端口"),
        Description::None,
        false,
        true,
        false,
    };
    static const Texts v253{
        QStringLiteral("start253Page"),
        &RealmListFamily::level70,
        StoreKeys::clientPath_253,
        StoreKeys::accountName70,
        QStringLiteral("请选择: 游戏目录\\_classic_\\WoWClassic.exe (当前支持2.5.3.42328客户端)"),
        QStringLiteral("路径设置错误，请选择: 游戏目录\\_classic_\\WoWClassic.exe"),
        dataDirHint,
        QStringLiteral("banner_4"),
        QStringLiteral("VelmoProxy默认使用 8000 , 8001 , 8002 , 8003 四个端口，如果端口被占用。可以尝试修改端口"),
        Description::Fixed,
        true,
        false,
        true,
    };
    static const Texts v343{
        QStringLiteral("start343Page"),
        &RealmListFamily::level80,
        StoreKeys::clientPath_343,
        StoreKeys::accountName80,
        QStringLiteral("请选择: 游戏目录\\_classic_\\WoWClassic.exe  (当前支持3.4.3.52237 和 3.4.3.54261客户端)"),
        QStringLiteral("路径设置错误，请选择: 游戏目录\\_classic_\\WoWClassic.exe"),
        QString(),
        QStringLiteral("banner_6"),
        QStringLiteral("VelmoProxy默认使用 7000 , 7001 , 7002 , 7003 四个端口，如果端口被占用。可以尝试修改端口"),
        Description::FromService,
        true,
        true,
        false,
    };
    switch (family) {
    case VelmoFamily::V114: return v114;
    case VelmoFamily::V253: return v253;
    case VelmoFamily::V343: return v343;
    }
    // Reached only for a value outside the three enumerators, which falls back to the 1.14 texts.
    return v114;
}

ProxyClientPage::ProxyClientPage(VelmoFamily family, QWidget* parent)
    : Page(parent), m_family(family), m_texts(Texts::of(family))
{
    setObjectName(m_texts.objectName);
    // Starts from the family's default port, so a valid port exists before load() replaces it with
    // the stored one.
    m_port = int(Store::defaultInt(velmoFamilyTraits(family).portKey));

    QVBoxLayout* layout = pagekit::scrollingColumn(this);

    // A family without a description gets null here and adds no row.
    if (QWidget* description = buildDescription())
        layout->addWidget(description);
    // The proxy reads realm.txt when a client logs in: keep it on the current address.
    m_realm = new SetRealmlistPage(m_texts.realmFamily(), [] { Velmo::writeRealmTxt(); });
    layout->addWidget(m_realm);
    layout->addWidget(buildClientPathCard());
    layout->addWidget(buildAccountDataDirCard());
    layout->addWidget(pagekit::bannerSlot(m_texts.banner));
    layout->addWidget(buildConsoleCard());
    layout->addWidget(buildOptionRows());
    // The rows from "general features" down lie under the window's first picture: they are
    // built right after it, into a box kept hidden (and so out of the column's spacing) until then.
    m_lowerRows = new QWidget;
    m_lowerRows->setObjectName(QStringLiteral("lowerRows"));
    auto* lower = new QVBoxLayout(m_lowerRows);
    lower->setContentsMargins(0, 0, 0, 0);
    // Same spacing as the column, so the later rows are spaced like those above them.
    lower->setSpacing(layout->spacing());
    m_lowerRows->hide();
    layout->addWidget(m_lowerRows);
    layout->addStretch(1);

    // New proxy output, or a clear: show it and keep the newest line in view.
    ProxyConsole* console = &velmoFamilyConsole(family);
    // The console is the family's shared object, so this page is the context: the connection ends
    // with the page while the console lives on.
    connect(console, &ProxyConsole::changed, this, [this, console] {
        m_console->setText(console->text());
        m_console->scrollContentToDown();
    });
    // One extra scroll to the last line, 250 ms after construction, for the text the console held
    // when the page was built.
    QTimer::singleShot(kFirstScrollDelay, this, [this] { m_console->scrollContentToDown(); });

    // Runs while the lower switches, port field and account card are still null; buildLowerRows
    // fills them from the loaded members later.
    load();
    afterFirstPaint(this, [this] { buildLowerRows(); });

    m_timer.setInterval(std::chrono::milliseconds(g_pollIntervalMs.load()));
    connect(&m_timer, &QTimer::timeout, this, &ProxyClientPage::velmoProxyTimerFunc);
    m_timer.start();
}

void ProxyClientPage::buildLowerRows()
{
    const S& s = S::current();
    // The layout the constructor installed on m_lowerRows.
    auto* lower = static_cast<QVBoxLayout*>(m_lowerRows->layout());

    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->addWidget(pagekit::label(s.generalFeatures()));
    auto* info = new QLabel;
    info->setObjectName(QStringLiteral("generalFeaturesInfo"));
    info->setPixmap(icons::pixmap(QString::fromLatin1(icons::Info), 16, palette().color(QPalette::WindowText),
                                  devicePixelRatioF()));
    info->setToolTip(plainToolTip(QStringLiteral("部分功能修改之后，需要在【控制台】右侧重启【Velmo代理】")));
    headingRow->addWidget(info);
    headingRow->addStretch(1);
    lower->addWidget(subtitle(heading));

    m_accountCard = new DefaultAccountCard;
    // Each edit changes only the member and display; the store is written when editing finishes.
    connect(m_accountCard, &DefaultAccountCard::edited, this, [this](const QString& account) {
        m_account = account;
        refresh();
    });
    connect(m_accountCard, &DefaultAccountCard::editFinished, this, [this] {
        // Takes the card's final text, then stores every setting.
        m_account = m_accountCard->account();
        set();
        refresh();
    });
    lower->addWidget(m_accountCard);

    m_acceleratorSwitch = optionSwitch(QStringLiteral("acceleratorSwitch"));
    connect(m_acceleratorSwitch, &ToggleSwitch::clicked, this, [this](bool on) { optionSwitched(&m_accelerator, on); });
    lower->addWidget(pagekit::settingCard(
        QStringLiteral("lightning"), s.networkAcceleratorMode(),
        {{QStringLiteral("如果游玩外服（例如N服）的时候，如果加速器没效果，开启此项")}}, m_acceleratorSwitch));

    m_portField = new QLineEdit;
    m_portField->setObjectName(QStringLiteral("portField"));
    m_portField->setAlignment(Qt::AlignCenter);
    m_portField->setFixedWidth(78);
    connect(m_portField, &QLineEdit::textEdited, this, &ProxyClientPage::portEdited);
    lower->addWidget(pagekit::settingCard(
        QStringLiteral("globe"), s.customVelmoProxyPort(),
        {{m_texts.portHint},
         {QStringLiteral("假设修改为 9100 ，那么VelmoProxy会尝试绑定 9100 , 9101 , 9102 , 9103 四个端口")}},
        m_portField));

    m_debugSwitch = optionSwitch(QStringLiteral("debugSwitch"));
    connect(m_debugSwitch, &ToggleSwitch::clicked, this, &ProxyClientPage::debugSwitched);
    QLabel* debugTitle = pagekit::label(s.debugMode());
    debugTitle->setToolTip(plainToolTip(QStringLiteral("开启后有可能会导致内存使用增多，只有异常的时候再开启排查问题")));
    lower->addWidget(pagekit::settingCard(QStringLiteral("code"), debugTitle, {}, m_debugSwitch));

    // load() ran before these widgets existed, so they get the loaded account and port now.
    m_accountCard->setAccount(m_account);
    m_portField->setText(QString::number(m_port));
    // This is the first refresh with m_debugSwitch set, so the option switches take their stored
    // states here.
    refresh();
    m_lowerRows->show();
}

QWidget* ProxyClientPage::buildDescription()
{
    if (m_texts.description == Texts::Description::None)
        return nullptr;
    const bool fromService = m_texts.description == Texts::Description::FromService;
    m_description = pagekit::label(fromService ? serviceDescription()
                                               : QStringLiteral("注意：目前此版本仍在测试阶段，可以通过问答社区，反馈遇到的问题"));
    m_description->setObjectName(QStringLiteral("pageDescription"));
    QFont font = m_description->font();
    font.setPixelSize(kDescriptionPixelSize);
    m_description->setFont(font);
    // Only the service text gets the teal colour and a live link to configuration loads; the label
    // is that connection's context, so updates stop when the label goes.
    if (fromService) {
        QPalette p = m_description->palette();
        p.setColor(QPalette::WindowText, AppTheme::toolkitAccent(QStringLiteral("Teal")).lighter);
        m_description->setPalette(p);
        // A configuration that arrives after the page opened shows at once.
        connect(&serverLoadConfigNotifier(), &Counter::notified, m_description,
                [label = m_description] { label->setText(serviceDescription()); });
    }
    return description(m_description);
}

QWidget* ProxyClientPage::buildClientPathCard()
{
    m_pathLabel = pagekit::pathLabel();
    m_pathLabel->setObjectName(QStringLiteral("clientPathLabel"));
    QPushButton* button = pagekit::iconButton(QStringLiteral("folder_open"), S::current().settings());
    button->setObjectName(QStringLiteral("clientPathButton"));
    connect(button, &QPushButton::clicked, this, &ProxyClientPage::pickExecutable);
    // The third field set to true makes the hint one elided line instead of wrapping.
    return pagekit::settingCard(QStringLiteral("folder"), S::current().ClientPath(), {{m_texts.executableHint, false, true}},
                                valueWithButton(m_pathLabel, button));
}

QWidget* ProxyClientPage::buildAccountDataDirCard()
{
    m_dirLabel = pagekit::pathLabel();
    m_dirLabel->setObjectName(QStringLiteral("accountDataDirLabel"));
    QPushButton* button = pagekit::iconButton(QStringLiteral("folder_open"), S::current().settings());
    button->setObjectName(QStringLiteral("accountDataDirButton"));
    connect(button, &QPushButton::clicked, this, &ProxyClientPage::pickAccountDataDir);
    QList<pagekit::Line> hint;
    // The 3.4.3 texts have an empty hint, so that card shows its title alone.
    if (!m_texts.accountDataDirHint.isEmpty())
        hint.append({m_texts.accountDataDirHint});
    return pagekit::settingCard(
        QStringLiteral("people"),
        titleWithDocumentation(S::current().playerAccountDataDir(), QStringLiteral("/doc/常见问题/自定义玩家数据路径.html")),
        hint, valueWithButton(m_dirLabel, button));
}

QWidget* ProxyClientPage::buildConsoleCard()
{
    const S& s = S::current();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pagekit::label(s.VELMO_PROXY_CONSOLE()));
    row->addStretch(1);
    m_consoleSwitch = new ToggleSwitch(s.Started(), s.NotStarted());
    m_consoleSwitch->setObjectName(QStringLiteral("consoleSwitch"));
    connect(m_consoleSwitch, &ToggleSwitch::clicked, this, &ProxyClientPage::consoleSwitched);
    row->addWidget(m_consoleSwitch);

    // The card starts with the family console's current text; later changes arrive through the
    // connection made in the constructor.
    m_console = new CardHighlight(header, velmoFamilyConsole(m_family).text(), s.VELMO_PROXY_CONSOLE_DES(), true, 198);
    m_console->setObjectName(QStringLiteral("velmoProxyConsole"));
    return m_console;
}

QWidget* ProxyClientPage::buildOptionRows()
{
    const S& s = S::current();
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // These three rows show an AutoOpen label instead of a switch. Each call makes a new label,
    // since a widget sits in only one card.
    auto autoOpen = [&s] { return pagekit::label(s.AutoOpen()); };
    layout->addWidget(pagekit::settingCard(QStringLiteral("people"),
                                           pagekit::titleWithLink(s.AllowOpenTovi(), modelModifierBookAddress()), {}, autoOpen()));
    Card* macro = pagekit::settingCard(
        QStringLiteral("keyboard"), titleWithDocumentation(s.SuperMacro2(), QStringLiteral("/doc/Zorvu超级宏.html")), {},
        autoOpen());
    macro->setObjectName(QStringLiteral("superMacroRow"));
    Card* itemData = pagekit::settingCard(
        QStringLiteral("tag"), titleWithDocumentation(s.SyncItemData(), QStringLiteral("/doc/数据同步.html")), {},
        autoOpen());
    itemData->setObjectName(QStringLiteral("itemDataRow"));
    // The 2.5.3 and 3.4.3 texts put the item data row before the macro row.
    if (m_texts.itemDataBeforeMacro) {
        layout->addWidget(itemData);
        layout->addWidget(macro);
    } else {
        layout->addWidget(macro);
        layout->addWidget(itemData);
    }

    // Only the 1.14 and 3.4.3 texts have this row; for 2.5.3, m_preCastSwitch stays null.
    if (m_texts.preCastRow) {
        m_preCastSwitch = optionSwitch(QStringLiteral("preCastSwitch"));
        connect(m_preCastSwitch, &ToggleSwitch::clicked, this, [this](bool on) { optionSwitched(&m_special3, on); });
        QWidget* preCast = titleWithDocumentation(s.SpecialSetting3(), QStringLiteral("/doc/提前施法.html"));
        preCast->setToolTip(plainToolTip(QStringLiteral("类似正式服的，GCD前400毫秒点击要使用的技能\n"
                                                        "当GCD转好之后自动施放，每个瞬发法术可以比不启用快100毫秒左右")));
        layout->addWidget(pagekit::settingCard(QStringLiteral("lightning"), preCast, {}, m_preCastSwitch));
    }

    m_cloudSwitch = optionSwitch(QStringLiteral("cloudSyncSwitch"));
    connect(m_cloudSwitch, &ToggleSwitch::clicked, this, [this](bool on) { optionSwitched(&m_cloudSync, on); });
    QWidget* cloud = titleWithDocumentation(s.cloudSaveAccountData(), QStringLiteral("/doc/云同步.html"));
    cloud->setToolTip(plainToolTip(
        QStringLiteral("类似正式服的功能，开启这个配置之后，会将你本地的宏/按键/系统设置/已完成任务记录信息传递到服务器保存，你本地也会正常保存，不影响本地 \n")
        + QStringLiteral("如果是第一次使用的话，建议在你的常用游戏电脑开启这个功能，因为Velmo会在初始化的时候，使用你当前电脑的玩家配置信息\n")
        + QStringLiteral("开启之后就可以在不同的电脑同步配置了，如果遇到问题可以通过微信/KOOK社区联系我反馈")));
    layout->addWidget(pagekit::settingCard(QStringLiteral("cloud"), cloud, {}, m_cloudSwitch));
    return box;
}

QString ProxyClientPage::account() const
{
    return m_account;
}

// The proxy folder in native separators; fillDefaultAccountDataDir creates it before offering it.
QString ProxyClientPage::defaultAccountDataDir()
{
    return QDir::toNativeSeparators(velmoProxyDir());
}

void ProxyClientPage::setPortPollInterval(std::chrono::milliseconds interval)
{
    // Stored atomically; pages already built keep the interval they read.
    g_pollIntervalMs.store(interval.count());
}

void ProxyClientPage::load()
{
    const Store store = Store::getInstance();
    const VelmoFamilyTraits traits = velmoFamilyTraits(m_family);
    m_clientPath = store.string(m_texts.clientPathKey);
    // m_accountCard is null until buildLowerRows has run.
    m_account = store.string(m_texts.accountKey);
    if (m_accountCard)
        m_accountCard->setAccount(m_account);
    m_accountDataDir = store.string(traits.accountDataDirKey);
    // Shown, not stored: the next store takes it along.
    fillDefaultAccountDataDir();
    // These option keys are the same for every family; only the client path, account, data folder
    // and port keys differ per family.
    m_accelerator = store.integer(StoreKeys::velmoProxyRename_114);
    m_port = int(store.integer(traits.portKey));
    if (m_portField)
        m_portField->setText(QString::number(m_port));
    m_special3 = store.integer(StoreKeys::velmoSpecialSetting3);
    m_special4 = store.integer(StoreKeys::velmoSpecialSetting4);
    m_special5 = store.integer(StoreKeys::velmoSpecialSetting5);
    m_cloudSync = store.integer(StoreKeys::cloudSaveAccountData_114);
    m_debug = store.integer(StoreKeys::velmoPrintDebugLog);
    // Applied after the read, so it overrides whatever was stored; set() then writes this 0.
    if (m_texts.holdsPreCastOff)
        m_special3 = 0;
    refresh();
    // The proxy's state shows once the window stands: the check runs on a worker thread.
    afterFirstPaint(this, [this] { velmoProxyTimerFunc(); });
}

void ProxyClientPage::set()
{
    // Every call writes all fields, so any single change stores the page's whole state.
    Store store = Store::getInstance();
    const VelmoFamilyTraits traits = velmoFamilyTraits(m_family);
    store.setString(m_texts.clientPathKey, m_clientPath);
    store.setString(m_texts.accountKey, m_account);
    store.setString(traits.accountDataDirKey, m_accountDataDir);
    store.setInt(StoreKeys::velmoProxyRename_114, m_accelerator);
    store.setInt(traits.portKey, m_port);
    store.setInt(StoreKeys::velmoSpecialSetting3, m_special3);
    store.setInt(StoreKeys::velmoSpecialSetting4, m_special4);
    store.setInt(StoreKeys::velmoSpecialSetting5, m_special5);
    store.setInt(StoreKeys::cloudSaveAccountData_114, m_cloudSync);
    store.setInt(StoreKeys::velmoPrintDebugLog, m_debug);
    // Runs after the writes, so a folder filled in here reaches the store only at the next set().
    fillDefaultAccountDataDir();
}

void ProxyClientPage::fillDefaultAccountDataDir()
{
    // Acts only when no folder is set but a client path is; otherwise the current folder or
    // placeholder stays.
    if (!m_accountDataDir.isEmpty() || m_clientPath.isEmpty())
        return;
    const QString folder = defaultAccountDataDir();
    // A folder the proxy cannot use is not offered: the row keeps asking for one.
    if (!QDir().mkpath(folder)) {
        showErrorInfoBar(this, QStringLiteral("玩家账号数据文件夹创建失败: ") + folder);
        return;
    }
    m_accountDataDir = folder;
    refresh();
}

void ProxyClientPage::refresh()
{
    // Placeholders stand in for an empty path or folder.
    m_pathLabel->setText(m_clientPath.isEmpty() ? QStringLiteral("- 路径未设置 -") : m_clientPath);
    m_dirLabel->setText(m_accountDataDir.isEmpty() ? QStringLiteral("- 读取异常 -") : m_accountDataDir);
    // The console switch always follows m_running, so a refresh also reverts a click whose action
    // was refused.
    m_consoleSwitch->setChecked(m_running);
    if (!m_debugSwitch)
        return; // the option rows come after the first picture
    if (m_preCastSwitch)
        m_preCastSwitch->setChecked(m_special3 == 1);
    // An option shows as on only at exactly 1; any other stored value shows as off.
    m_cloudSwitch->setChecked(m_cloudSync == 1);
    m_acceleratorSwitch->setChecked(m_accelerator == 1);
    m_debugSwitch->setChecked(m_debug == 1);
}

void ProxyClientPage::restartProxy()
{
    // Not awaited: the switch follows at the next port check.
    Velmo::runProxy(m_family, true);
}

void ProxyClientPage::velmoProxyTimerFunc()
{
    // m_skip counts ticks to ignore. consoleSwitched sets it to 1, so the first tick after a
    // switch is dropped and the second checks the port.
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    // On Windows a check runs netstat and may be slow: never let checks pile up.
    if (m_checking)
        return;
    m_checking = true;
    // m_port is read at each check, so after a port edit the next check asks about the new port.
    // The callback clears m_checking before updating the switch.
    whenFinished(CheckProcessByPort(m_port), this, [this](bool listening) {
        m_checking = false;
        m_running = listening;
        refresh();
        // Emitted after every completed check, listening or not.
        emit portChecked(listening);
    });
}

void ProxyClientPage::consoleSwitched(bool on)
{
    // Copied so that both callbacks act on the port in use at the click, even if the field changes
    // meanwhile.
    const int port = m_port;
    // A program that is not ours on the port is neither reused nor stopped.
    whenFinished(checkPortOwner(port), this, [this, on, port](PortOwner owner) {
        if (owner == PortOwner::Foreign) {
            errAlert().add(portHeldNotice(port));
            refresh();
            return;
        }
        // The console is cleared before any start or stop it performs, but not when the port is
        // held by another program.
        velmoFamilyConsole(m_family).clear();
        // The proxy needs a moment to bind or to let go: a check right now would undo the switch.
        m_skip = 1;
        // The switch shows the requested state at once; later checks correct it.
        m_running = on;
        refresh();
        if (on) {
            Velmo::runProxy(m_family);
            return;
        }
        // To stop, the process on the port is killed; an empty notice means the kill went through
        // and nothing more happens.
        whenFinished(killProcessByPort(port), this, [this, port](PortKillResult killed) {
            const QString notice = portKillNotice(port, killed);
            if (notice.isEmpty())
                return;
            errAlert().add(notice);
            // Still running: the next check shows it so.
            m_running = true;
            refresh();
        });
    });
}

// value is the address of one option member, such as &m_cloudSync. It becomes 1 or 0, and then the
// whole page state is stored.
void ProxyClientPage::optionSwitched(qint64* value, bool on)
{
    *value = on ? 1 : 0;
    // The runner reads the options from the settings: store before the restart.
    set();
    restartProxy();
    refresh();
}

void ProxyClientPage::debugSwitched(bool on)
{
    // While running, the process on the port is killed; the switch shows stopped only once the
    // kill succeeds, and a failed kill shows just its notice.
    if (m_running) {
        const int port = m_port;
        whenFinished(killProcessByPort(port), this, [this, port](PortKillResult killed) {
            const QString notice = portKillNotice(port, killed);
            if (!notice.isEmpty()) {
                errAlert().add(notice);
                return;
            }
            m_running = false;
            refresh();
        });
    }
    // Stored at once, before the kill's result is known.
    m_debug = on ? 1 : 0;
    set();
    refresh();
}

void ProxyClientPage::portEdited(const QString& text)
{
    if (m_running) {
        const int oldPort = m_port;
        // The kill on the old port is not awaited; a failure only adds a notice.
        whenFinished(killProcessByPort(oldPort), this, [oldPort](PortKillResult killed) {
            const QString notice = portKillNotice(oldPort, killed);
            if (!notice.isEmpty())
                errAlert().add(notice);
        });
        // The flag was about the old port; the next check tells about the new one.
        m_running = false;
    }
    bool ok = false;
    const int port = text.toInt(&ok);
    // For example, "9100" is taken, while "abc", "0" or "30000" show the error and keep the
    // previous port.
    if (!ok || port < kMinPort || port > kMaxPort)
        showErrorInfoBar(this, QStringLiteral("请输入数字,长度在1-20000之间"));
    else
        m_port = port;
    // The field is rewritten with the port in effect, so an invalid entry is replaced; typing
    // "30000" over 9000 puts back 9000.
    m_portField->setText(QString::number(m_port));
    // Rewriting the text moves the cursor, so it goes back to the end.
    m_portField->setCursorPosition(m_portField->text().size());
    refresh();
    set();
}

void ProxyClientPage::pickExecutable()
{
    // The picker may answer after the page is gone; the guarded pointer then reads null and the
    // callback returns.
    QPointer<ProxyClientPage> self(this);
    filePickers().openFile(this, {QStringLiteral("客户端"), {QStringLiteral("exe")}}, [self](const QString& path) {
        if (!self || path.isEmpty())
            return;
        // Only the file name is compared, ignoring case. "wowclassic.EXE" passes, while any other
        // name gets the family's refusal.
        if (QFileInfo(path).fileName().toLower() != kExecutableName.toLower()) {
            showErrorInfoBar(self, self->m_texts.executableRefusal);
            return;
        }
        self->m_clientPath = path;
        self->set();
        self->refresh();
    });
}

void ProxyClientPage::pickAccountDataDir()
{
    QPointer<ProxyClientPage> self(this);
    filePickers().openFolder(this, S::current().playerAccountDataDir(), [self](const QString& folder) {
        // A cancel, which gives an empty string, or the same folder changes nothing and does not
        // restart the proxy.
        if (!self || folder.isEmpty() || folder == self->m_accountDataDir)
            return;
        self->m_accountDataDir = folder;
        self->set();
        // The restart comes after set(), so the proxy starts with the new folder already stored.
        self->restartProxy();
        self->refresh();
    });
}

} // namespace zorvu
