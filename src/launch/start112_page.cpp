/*
 * Builds the settings page for the client kept under clientPath_112. It shows a realm-address card
 * of the level60 family, the executable path and default account cards, switch rows from two
 * tables, a nameplate range field and a DXVK card. load() reads the store into the widgets and
 * into m_plus, which holds every switch and range value. Each toggle or valid edit writes into
 * m_plus, and set112Plus stores the whole set at once. The path and account go through set().
 * refresh() pushes the current path and values back to the cards and switches.
 */
#include "launch/start112_page.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/net/built_in.h"
#include "core/settings/store.h"
#include "launch/client_page_cards.h"
#include "launch/page_widgets.h"
#include "launch/set_realmlist_page.h"
#include "ui/card.h"
#include "ui/info_bar.h"
#include "ui/toggle_switch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// The largest nameplate range the page accepts or shows; higher stored values are shown as 40.
constexpr qint64 kPageMaxNameplateRange = 40;
// The range written into the field when the enhancements are removed.
constexpr qint64 kPageDefaultNameplateRange = 20;

// One switch row: its title, the help lines under it, the stored key it toggles, and an optional
// project page.
struct StartRow {
    QString title;
    QList<pagekit::Line> lines;
    StoreKeys key;
    QString documentation; // project page, for the rows that link one
};

} // namespace

