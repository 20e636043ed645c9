/*
 * Builds the settings page for the community-realm 1.12.1 client and keeps it in step with the
 * settings store. The constructor lays out the server drop-down, the path card, eleven enhancement
 * switches in three groups and the DXVK card, then calls load() to read the stored path, server
 * address and enhancement values. Each user action first changes a member (m_clientPath,
 * m_serverAddress or m_plus), then writes it through set() or Enhancements::store(), and finally
 * calls refresh(). refresh() repaints the widgets from those members alone.
 */
#include "launch/start112_turtle_page.h"

#include "core/l10n/l10n.h"
#include "core/net/built_in.h"
#include "core/settings/store.h"
#include "launch/client_page_cards.h"
#include "launch/page_widgets.h"
#include "ui/card.h"
#include "ui/drop_down_button.h"
#include "ui/menu_flyout.h"
#include "ui/toggle_switch.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// One enhancement row: its card title, the explanatory lines under the title, and the store key
// whose value the row's switch shows and sets.
struct TurtleRow {
    QString title;
    QList<pagekit::Line> lines;
    StoreKeys key;
};

} // namespace

QString Start112TurtlePage::asiaLabel()
{
    // Used both as a menu item and as the drop-down title, so refresh() shows the same text the
    // menu offered.
    return QStringLiteral("亚服: ") + builtIn::turtleAsiaLogonHost();
}

QString Start112TurtlePage::europeLabel()
{
    return QStringLiteral("欧服: ") + builtIn::turtleEuropeLogonHost();
}

// m_serverAddress starts at the Asia host only until load() replaces it with the stored value.
Start112TurtlePage::Start112TurtlePage(QWidget* parent)
    : Page(parent), m_serverAddress(builtIn::turtleAsiaLogonHost()), m_plus(plusTurtleKeys())
{
    setObjectName(QStringLiteral("start112TurtlePage"));
    const S& s = S::current();

    QVBoxLayout* layout = pagekit::scrollingColumn(this);

    // The drop-down's two menu actions map to indices 0 and 1 of chooseServer(); its title is set
    // later by refresh().
    m_serverButton = new DropDownButton;
    m_serverButton->setObjectName(QStringLiteral("turtleServerButton"));
    m_serverButton->setMenuPlacement(FlyoutPlacement::BottomCenter);
    QAction* asia = m_serverButton->menuFlyout()->addItem(asiaLabel());
    QAction* europe = m_serverButton->menuFlyout()->addItem(europeLabel());
    connect(asia, &QAction::triggered, this, [this] { chooseServer(0); });
    connect(europe, &QAction::triggered, this, [this] { chooseServer(1); });
    layout->addWidget(pagekit::settingCard(QStringLiteral("globe"), s.ServerAddress(),
                                           {{QStringLiteral("请根据需求，在右侧选择亚服或者欧服")}}, m_serverButton));

    m_pathCard = new ExecutablePathCard(this);
    // A picked path is stored together with the current server address, since set() writes both
    // keys on every call.
    connect(m_pathCard, &ExecutablePathCard::picked, this, [this](const QString& path) {
        m_clientPath = path;
        set();
        refresh();
    });
    layout->addWidget(m_pathCard);
    layout->addWidget(pagekit::bannerSlot(QStringLiteral("banner_1")));

    // The intro's button undoes every enhancement through remove112Plus().
    QPushButton* remove =
        addEnhancementIntro(layout, QStringLiteral("点击右侧  【移除增强】 按钮，会还原所有增强设置，回归纯净端 "));
    connect(remove, &QPushButton::clicked, this, &Start112TurtlePage::remove112Plus);

    // Three row groups, laid out in this order under their own subtitles: seven rows, two rows and
    // two rows, eleven switches in all.
    const QList<TurtleRow> memory{
        {s.autoLoot(), {}, StoreKeys::clientTurtlePlusQuickLoot},
        {s.unlimitedViewDistance(),
         {{QStringLiteral("功能开启之后，需要进入游戏使用命令方才生效    /console CameraDistanceMax 999")}},
         StoreKeys::clientTurtlePlusMaxCameraDistance},
        {QStringLiteral("声音加强"), {{QStringLiteral("从默认的最多同时播放12个声音，增加到64个。")}},
         StoreKeys::clientTurtlePlusSoundChannel},
        {QStringLiteral("后台播放声音"), {{QStringLiteral("让你可以在最小化窗口的时候，同样可以听到游戏声音")}},
         StoreKeys::clientTurtlePlusSoundBackground},
        {QStringLiteral("加大渲染距离 - 角色视力（只针对建筑物）"),
         {{QStringLiteral("功能开启之后，需要进入游戏使用命令方才生效   /console Farclip 1000 （1000不是固定，根据你的需求调整）")},
          {QStringLiteral("默认最大渲染距离是777，增强之后是10000，但是经过测试超过5000之后，3G内存也扛不住了")}},
         StoreKeys::clientTurtlePlusFarClip},
        {QStringLiteral("草丛密度"), {{QStringLiteral("游戏默认70，最大100。增强之后最大256。 命令 /console frilldensity 数值")}},
         StoreKeys::clientTurtlePlusGrassDistance},
        {QStringLiteral("鼠标乱飘"), {{QStringLiteral("解决在游戏中，鼠标指针偶尔乱飘的问题")}},
         StoreKeys::clientTurtleCameraSkipFix},
    };
    const QList<TurtleRow> injected{
        {QStringLiteral("开启增强 - 默认开启帧数优化"),
         {{QStringLiteral("通过缩短游戏默认定时器间隔，来实现帧数的爆炸提升。")},
          {QStringLiteral("帧数优化使用 :  游戏内需要关闭 [ESC - 视频 - 垂直同步]，才会开启帧数优化"), true}},
         StoreKeys::clientTurtlePPatcher},
        {QStringLiteral("施法优化"),
         {{QStringLiteral("1.12.1客户端施放第二个法术必须等待第一个法术返回，这会导致比如冰环+闪现，闪现很有可能卡手")},
          {QStringLiteral("开启此选项，会让1.12.1客户端施法，类似与国服怀旧服端")}},
         StoreKeys::clientTurtlePlusNamPower},
    };
    const QList<TurtleRow> patched{
        {s.fourGbMemoryPatch(),
         {{QStringLiteral("开启大内存补丁会将可识别的内存从3G 提升到 4G (实际使用的会少一个G)。 如果游戏因为内存不足崩溃，建议开启")}},
         StoreKeys::clientTurtlePlusLargeAddressAware2},
        {QStringLiteral("Fov (宽屏补丁)"),
         {{QStringLiteral("它可以解决在使用宽屏显示器玩游戏时，画面会出现拉伸变形或者视野过窄的问题。")}},
         StoreKeys::clientTurtlePlusFov},
    };
    // Creates one switch per row in m_switches; a click stores the new 0 or 1 under the row's key
    // and then saves all enhancements.
    auto addRows = [this, layout](const QString& heading, const QList<TurtleRow>& rows) {
        layout->addWidget(subtitle(heading));
        for (const TurtleRow& row : rows) {
            ToggleSwitch* toggle = m_switches.add(row.key);
            // The key is copied out because the row lists are local to the constructor and are
            // gone before any click arrives.
            const StoreKeys key = row.key;
            connect(toggle, &ToggleSwitch::clicked, this, [this, key](bool on) {
                // m_plus holds the values of every row; setValue changes only this key, and
                // set112Plus() then stores the whole set.
                m_plus.setValue(key, on ? 1 : 0);
                set112Plus();
            });
            layout->addWidget(pagekit::settingCard(QString(), row.title, row.lines, toggle));
        }
    };
    addRows(QStringLiteral("普通配置 -- 通过修改启动时进程内存中的游戏配置参数实现"), memory);
    addRows(QStringLiteral("敏感配置 -- 通过注入的方式实现"), injected);
    addRows(QStringLiteral("普通配置 -- 通过修改客户端实现"), patched);
    layout->addWidget(subtitle(QStringLiteral("画质补丁")));
    m_dxvk = new DxvkCard(QStringLiteral("2.3"), this);
    layout->addWidget(m_dxvk);
    layout->addStretch(1);

    // Must run last: refresh() touches the server button, path card, DXVK card and switches, so
    // all of them have to exist first.
    load();
}

