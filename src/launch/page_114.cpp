/*
 * Settings page for the 1.14 client run through the Velmo proxy. It shows the realm list, client
 * path, account-data folder, proxy console and option switches. Values live in members: load()
 * fills them from the store, refresh() pushes them to the widgets, and set() writes them all back.
 * A repeating timer asks whether anything listens on the proxy port and sets m_running from the
 * answer; m_checking prevents overlapping checks, and m_skip drops one tick after the console
 * switch starts or stops the proxy. Option and folder changes restart the proxy, which reads its
 * options from the store, while port and debug changes stop a running proxy.
 */
#include "launch/page_114.h"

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
#include "ui/icons.h"
#include "ui/info_bar.h"
#include "ui/plain_text.h"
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

// Port-check period, 3000 ms by default; it is read once in the constructor, so
// setPortPollInterval affects only pages built afterwards.
std::atomic<qint64> g_pollIntervalMs{3000};
constexpr auto kFirstScrollDelay = std::chrono::milliseconds(250);
// Inclusive bounds checked in portEdited.
constexpr int kMinPort = 1;
constexpr int kMaxPort = 20000;

// Compared case-insensitively in pickExecutable, so "wowclassic.exe" is accepted too.
const QString kExecutableName = QStringLiteral("WowClassic.exe");

QString modelModifierBookAddress()
{
    // A missing or non-string value falls back to the built-in home page address.
    const QJsonValue book = serverConfig().value(QStringLiteral("change_model_book_2"));
    return book.isString() ? book.toString() : builtIn::homePageAddress();
}

// A title linking the page at `path` of the product's web site.
QWidget* titleWithDocumentation(const QString& title, const QString& path)
{
    return pagekit::titleWithLink(title, documentationAddress(path));
}

// A label and a settings button side by side, the right end of the path cards.
QWidget* valueWithButton(QLabel* value, QPushButton* button)
{
    // One unwrapped line, selectable so the path can be copied.
    value->setWordWrap(false);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return pagekit::trailingRow({value, button});
}

ToggleSwitch* optionSwitch(const QString& objectName)
{
    ToggleSwitch* toggle = pagekit::enhancementSwitch();
    toggle->setObjectName(objectName);
    return toggle;
}

} // namespace

Start114Page::Start114Page(QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("start114Page"));
    const S& s = S::current();

    QVBoxLayout* layout = pagekit::scrollingColumn(this);

    // The proxy reads realm.txt when a client logs in: keep it on the current address.
    m_realm = new SetRealmlistPage(RealmListFamily::level60(), [] { Velmo::writeRealmTxt(); });
    layout->addWidget(m_realm);
    layout->addWidget(buildClientPathCard());
    layout->addWidget(buildAccountDataDirCard());
    layout->addWidget(pagekit::bannerSlot(QStringLiteral("banner_2")));
    layout->addWidget(buildConsoleCard());
    layout->addWidget(buildOptionRows());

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
    layout->addWidget(subtitle(heading));

    m_accountCard = new DefaultAccountCard;
    // edited only refreshes; editFinished also stores, so the account is written once per finished
    // edit, not per keystroke.
    connect(m_accountCard, &DefaultAccountCard::edited, this, &Start114Page::refresh);
    connect(m_accountCard, &DefaultAccountCard::editFinished, this, [this] {
        set();
        refresh();
    });
    layout->addWidget(m_accountCard);

    m_acceleratorSwitch = optionSwitch(QStringLiteral("acceleratorSwitch"));
    // Each option switch passes optionSwitched a pointer to the member it controls.
    connect(m_acceleratorSwitch, &ToggleSwitch::clicked, this, [this](bool on) { optionSwitched(&m_accelerator, on); });
    layout->addWidget(pagekit::settingCard(
        QStringLiteral("lightning"), s.networkAcceleratorMode(),
        {{QStringLiteral("如果游玩外服（例如N服）的时候，如果加速器没效果，开启此项")}}, m_acceleratorSwitch));

    m_portField = new QLineEdit;
    m_portField->setObjectName(QStringLiteral("portField"));
    m_portField->setAlignment(Qt::AlignCenter);
    m_portField->setFixedWidth(78);
    // textEdited fires only for user edits, not for setText, so the setText inside portEdited does
    // not re-enter it.
    connect(m_portField, &QLineEdit::textEdited, this, &Start114Page::portEdited);
    layout->addWidget(pagekit::settingCard(
        QStringLiteral("globe"), s.customVelmoProxyPort(),
        {{QStringLiteral("VelmoProxy默认使用 9000 , 9001 , 9002 , 9003 四个端口，如果端口被占用。可以尝试修改端口")},
         {QStringLiteral("假设修改为 9100 ，那么VelmoProxy会尝试绑定 9100 , 9101 , 9102 , 9103 四个端口")}},
        m_portField));

    m_debugSwitch = optionSwitch(QStringLiteral("debugSwitch"));
    connect(m_debugSwitch, &ToggleSwitch::clicked, this, &Start114Page::debugSwitched);
    QLabel* debugTitle = pagekit::label(s.debugMode());
    debugTitle->setToolTip(plainToolTip(QStringLiteral("开启后有可能会导致内存使用增多，只有异常的时候再开启排查问题")));
    layout->addWidget(pagekit::settingCard(QStringLiteral("code"), debugTitle, {}, m_debugSwitch));
    layout->addStretch(1);

    // New proxy output, or a clear: show it and keep the newest line in view.
    connect(&velmoProxyConsole(), &ProxyConsole::changed, this, [this] {
        m_console->setText(velmoProxyConsole().text());
        m_console->scrollContentToDown();
    });
    // A one-time scroll to the end 250 ms after construction, for the console text set before any
    // change signal.
    QTimer::singleShot(kFirstScrollDelay, this, [this] { m_console->scrollContentToDown(); });

    // Runs after every widget exists, because load() calls refresh() and starts the first port
    // check.
    load();

    // The timer's first tick comes one interval later; load() already ran the first check.
    m_timer.setInterval(std::chrono::milliseconds(g_pollIntervalMs.load()));
    connect(&m_timer, &QTimer::timeout, this, &Start114Page::velmoProxyTimerFunc);
    m_timer.start();
}