Start112Page::Start112Page(QWidget* parent) : Page(parent), m_plus(plus112Keys())
{
    setObjectName(QStringLiteral("start112Page"));
    const S& s = S::current();

    QVBoxLayout* layout = pagekit::scrollingColumn(this);

    // The launch reads the stored address at its next start: nothing to do on a change.
    m_realm = new SetRealmlistPage(RealmListFamily::level60(), [] {});
    layout->addWidget(m_realm);

    m_pathCard = new ExecutablePathCard(this);
    // A picked path is stored together with the account, then the cards show it.
    connect(m_pathCard, &ExecutablePathCard::picked, this, [this](const QString& path) {
        m_clientPath = path;
        set();
        refresh();
    });
    layout->addWidget(m_pathCard);
    m_accountCard = new DefaultAccountCard;
    // Edits only refresh the page; the account is stored when editing finishes.
    connect(m_accountCard, &DefaultAccountCard::edited, this, &Start112Page::refresh);
    connect(m_accountCard, &DefaultAccountCard::editFinished, this, [this] {
        set();
        refresh();
    });
    layout->addWidget(m_accountCard);
    layout->addWidget(pagekit::bannerSlot(QStringLiteral("banner_1")));

    QPushButton* remove =
        addEnhancementIntro(layout, QStringLiteral("重要: 点击右侧  【移除增强】 按钮，会还原所有增强设置，回归纯净端 "));
    connect(remove, &QPushButton::clicked, this, &Start112Page::remove112Plus);

    // The first row, automatic loot, is added apart from the rest so the nameplate row can sit
    // right after it.
    const QList<StartRow> basic{
        {s.autoLoot(), {}, StoreKeys::client112PlusQuickLoot, {}},
        {s.unlimitedViewDistance(),
         {{QStringLiteral("功能开启之后，需要进入游戏使用命令方才生效    /console CameraDistanceMax 999")}},
         StoreKeys::client112PlusMaxCameraDistance, {}},
        {s.audioEnhancement(), {{QStringLiteral("从默认的最多同时播放12个声音，增加到64个。")}},
         StoreKeys::client112PlusSoundChannel, {}},
        {s.backgroundAudioPlayback(), {{QStringLiteral("让你可以在最小化窗口的时候，同样可以听到游戏声音")}},
         StoreKeys::client112PlusSoundBackground, {}},
        {s.increasedRenderDistance() + QStringLiteral(" - 角色视力（只针对建筑物）"),
         {{QStringLiteral("功能开启之后，需要进入游戏使用命令方才生效   /console Farclip 1000 （1000不是固定，根据你的需求调整）")},
          {QStringLiteral("默认最大渲染距离是777，增强之后是10000，但是经过测试超过5000之后，3G内存也扛不住了")}},
         StoreKeys::client112PlusFarClip, {}},
        {s.grassDensity(), {{QStringLiteral("游戏默认70，最大100。增强之后最大256。 命令 /console frilldensity 数值")}},
         StoreKeys::client112PlusGrassDistance, {}},
        {s.mouseDriftFix(), {{QStringLiteral("解决在游戏中，鼠标指针偶尔乱飘的问题")}}, StoreKeys::client112CameraSkipFix, {}},
        {s.fourGbMemoryPatch(),
         {{QStringLiteral("开启大内存补丁会将可识别的内存从3G 提升到 4G (实际使用的会少一个G)。 如果游戏因为内存不足崩溃，建议开启")}},
         StoreKeys::client112PlusLargeAddressAware2, {}},
        {s.widescreenPatch(),
         {{QStringLiteral("它可以解决在使用宽屏显示器玩游戏时，画面会出现拉伸变形或者视野过窄的问题。")}},
         StoreKeys::client112PlusFov, {}},
    };
    const QList<StartRow> thirdParty{
        {QStringLiteral("vanillafixes(1.5.3) - 默认开启帧数优化"),
         {{QStringLiteral("通过缩短游戏默认定时器间隔，来实现帧数的爆炸提升。")},
          {QStringLiteral("帧数优化使用 :  游戏内需要关闭 [ESC - 视频 - 垂直同步]，才会开启帧数优化"), true}},
         StoreKeys::client112PPatcher, {}},
        {QStringLiteral("nampower(2.10.0) - 施法优化"),
         {{QStringLiteral("会让1.12.1客户端施法,类似与国服怀旧服端,可以在延迟较高的情况下,较大的降低两次施法的间隔,从而降低延迟")}},
         StoreKeys::client112PlusNamPower, builtIn::nampowerProjectAddress()},
        {QStringLiteral("SuperWoW(1.5.1) - API扩展"), {{QStringLiteral("扩展了 lua 的 API.一些较新的插件依赖此程序")}},
         StoreKeys::client112PlusSuperWoW, builtIn::superWowProjectAddress()},
        {QStringLiteral("VanillaMultiMonitorFix(0.2)"), {{QStringLiteral("修复多显示器情况下,主显示器检测问题。")}},
         StoreKeys::client112PlusVanillaMultiMonitorFix, {}},
        {QStringLiteral("UnitXP(V41) - 让客户的更现代化"),
         {{QStringLiteral("调整摄像机位置，更好的tab定位等。可以在Zorvu插件分享，下载配套的(UnitXP_SP3_Addon)插件")}},
         StoreKeys::client112PlusUnitXP_SP3, builtIn::unitXpProjectAddress()},
    };

    // Adds one card per row; m_switches.add gives the toggle bound to that row's key.
    auto addRows = [this, layout](const QList<StartRow>& rows) {
        for (const StartRow& row : rows) {
            ToggleSwitch* toggle = m_switches.add(row.key);
            // The key is copied into the lambda so each toggle reports its own key.
            const StoreKeys key = row.key;
            connect(toggle, &ToggleSwitch::clicked, this, [this, key](bool on) {
                // The multi-monitor fix also places or removes a file in the client folder, so it
                // takes its own path; every other switch only writes its value.
                if (key == StoreKeys::client112PlusVanillaMultiMonitorFix)
                    monitorFixChanged(on);
                else
                    switchChanged(key, on);
            });
            // Rows with a project page get a title with a link; the rest get a plain label.
            QWidget* title = row.documentation.isEmpty() ? pagekit::label(row.title)
                                                         : pagekit::titleWithLink(row.title, row.documentation);
            layout->addWidget(pagekit::settingCard(QString(), title, row.lines, toggle));
        }
    };
    layout->addWidget(subtitle(s.basicSettings()));
    // mid(0, 1) is the automatic-loot row alone, and mid(1) is every row after it.
    addRows(basic.mid(0, 1));
    layout->addWidget(buildNameplateRow());
    addRows(basic.mid(1));
    layout->addWidget(subtitle(s.thirdPartyApplications()));
    addRows(thirdParty);
    layout->addWidget(subtitle(s.graphicsQualityPatch()));
    m_dxvk = new DxvkCard(QStringLiteral("2.6.1"), this);
    layout->addWidget(m_dxvk);
    layout->addStretch(1);

    // Called last, because load writes into the widgets built above.
    load();
}

