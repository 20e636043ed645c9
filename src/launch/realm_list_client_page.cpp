/*
 * Builds the realm-list client page from two per-release tables: Texts::of supplies strings and
 * store keys, rows() supplies the enhancement cards. The constructor lays out the column top to
 * bottom and then calls load(), which reads the store into m_clientPath, the account card and
 * m_plus. Path and account edits go through set(), and switch clicks go through setPlus(); each is
 * followed by refresh(), which pushes the members back into the cards. Both tables are
 * function-local statics, so every page of a release shares one copy.
 */
#include "launch/realm_list_client_page.h"

#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "launch/launch_243_335.h"
#include "launch/page_widgets.h"
#include "launch/set_realmlist_page.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/toggle_switch.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Pixel size of the enhancement group heading's font, set in the constructor.
constexpr int kHeadingPixelSize = 16;

// Shared by both releases' first drift-fix row; the 2.4.3 widescreen row appends a suffix to it.
const QString kDriftFix = QStringLiteral("解决在游戏中，鼠标指针偶尔乱飘的问题 - 根据需要开启");
const QString kLargeAddress =
    QStringLiteral("开启大内存补丁会将可识别的内存从3G 提升到 4G (实际使用的会少一个G)。 如果游戏因为内存不足崩溃，建议开启");

// One enhancement card; an empty description leaves the card with its title only.
struct Row {
    // Member function of S; the constructor calls it on S::current() to get the localized card
    // title.
    QString (S::*title)() const;
    QString description;
    StoreKeys key;
};

// Any release other than V243 gets the 3.3.5 list, which has 12 rows against 2.4.3's 3. The row
// order is the order the cards and switches are created in, and screenOrder copies it.
const QList<Row>& rows(RealmListClientPage::Release release)
{
    static const QList<Row> v243{
        {&S::mouseDriftFixMode1, kDriftFix, StoreKeys::client243PlusCameraPatch},
        {&S::mouseDriftFixMode2, kDriftFix + QStringLiteral(" （宽屏）"), StoreKeys::client243PlusCameraPatchFov},
        {&S::fourGbMemoryPatch, kLargeAddress, StoreKeys::client243PlusLargeAddressAware},
    };
    static const QList<Row> v335{
        {&S::mouseDriftFixMode1, kDriftFix, StoreKeys::client335PlusCameraPatch},
        {&S::mouseDriftFixMode2, QStringLiteral("鼠标乱飘备用方案，两个方案确保只开启一个"),
         StoreKeys::client335PlusCameraPatch2},
        {&S::neverAFK, QStringLiteral("游戏中永远不进入AFK状态 (建议注册个新号测试一下服务器允不允许)"),
         StoreKeys::client335PlusNoAfk},
        {&S::fourGbMemoryPatch, kLargeAddress, StoreKeys::client335PlusLargeAddressAware},
        {&S::attackAnimationFix, QStringLiteral("修复右键/转身/死亡时攻击动作缺失或者异常问题"),
         StoreKeys::client335PlusAttackAnim},
        {&S::spellAnimationFix, QStringLiteral("修复一些引导类技能动画缺失问题"), StoreKeys::client335PlusSpellAnim},
        {&S::nudeModelFix, QStringLiteral("修复角色偶尔变裸体问题"), StoreKeys::client335PlusNakedCharacter},
        {&S::mailEnhancement, QStringLiteral("减少邮件刷新显示间隔（不减少邮件运输时间，只是让角色显示邮件更灵敏）"),
         StoreKeys::client335PlusMailPatch},
        {&S::blueMoon, QString(), StoreKeys::client335PlusBlueMoon},
        {&S::chatOnDeath, QString(), StoreKeys::client335PlusDeadChat},
        {&S::windowedFullscreenOptimization, QString(), StoreKeys::client335PlusWinModeToFullScreen},
        {&S::enhancedZoneTriggerSensitivity, QString(), StoreKeys::client335PlusAreaTriggerTimer},
    };
    return release == RealmListClientPage::Release::V243 ? v243 : v335;
}

} // namespace

// Everything the two releases' pages show differently.
struct RealmListClientPage::Texts {
    QString objectName;
    // Called once in the constructor to get the family the realm editor works on.
    RealmListFamily (*realmFamily)();
    StoreKeys clientPathKey;
    StoreKeys accountKey;
    QString executableHint;
    QString banner;
    // Passed to addEnhancementIntro; only the 3.3.5 page sets it.
    bool antivirusWarning;
    QString groupHeading;
    // The constructor calls it to build m_plus, so storage order comes from here and may differ
    // from the row order in rows().
    const QList<StoreKeys>& (*storageOrder)();

    static const Texts& of(Release release);
};

// Same pattern as rows(): one static per release, and anything other than V243 maps to 3.3.5.
const RealmListClientPage::Texts& RealmListClientPage::Texts::of(Release release)
{
    static const Texts v243{
        QStringLiteral("start243Page"),
        &RealmListFamily::level70,
        StoreKeys::clientPath_243,
        StoreKeys::accountName70,
        QStringLiteral("请选择: 游戏目录\\WoW.exe"),
        QStringLiteral("banner_3"),
        false,
        QStringLiteral("普通配置 -- 通过修改客户端实现"),
        &plus243Keys,
    };
    static const Texts v335{
        QStringLiteral("start335Page"),
        &RealmListFamily::level80,
        StoreKeys::clientPath_335,
        StoreKeys::accountName80,
        QStringLiteral("请选择: 游戏目录\\Wow.exe"),
        QStringLiteral("banner_5"),
        true,
        QStringLiteral("普通配置 -- 通过修改客户端内存实现"),
        &plus335Keys,
    };
    return release == Release::V243 ? v243 : v335;
}