QWidget* Start114Page::buildClientPathCard()
{
    m_pathLabel = pagekit::label(QString());
    m_pathLabel->setObjectName(QStringLiteral("clientPathLabel"));
    QPushButton* button = pagekit::iconButton(QStringLiteral("folder_open"), S::current().settings());
    button->setObjectName(QStringLiteral("clientPathButton"));
    connect(button, &QPushButton::clicked, this, &Start114Page::pickExecutable);
    return pagekit::settingCard(
        QStringLiteral("folder"), S::current().ClientPath(),
        {{QStringLiteral("请选择: 游戏目录\\_classic_era_\\WoWClassic.exe (当前支持1.14.2.42597客户端)")}},
        valueWithButton(m_pathLabel, button));
}

QWidget* Start114Page::buildAccountDataDirCard()
{
    m_dirLabel = pagekit::label(QString());
    m_dirLabel->setObjectName(QStringLiteral("accountDataDirLabel"));
    QPushButton* button = pagekit::iconButton(QStringLiteral("folder_open"), S::current().settings());
    button->setObjectName(QStringLiteral("accountDataDirButton"));
    connect(button, &QPushButton::clicked, this, &Start114Page::pickAccountDataDir);
    return pagekit::settingCard(
        QStringLiteral("people"),
        titleWithDocumentation(S::current().playerAccountDataDir(), QStringLiteral("/doc/常见问题/自定义玩家数据路径.html")),
        {{QStringLiteral("玩家按键/宏等设置保存路径，也是之前velmo-proxy下AccountData所在的路径")}},
        valueWithButton(m_dirLabel, button));
}

QWidget* Start114Page::buildConsoleCard()
{
    const S& s = S::current();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pagekit::label(s.VELMO_PROXY_CONSOLE()));
    row->addStretch(1);
    m_consoleSwitch = new ToggleSwitch(s.Started(), s.NotStarted());
    m_consoleSwitch->setObjectName(QStringLiteral("consoleSwitch"));
    connect(m_consoleSwitch, &ToggleSwitch::clicked, this, &Start114Page::consoleSwitched);
    row->addWidget(m_consoleSwitch);

    // Seeded with the current proxy text; later text arrives through the changed signal.
    m_console = new CardHighlight(header, velmoProxyConsole().text(), s.VELMO_PROXY_CONSOLE_DES(), true, 198);
    m_console->setObjectName(QStringLiteral("velmoProxyConsole"));
    return m_console;
}