QWidget* Start112Page::buildNameplateRow()
{
    m_nameplate = new QLineEdit;
    m_nameplate->setObjectName(QStringLiteral("nameplateField"));
    m_nameplate->setAlignment(Qt::AlignCenter);
    m_nameplate->setFixedWidth(78);
    connect(m_nameplate, &QLineEdit::textEdited, this, &Start112Page::nameplateEdited);
    return pagekit::settingCard(
        QString(), S::current().nameplateDistance(),
        {{QStringLiteral("游戏默认姓名板显示距离20，可以通过此设置更改上限为40")},
         {QStringLiteral("一旦距离超过20，理论上反作弊是可以监控到的。Zorvu建议先去了解服务器是否对此有管控，再决定是否使用"), true}},
        m_nameplate);
}

void Start112Page::load()
{
    const Store store = Store::getInstance();
    m_clientPath = store.string(StoreKeys::clientPath_112);
    m_accountCard->setAccount(store.string(StoreKeys::accountName));
    m_plus.load();
    // Shown capped; the stored value stays as it is until the next write.
    if (m_plus.value(StoreKeys::client112PlusNameplateRange) > kPageMaxNameplateRange)
        m_plus.setValue(StoreKeys::client112PlusNameplateRange, kPageMaxNameplateRange);
    m_nameplate->setText(QString::number(m_plus.value(StoreKeys::client112PlusNameplateRange)));
    // The DXVK card's installed state is checked against the stored client folder.
    m_dxvk->setInstalled(dxvkInstalled(m_clientPath));
    refresh();
}

void Start112Page::set()
{
    // Both the path and the account are written on every call.
    Store store = Store::getInstance();
    store.setString(StoreKeys::clientPath_112, m_clientPath);
    store.setString(StoreKeys::accountName, m_accountCard->account());
}

void Start112Page::set112Plus()
{
    // Stores every value of m_plus, not just the one that changed.
    m_plus.store();
    refresh();
}

void Start112Page::remove112Plus()
{
    // The field is set by hand to 20 because reset() does not touch the widgets; the values are
    // then stored and the switches redrawn.
    m_plus.reset();
    m_nameplate->setText(QString::number(kPageDefaultNameplateRange));
    m_plus.store();
    refresh();
}

void Start112Page::switchChanged(StoreKeys key, bool on)
{
    m_plus.setValue(key, on ? 1 : 0);
    set112Plus();
}

void Start112Page::monitorFixChanged(bool on)
{
    const StoreKeys key = StoreKeys::client112PlusVanillaMultiMonitorFix;
    // Turning on sets the value before the file work, so the refresh below shows the switch on
    // while it runs; turning off keeps the old value until the work succeeds.
    if (on)
        m_plus.setValue(key, 1);
    refresh();
    // Without a client folder there is no file to place; the value is stored all the same.
    if (m_clientPath.isEmpty()) {
        m_plus.setValue(key, on ? 1 : 0);
        set112Plus();
        emit monitorFixSettled();
        return;
    }
    // Copied so the work uses the folder as it was at the click.
    const QString clientPath = m_clientPath;
    runFileWork(
        this,
        [on, clientPath](QString* error) {
            return on ? installMonitorFixFile(clientPath, error) : removeMonitorFixFile(clientPath, error);
        },
        [this, on, key](bool ok, const QString& error) {
            // The value is stored only after the file was placed or removed; a failure is logged
            // and the switches are redrawn.
            if (ok) {
                m_plus.setValue(key, on ? 1 : 0);
                set112Plus();
            } else {
                ddErr(QStringLiteral("全局错误"), error);
                refresh();
            }
            emit monitorFixSettled();
        });
}

void Start112Page::nameplateEdited(const QString& text)
{
    bool ok = false;
    const qint64 range = text.toLongLong(&ok);
    // For example "55", "0" or "abc" shows the error and keeps the old value, while "30" becomes
    // the new value.
    if (!ok || range < 1 || range > kPageMaxNameplateRange)
        showErrorInfoBar(this, QStringLiteral("请输入数字,长度在1-40之间"));
    else
        m_plus.setValue(StoreKeys::client112PlusNameplateRange, range);
    // The field is rewritten with the kept value, so invalid text is replaced at once; the set is
    // stored either way.
    m_nameplate->setText(QString::number(m_plus.value(StoreKeys::client112PlusNameplateRange)));
    set112Plus();
}

void Start112Page::refresh()
{
    m_pathCard->setPath(m_clientPath);
    m_dxvk->setClientPath(m_clientPath);
    // Redraws the switches from m_plus, after the path is passed on to the path card and the DXVK
    // card.
    m_switches.show(m_plus);
}

} // namespace zorvu