// For example, V243 yields the camera patch, widescreen camera patch and large-address keys, in
// that order.
QList<StoreKeys> RealmListClientPage::screenOrder(Release release)
{
    QList<StoreKeys> keys;
    for (const Row& row : rows(release))
        keys.append(row.key);
    return keys;
}

// m_plus reads m_texts, so m_texts must be initialized first; the header declares m_release,
// m_texts, m_clientPath and then m_plus, which gives that order.
RealmListClientPage::RealmListClientPage(Release release, QWidget* parent)
    : Page(parent), m_release(release), m_texts(Texts::of(release)), m_plus(m_texts.storageOrder())
{
    setObjectName(m_texts.objectName);
    const S& s = S::current();

    QVBoxLayout* layout = pagekit::scrollingColumn(this);

    // The launch reads the stored address at its next start: nothing to do on a change.
    m_realm = new SetRealmlistPage(m_texts.realmFamily(), [] {});
    layout->addWidget(m_realm);

    // The second text is the error shown for a wrong path: a fixed prefix followed by the same
    // hint.
    m_pathCard = new ExecutablePathCard(this, m_texts.executableHint,
                                        QStringLiteral("路径设置错误，") + m_texts.executableHint);
    connect(m_pathCard, &ExecutablePathCard::picked, this, [this](const QString& path) {
        m_clientPath = path;
        // Takes along an account that is still being typed.
        set();
        refresh();
    });
    layout->addWidget(m_pathCard);
    m_accountCard = new DefaultAccountCard;
    // Typing only refreshes; the account is stored when editing finishes.
    connect(m_accountCard, &DefaultAccountCard::edited, this, &RealmListClientPage::refresh);
    connect(m_accountCard, &DefaultAccountCard::editFinished, this, [this] {
        set();
        refresh();
    });
    layout->addWidget(m_accountCard);
    layout->addWidget(pagekit::bannerSlot(m_texts.banner));

    QPushButton* remove = addEnhancementIntro(
        layout, QStringLiteral("重要: 点击右侧  【移除增强】 按钮，会还原所有增强设置，回归纯净端 "), m_texts.antivirusWarning);
    connect(remove, &QPushButton::clicked, this, &RealmListClientPage::removePlus);

    QLabel* heading = pagekit::label(m_texts.groupHeading);
    heading->setObjectName(QStringLiteral("enhancementGroupHeading"));
    QFont font = heading->font();
    font.setPixelSize(kHeadingPixelSize);
    heading->setFont(font);
    QPalette p = heading->palette();
    // Heading colour is the lighter shade of the theme's green accent.
    p.setColor(QPalette::WindowText, AppTheme::toolkitAccent(QStringLiteral("Green")).lighter);
    heading->setPalette(p);
    layout->addWidget(description(heading));

    for (const Row& row : rows(release)) {
        // Registers the switch under the row's key; enhancementSwitch() later finds it by that
        // key.
        ToggleSwitch* toggle = m_switches.add(row.key);
        const StoreKeys key = row.key;
        connect(toggle, &ToggleSwitch::clicked, this, [this, key](bool on) {
            // On writes 1 and off writes 0; setPlus then stores m_plus and refreshes every switch.
            m_plus.setValue(key, on ? 1 : 0);
            setPlus();
        });
        QList<pagekit::Line> lines;
        // A row with no description gets no lines, so its card shows only the title.
        if (!row.description.isEmpty())
            lines.append({row.description});
        Card* card = pagekit::settingCard(QStringLiteral("lightning"), (s.*row.title)(), lines, toggle);
        // Each card is named after its store key, so the key can locate the card.
        card->setObjectName(QStringLiteral("enhancementCard_") + storeKeyName(key));
        layout->addWidget(card);
    }
    layout->addStretch(1);

    // Runs last, because refresh() touches m_pathCard and m_switches, which must already exist.
    load();
}

QString RealmListClientPage::account() const
{
    // Read from the card, so it includes text that has not been stored yet.
    return m_accountCard->account();
}

void RealmListClientPage::load()
{
    const Store store = Store::getInstance();
    m_clientPath = store.string(m_texts.clientPathKey);
    m_accountCard->setAccount(store.string(m_texts.accountKey));
    // As stored: only 1 shows on, a stored 2 stays 2 until the next store.
    m_plus.load();
    refresh();
}

// Writes only the path and account; enhancement values are written separately through setPlus().
void RealmListClientPage::set()
{
    Store store = Store::getInstance();
    store.setString(m_texts.clientPathKey, m_clientPath);
    store.setString(m_texts.accountKey, m_accountCard->account());
}

void RealmListClientPage::setPlus()
{
    m_plus.store();
    refresh();
}

void RealmListClientPage::removePlus()
{
    // Every value is written, also those already 0: the launch then finds none on.
    m_plus.reset();
    setPlus();
}

// Goes one way only, from members to widgets; nothing is read back from the cards.
void RealmListClientPage::refresh()
{
    m_pathCard->setPath(m_clientPath);
    m_switches.show(m_plus);
}

} // namespace zorvu