void Start112TurtlePage::chooseServer(int index)
{
    // Any index other than 0 selects the Europe host, e.g. chooseServer(1) and chooseServer(5)
    // behave alike.
    m_serverAddress = index == 0 ? builtIn::turtleAsiaLogonHost() : builtIn::turtleEuropeLogonHost();
    set();
    refresh();
}

void Start112TurtlePage::load()
{
    const Store store = Store::getInstance();
    m_clientPath = store.string(StoreKeys::clientPath_turtle);
    // Nothing is stored until the user chooses: the page only shows the Asia server.
    m_serverAddress = store.string(StoreKeys::turtleServerAddress);
    if (m_serverAddress.isEmpty())
        m_serverAddress = builtIn::turtleAsiaLogonHost();
    m_plus.load();
    // The DXVK card's installed state is read here, from the stored path; refresh() only hands the
    // card the path.
    m_dxvk->setInstalled(dxvkInstalled(m_clientPath));
    refresh();
}

void Start112TurtlePage::set()
{
    Store store = Store::getInstance();
    // Both keys are written on every call, whichever of the two changed.
    store.setString(StoreKeys::clientPath_turtle, m_clientPath);
    store.setString(StoreKeys::turtleServerAddress, m_serverAddress);
}

void Start112TurtlePage::set112Plus()
{
    m_plus.store();
    refresh();
}

void Start112TurtlePage::remove112Plus()
{
    // reset() acts on m_plus only; store() then writes the values and refresh() turns the switches
    // to match them.
    m_plus.reset();
    m_plus.store();
    refresh();
}

void Start112TurtlePage::refresh()
{
    // Any address but the Asia host's shows as Europe.
    m_serverButton->setTitle(m_serverAddress == builtIn::turtleAsiaLogonHost() ? asiaLabel() : europeLabel());
    m_pathCard->setPath(m_clientPath);
    m_dxvk->setClientPath(m_clientPath);
    // Each switch is set from m_plus, so after remove112Plus() every row shows its reset value.
    m_switches.show(m_plus);
}

} // namespace zorvu