QWidget* Start114Page::buildOptionRows()
{
    const S& s = S::current();
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // A new label per call, since each card needs its own widget.
    auto autoOpen = [&s] { return pagekit::label(s.AutoOpen()); };
    layout->addWidget(pagekit::settingCard(QStringLiteral("people"),
                                           pagekit::titleWithLink(s.AllowOpenTovi(), modelModifierBookAddress()), {}, autoOpen()));
    layout->addWidget(pagekit::settingCard(
        QStringLiteral("keyboard"), titleWithDocumentation(s.SuperMacro2(), QStringLiteral("/doc/Zorvu超级宏.html")), {},
        autoOpen()));
    layout->addWidget(pagekit::settingCard(
        QStringLiteral("tag"), titleWithDocumentation(s.SyncItemData(), QStringLiteral("/doc/数据同步.html")), {},
        autoOpen()));

    m_preCastSwitch = optionSwitch(QStringLiteral("preCastSwitch"));
    // Only option 3 has a switch here; options 4 and 5 are loaded and stored unchanged.
    connect(m_preCastSwitch, &ToggleSwitch::clicked, this, [this](bool on) { optionSwitched(&m_special3, on); });
    QWidget* preCast = titleWithDocumentation(s.SpecialSetting3(), QStringLiteral("/doc/提前施法.html"));
    preCast->setToolTip(plainToolTip(QStringLiteral("类似正式服的，GCD前400毫秒点击要使用的技能\n"
                                                    "当GCD转好之后自动施放，每个瞬发法术可以比不启用快100毫秒左右")));
    layout->addWidget(pagekit::settingCard(QStringLiteral("lightning"), preCast, {}, m_preCastSwitch));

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

QString Start114Page::account() const
{
    return m_accountCard->account();
}

QString Start114Page::defaultAccountDataDir()
{
    return QDir::toNativeSeparators(velmoProxyDir());
}

void Start114Page::setPortPollInterval(std::chrono::milliseconds interval)
{
    g_pollIntervalMs.store(interval.count());
}

void Start114Page::load()
{
    const Store store = Store::getInstance();
    m_clientPath = store.string(StoreKeys::clientPath_114);
    m_accountCard->setAccount(store.string(StoreKeys::accountName));
    m_accountDataDir = store.string(StoreKeys::hermesProxyAccountDataDir_114);
    // Shown, not stored: the next store takes it along.
    fillDefaultAccountDataDir();
    // Integer options: refresh() shows only 1 as on.
    m_accelerator = store.integer(StoreKeys::velmoProxyRename_114);
    // Narrowed to int; the stored value is used without a range check.
    m_port = int(store.integer(StoreKeys::velmoProxyPort));
    m_portField->setText(QString::number(m_port));
    m_special3 = store.integer(StoreKeys::velmoSpecialSetting3);
    m_special4 = store.integer(StoreKeys::velmoSpecialSetting4);
    m_special5 = store.integer(StoreKeys::velmoSpecialSetting5);
    m_cloudSync = store.integer(StoreKeys::cloudSaveAccountData_114);
    m_debug = store.integer(StoreKeys::velmoPrintDebugLog);
    // Widgets first, then the port check, whose answer arrives later.
    refresh();
    velmoProxyTimerFunc();
}

void Start114Page::set()
{
    // Every member is written, not just the one that changed.
    Store store = Store::getInstance();
    store.setString(StoreKeys::clientPath_114, m_clientPath);
    store.setString(StoreKeys::accountName, m_accountCard->account());
    store.setString(StoreKeys::hermesProxyAccountDataDir_114, m_accountDataDir);
    store.setInt(StoreKeys::velmoProxyRename_114, m_accelerator);
    store.setInt(StoreKeys::velmoProxyPort, m_port);
    store.setInt(StoreKeys::velmoSpecialSetting3, m_special3);
    store.setInt(StoreKeys::velmoSpecialSetting4, m_special4);
    store.setInt(StoreKeys::velmoSpecialSetting5, m_special5);
    store.setInt(StoreKeys::cloudSaveAccountData_114, m_cloudSync);
    store.setInt(StoreKeys::velmoPrintDebugLog, m_debug);
    // A default folder filled in after storing is shown now but stored only by the next set().
    fillDefaultAccountDataDir();
}

void Start114Page::fillDefaultAccountDataDir()
{
    // A default is chosen only when no folder is set and a client path exists: it is
    // velmoProxyDir() in native separators, created with mkpath if absent.
    if (!m_accountDataDir.isEmpty() || m_clientPath.isEmpty())
        return;
    m_accountDataDir = defaultAccountDataDir();
    QDir().mkpath(m_accountDataDir);
    refresh();
}

void Start114Page::refresh()
{
    m_pathLabel->setText(m_clientPath.isEmpty() ? QStringLiteral("- 路径未设置 -") : m_clientPath);
    m_dirLabel->setText(m_accountDataDir.isEmpty() ? QStringLiteral("- 读取异常 -") : m_accountDataDir);
    // m_running follows the last port check or switch action, not the proxy process itself.
    m_consoleSwitch->setChecked(m_running);
    m_preCastSwitch->setChecked(m_special3 == 1);
    m_cloudSwitch->setChecked(m_cloudSync == 1);
    m_acceleratorSwitch->setChecked(m_accelerator == 1);
    m_debugSwitch->setChecked(m_debug == 1);
}

void Start114Page::restartProxy()
{
    // Not awaited: the switch follows at the next port check.
    Velmo::runVelmo114Proxy(true);
}

void Start114Page::velmoProxyTimerFunc()
{
    // One tick is dropped per count; consoleSwitched sets it to 1.
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    // On Windows a check runs netstat and may be slow: never let checks pile up.
    if (m_checking)
        return;
    m_checking = true;
    // Any listener on the port counts as running, whichever program it is.
    whenFinished(CheckProcessByPort(m_port), this, [this](bool listening) {
        m_checking = false;
        m_running = listening;
        refresh();
        // Emitted after every completed check.
        emit portChecked(listening);
    });
}

void Start114Page::consoleSwitched(bool on)
{
    // Copied so a later port edit cannot change the port this action works on.
    const int port = m_port;
    // A program that is not ours on the port is neither reused nor stopped.
    whenFinished(checkPortOwner(port), this, [this, on, port](PortOwner owner) {
        if (owner == PortOwner::Foreign) {
            errAlert().add(portHeldNotice(port));
            refresh();
            return;
        }
        // Cleared for both start and stop, and only when the port is not held by another program.
        velmoProxyConsole().clear();
        // The proxy needs a moment to bind or to let go: a check right now would undo the switch.
        m_skip = 1;
        m_running = on;
        refresh();
        if (on) {
            Velmo::runVelmo114Proxy();
            return;
        }
        // Stopping kills what holds the port, which the owner check has shown is not another
        // program.
        whenFinished(killProcessByPort(port), this, [this, port](PortKillResult killed) {
            const QString notice = portKillNotice(port, killed);
            // An empty notice means the kill succeeded, and the switch stays off.
            if (notice.isEmpty())
                return;
            errAlert().add(notice);
            // Still running: the next check shows it so.
            m_running = true;
            refresh();
        });
    });
}

void Start114Page::optionSwitched(qint64* value, bool on)
{
    *value = on ? 1 : 0;
    // The runner reads the options from the settings: store before the restart.
    set();
    restartProxy();
    refresh();
}

void Start114Page::debugSwitched(bool on)
{
    // A running proxy is stopped, not restarted; only a successful kill clears m_running.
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
    // The new flag is stored at once, before the kill has finished.
    m_debug = on ? 1 : 0;
    set();
    refresh();
}

void Start114Page::portEdited(const QString& text)
{
    if (m_running) {
        const int oldPort = m_port;
        // The kill targets the old port, captured before m_port changes.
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
    // "0", "20001" or "abc" keep the previous port and show an error; "9100" is accepted.
    if (!ok || port < kMinPort || port > kMaxPort)
        showErrorInfoBar(this, QStringLiteral("请输入数字,长度在1-20000之间"));
    else
        m_port = port;
    // The field is rewritten with the port kept, so a rejected entry disappears as it is typed.
    m_portField->setText(QString::number(m_port));
    m_portField->setCursorPosition(m_portField->text().size());
    refresh();
    set();
}

void Start114Page::pickExecutable()
{
    // The picker calls back later; the guard drops the result if the page is gone.
    QPointer<Start114Page> self(this);
    filePickers().openFile(this, {QStringLiteral("客户端"), {QStringLiteral("exe")}}, [self](const QString& path) {
        if (!self || path.isEmpty())
            return;
        // Only the file name is checked, not the folder it lies in.
        if (QFileInfo(path).fileName().toLower() != kExecutableName.toLower()) {
            showErrorInfoBar(self, QStringLiteral("路径设置错误，请选择: 游戏目录\\_classic_era_\\WoWClassic.exe"));
            return;
        }
        self->m_clientPath = path;
        self->set();
        self->refresh();
    });
}

void Start114Page::pickAccountDataDir()
{
    QPointer<Start114Page> self(this);
    filePickers().openFolder(this, S::current().playerAccountDataDir(), [self](const QString& folder) {
        // A cancel or the same folder again changes nothing and does not restart the proxy.
        if (!self || folder.isEmpty() || folder == self->m_accountDataDir)
            return;
        self->m_accountDataDir = folder;
        self->set();
        // Stored before the restart so the proxy reads the new folder.
        self->restartProxy();
        self->refresh();
    });
}

} // namespace zorvu
