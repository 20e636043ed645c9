/*
 * Tests the 2.4.3 and 3.3.5 client launch pages against the settings Store, and in two tests
 * against the launch functions that read what the pages stored. ClientSetup maps a release to its
 * client type, Store keys and refusal text. setUpRelease applies that mapping: it sets the current
 * client type, removes both releases' keys and points the model-modifier port at a free port. Most
 * tests run once per release through addReleaseRows. Each builds a shown page with makePage,
 * drives it through widgets named by object name, then reads the Store. Enhancement cards are
 * found by name prefix and ordered by screen height, so their indexes follow on-screen order.
 */
#include "launch_fixture.h"

#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/client_243_plus.h"
#include "launch/launch_243_335.h"
#include "launch/launch_common.h"
#include "launch/realm_list_client_page.h"
#include "launch/set_realmlist_page.h"
#include "platform/ports.h"
#include "support/free_port.h"
#include "ui/app_theme.h"
#include "ui/info_bar.h"
#include "ui/toggle_switch.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

using ClientRelease = RealmListClientPage::Release;

// What a test needs to know about one release. That is its client type, the Store keys for the
// client path, realm address, account and model-modifier port, the info-bar title shown when a
// wrong executable is picked, and a getter for its enhancement keys.
struct ClientSetup {
    int type;
    StoreKeys clientPathKey;
    StoreKeys realmKey;
    StoreKeys accountKey;
    StoreKeys modifierPortKey;
    QString refusal;
    // A getter rather than a stored list, so each call returns plus243Keys or plus335Keys by
    // reference.
    const QList<StoreKeys>& (*plusKeys)();
};

ClientSetup clientSetup(ClientRelease release)
{
    // Only V243 gets the 2.4.3 values, and any other release gets the 3.3.5 ones. The two refusal
    // texts differ in the case of the executable name, like the hints checked in
    // layoutOfTheRelease.
    if (release == ClientRelease::V243) {
        return {ClientType::V243, StoreKeys::clientPath_243, StoreKeys::realmlist70, StoreKeys::accountName70,
                StoreKeys::cm243ProxyPort, QStringLiteral("路径设置错误，请选择: 游戏目录\\WoW.exe"), &plus243Keys};
    }
    return {ClientType::V335, StoreKeys::clientPath_335, StoreKeys::realmlist80, StoreKeys::accountName80,
            StoreKeys::cm335ProxyPort, QStringLiteral("路径设置错误，请选择: 游戏目录\\Wow.exe"), &plus335Keys};
}

// Mirrors clientSetup, so a V243 release always pairs a Start243Page with the 2.4.3 keys.
std::unique_ptr<RealmListClientPage> newPage(ClientRelease release)
{
    if (release == ClientRelease::V243)
        return std::make_unique<Start243Page>();
    return std::make_unique<Start335Page>();
}

// Adds the release column and one row per release for the tests declared with LAUNCH_ROWS_TEST.
void addReleaseRows()
{
    QTest::addColumn<ClientRelease>("release");
    QTest::newRow("2.4.3") << ClientRelease::V243;
    QTest::newRow("3.3.5") << ClientRelease::V335;
}

// The enhancement cards top to bottom: "enhancementCard_<setting>".
QList<QWidget*> enhancementCards(QWidget* page)
{
    QList<QWidget*> cards;
    // findChildren is recursive, so cards nested inside layouts and the scroll area are found.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->objectName().startsWith("enhancementCard_"))
            cards << w;
    }
    // Sorting by y() makes each list index match a card's position top to bottom, which cards335
    // and launch335ReadsWhatThePageStored rely on.
    std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return cards;
}

ToggleSwitch* switchOf(QWidget* card)
{
    // The first switch under the card, of which a card is expected to hold one.
    return card->findChild<ToggleSwitch*>();
}

// The texts of a card's labels, top to bottom.
QStringList labelTexts(QWidget* card)
{
    QList<QLabel*> labels = card->findChildren<QLabel*>();
    // Global y is compared because a card's labels may sit in different parent widgets, where y()
    // alone is relative to each parent.
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    QStringList out;
    for (QLabel* label : labels) {
        // Empty labels are skipped, so a card yields only its title and, where it has one, its
        // description.
        if (!label->text().isEmpty())
            out << label->text();
    }
    return out;
}

} // namespace

// Lets ClientRelease be a data-column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(ClientRelease)

class TestRealmListClientPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    LAUNCH_ROWS_TEST(freshSettings, addReleaseRows)
    LAUNCH_ROWS_TEST(layoutOfTheRelease, addReleaseRows)
    void executablePicker_data();
    void executablePicker();
    LAUNCH_ROWS_TEST(accountTypedThenPathPicked, addReleaseRows)
    LAUNCH_ROWS_TEST(storedTwoShowsOffAndTogglesStoreOneThenZero, addReleaseRows)
    void cards335_data();
    void cards335();
    LAUNCH_ROWS_TEST(removeEnhancementsWritesEverySetting, addReleaseRows)
    LAUNCH_ROWS_TEST(realmCardIsTheFamilys, addReleaseRows)
    void launch243ReadsWhatThePageStored();
    void launch335ReadsWhatThePageStored();
    void screenshots();

private:
    void setUpRelease(ClientRelease release);
    std::unique_ptr<RealmListClientPage> makePage();
    // Picks `exe` as the client and types `account` into the opened account field, unsaved.
    void pickClientAndTypeAccount(RealmListClientPage* page, const QString& exe, const QString& account);
    // Joins the client folder and a file name. The default name is the one the pickers accept.
    QString clientExe(const QString& name = QStringLiteral("Wow.exe")) const { return m_client + '/' + name; }

    // Provides the program and client folders and is set up and torn down around each test.
    LaunchFixture m_fx;
    QString m_program;
    QString m_client;
    ClientRelease m_release = ClientRelease::V243;
    ClientSetup m_setup{};
    // Answers file pickers from queued answers and records the calls, so no real dialog opens.
    FakePickers m_pickers;
};

void TestRealmListClientPages::initTestCase()
{
    // Runs once for the whole run. File pickers are routed to m_pickers, and each test fills its
    // answers before clicking.
    installPortCheck();
    setFilePickers(&m_pickers);
}

void TestRealmListClientPages::init()
{
    // The test stops here if the fixture cannot be set up, before any path is used.
    QVERIFY(m_fx.setUp());
    m_program = m_fx.program();
    m_client = m_fx.path("client");
    QVERIFY(QDir().mkpath(m_client));
    // Clears the previous test's answers and call counts, so fileCalls starts from 0.
    m_pickers.reset();
    // Restores of the launches never fire while the tests run.
    setRealmListRestoreDelay(1h);
}

void TestRealmListClientPages::cleanup()
{
    m_fx.tearDown();
    // Puts the client type back on V112, so a page built later does not inherit the last release
    // tested.
    setCurrentClientVersionType(ClientType::V112);
}

void TestRealmListClientPages::setUpRelease(ClientRelease release)
{
    m_release = release;
    m_setup = clientSetup(release);
    // The current client type is set before any page is built.
    setCurrentClientVersionType(m_setup.type);
    // Keys of both releases are removed, so a value stored in one release's row cannot show up in
    // the other's.
    QList<StoreKeys> keys = plus243Keys() + plus335Keys();
    keys << StoreKeys::clientPath_243 << StoreKeys::clientPath_335 << StoreKeys::realmlist70 << StoreKeys::realmlist80
         << StoreKeys::realmlistStandbyList70 << StoreKeys::realmlistStandbyList80 << StoreKeys::accountName70
         << StoreKeys::accountName80 << StoreKeys::accountName << m_setup.modifierPortKey;
    removeSettings(keys);
    // Nobody listens here: no model-modifier mode.
    Store::getInstance().setInt(m_setup.modifierPortKey, freePort());
}

std::unique_ptr<RealmListClientPage> TestRealmListClientPages::makePage()
{
    auto page = newPage(m_release);
    // Shown, so isVisible checks on its fields can pass.
    page->resize(900, 2400);
    page->show();
    return page;
}

void TestRealmListClientPages::pickClientAndTypeAccount(RealmListClientPage* page, const QString& exe,
                                                        const QString& account)
{
    // One queued answer, consumed by the clientPathButton click below.
    m_pickers.answers = {exe};
    page->findChild<QPushButton*>("clientPathButton")->click();
    // Opens the account field for typing. Nothing is saved until the button is pressed again or
    // Return is hit.
    page->findChild<QPushButton*>("accountButton")->click();
    QTest::keyClicks(page->findChild<QLineEdit*>("accountEdit"), account);
}

void TestRealmListClientPages::freshSettings()
{
    QFETCH(ClientRelease, release);
    setUpRelease(release);
    auto page = makePage();
    QCOMPARE(page->findChild<QLabel*>("clientPathLabel")->text(), QString("- 路径未设置 -"));
    QCOMPARE(page->findChild<QLabel*>("accountLabel")->text(), "- " + S::current().optional() + " -");
    const QList<QWidget*> cards = enhancementCards(page.get());
    // One card per enhancement key of the release.
    QCOMPARE(cards.size(), m_setup.plusKeys().size());
    // With nothing stored, every switch is off and shows the close text.
    for (QWidget* card : cards) {
        QVERIFY(!switchOf(card)->isChecked());
        QCOMPARE(switchOf(card)->content(), S::current().Close());
    }
    // Opening stores nothing.
    for (StoreKeys key : m_setup.plusKeys())
        QVERIFY(!Store::getInstance().getInt(key));
}

void TestRealmListClientPages::layoutOfTheRelease()
{
    QFETCH(ClientRelease, release);
    setUpRelease(release);
    auto page = makePage();
    // Several labels are checked per release: the warning text appears only on the 3.3.5 page, the
    // heading wording differs, and the hint names the executable with a different letter case.
    const bool v335 = release == ClientRelease::V335;
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    QCOMPARE(texts.contains("使用客户端增强一定要关闭杀毒，否则可能会出现无法启动客户端，或者游戏崩溃的问题"), v335);
    QCOMPARE(page->findChild<QLabel*>("enhancementGroupHeading")->text(),
             v335 ? QString("普通配置 -- 通过修改客户端内存实现") : QString("普通配置 -- 通过修改客户端实现"));
    QVERIFY(texts.contains(v335 ? QString("请选择: 游戏目录\\Wow.exe") : QString("请选择: 游戏目录\\WoW.exe")));
}

void TestRealmListClientPages::executablePicker_data()
{
    QTest::addColumn<ClientRelease>("release");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("accepted");
    for (ClientRelease release : {ClientRelease::V243, ClientRelease::V335}) {
        const char* name = release == ClientRelease::V243 ? "2.4.3" : "3.3.5";
        // The name check ignores case, so WOW.EXE and wow.exe are both accepted.
        QTest::addRow("%s, upper case", name) << release << "WOW.EXE" << true;
        QTest::addRow("%s, lower case", name) << release << "wow.exe" << true;
        // WowClassic.exe, the name of the patched copy made by the 2.4.3 launch, is refused for
        // both releases.
        QTest::addRow("%s, the patched copy", name) << release << "WowClassic.exe" << false;
        // An empty answer stands for a cancelled picker.
        QTest::addRow("%s, cancelled", name) << release << "" << false;
    }
}

void TestRealmListClientPages::executablePicker()
{
    QFETCH(ClientRelease, release);
    QFETCH(QString, picked);
    QFETCH(bool, accepted);
    setUpRelease(release);
    // A path is stored first so a refusal or a cancel can be seen to keep it.
    const QString earlier = m_fx.path("old/Wow.exe");
    Store::getInstance().setString(m_setup.clientPathKey, earlier);
    auto page = makePage();
    const QString path = picked.isEmpty() ? QString() : m_fx.path("Game Folder/" + picked);
    m_pickers.answers = {path};
    page->findChild<QPushButton*>("clientPathButton")->click();
    QCOMPARE(m_pickers.fileCalls, 1);
    // The picker is asked for one group labelled with the client text and filtered to exe files.
    QCOMPARE(m_pickers.lastGroup.label, QString("客户端"));
    QCOMPARE(m_pickers.lastGroup.extensions, QStringList{"exe"});

    // An accepted pick replaces the stored path. A refused or cancelled one keeps 'earlier' on the
    // label and in the Store.
    const QString expected = accepted ? path : earlier;
    QCOMPARE(page->findChild<QLabel*>("clientPathLabel")->text(), expected);
    QCOMPARE(Store::getInstance().getString(m_setup.clientPathKey), std::optional<QString>(expected));
    // A refusal shows one info bar with the release's refusal title. A cancel shows none.
    const QStringList bars = accepted || picked.isEmpty() ? QStringList() : QStringList{m_setup.refusal};
    QCOMPARE(infoBarTitles(page.get()), bars);
}

void TestRealmListClientPages::accountTypedThenPathPicked()
{
    QFETCH(ClientRelease, release);
    setUpRelease(release);
    auto page = makePage();
    page->findChild<QPushButton*>("accountButton")->click();
    QLineEdit* edit = page->findChild<QLineEdit*>("accountEdit");
    QTest::keyClicks(edit, "hero");
    // Typing alone stores nothing.
    QVERIFY(!Store::getInstance().getString(m_setup.accountKey));

    const QString path = clientExe();
    m_pickers.answers = {path};
    page->findChild<QPushButton*>("clientPathButton")->click();
    // Picking the path also stores the account typed so far, 'hero', and the account field stays
    // open.
    QCOMPARE(Store::getInstance().getString(m_setup.clientPathKey), std::optional<QString>(path));
    QCOMPARE(Store::getInstance().getString(m_setup.accountKey), std::optional<QString>("hero"));
    // Still typing.
    QVERIFY(edit->isVisible());
    QCOMPARE(page->findChild<QPushButton*>("accountButton")->text(), S::current().Save());

    // Abandoned by leaving the page: the rest of the typing is not stored.
    QTest::keyClicks(edit, "ine");
    // Destroying the page mid-edit stores nothing more, so the value stays 'hero', not 'heroine'.
    page.reset();
    QCOMPARE(Store::getInstance().getString(m_setup.accountKey), std::optional<QString>("hero"));
    auto next = makePage();
    // A new page reads the stored account back onto its label.
    QCOMPARE(next->findChild<QLabel*>("accountLabel")->text(), QString("hero"));
}

void TestRealmListClientPages::storedTwoShowsOffAndTogglesStoreOneThenZero()
{
    QFETCH(ClientRelease, release);
    setUpRelease(release);
    const QList<StoreKeys> keys = m_setup.plusKeys();
    Store store = Store::getInstance();
    // Every enhancement key starts at 2, which is neither the on value 1 nor the off value 0.
    for (StoreKeys key : keys)
        store.setInt(key, 2);
    auto page = makePage();
    const StoreKeys last = keys.last();
    ToggleSwitch* toggle = page->enhancementSwitch(last);
    // A stored 2 shows as off.
    for (StoreKeys key : keys)
        QVERIFY(!page->enhancementSwitch(key)->isChecked());

    // Clicking writes 1 for this key and rewrites every other key with the value the page holds
    // for it.
    toggle->click();
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggle->content(), S::current().Open());
    QCOMPARE(store.getInt(last), std::optional<qint64>(1));
    // Every value is written with it, the others as they were held.
    for (StoreKeys key : keys.mid(0, keys.size() - 1))
        QCOMPARE(store.getInt(key), std::optional<qint64>(2));
    // A second click writes 0.
    toggle->click();
    QVERIFY(!toggle->isChecked());
    QCOMPARE(store.getInt(last), std::optional<qint64>(0));
}

void TestRealmListClientPages::cards335_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<StoreKeys>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description"); // empty: none

    const S& s = S::current();
    const QString drift = QStringLiteral("解决在游戏中，鼠标指针偶尔乱飘的问题 - 根据需要开启");
    const QString laa = QStringLiteral(
        "开启大内存补丁会将可识别的内存从3G 提升到 4G (实际使用的会少一个G)。 如果游戏因为内存不足崩溃，建议开启");
    // Each row gives a 3.3.5 card's position on screen and its setting. This order differs from
    // the launcher's argument order checked in launch335ReadsWhatThePageStored.
    QTest::newRow("1") << 0 << StoreKeys::client335PlusCameraPatch << s.mouseDriftFixMode1() << drift;
    QTest::newRow("2") << 1 << StoreKeys::client335PlusCameraPatch2 << s.mouseDriftFixMode2()
                       << QStringLiteral("鼠标乱飘备用方案，两个方案确保只开启一个");
    QTest::newRow("3") << 2 << StoreKeys::client335PlusNoAfk << s.neverAFK()
                       << QStringLiteral("游戏中永远不进入AFK状态 (建议注册个新号测试一下服务器允不允许)");
    QTest::newRow("4") << 3 << StoreKeys::client335PlusLargeAddressAware << s.fourGbMemoryPatch() << laa;
    QTest::newRow("5") << 4 << StoreKeys::client335PlusAttackAnim << s.attackAnimationFix()
                       << QStringLiteral("修复右键/转身/死亡时攻击动作缺失或者异常问题");
    QTest::newRow("6") << 5 << StoreKeys::client335PlusSpellAnim << s.spellAnimationFix()
                       << QStringLiteral("修复一些引导类技能动画缺失问题");
    QTest::newRow("7") << 6 << StoreKeys::client335PlusNakedCharacter << s.nudeModelFix()
                       << QStringLiteral("修复角色偶尔变裸体问题");
    QTest::newRow("8") << 7 << StoreKeys::client335PlusMailPatch << s.mailEnhancement()
                       << QStringLiteral("减少邮件刷新显示间隔（不减少邮件运输时间，只是让角色显示邮件更灵敏）");
    // The last four cards carry only a title.
    QTest::newRow("9") << 8 << StoreKeys::client335PlusBlueMoon << s.blueMoon() << QString();
    QTest::newRow("10") << 9 << StoreKeys::client335PlusDeadChat << s.chatOnDeath() << QString();
    QTest::newRow("11") << 10 << StoreKeys::client335PlusWinModeToFullScreen << s.windowedFullscreenOptimization()
                        << QString();
    QTest::newRow("12") << 11 << StoreKeys::client335PlusAreaTriggerTimer << s.enhancedZoneTriggerSensitivity()
                        << QString();
}

void TestRealmListClientPages::cards335()
{
    QFETCH(int, position);
    QFETCH(StoreKeys, key);
    QFETCH(QString, title);
    QFETCH(QString, description);
    setUpRelease(ClientRelease::V335);
    auto page = makePage();
    const QList<QWidget*> cards = enhancementCards(page.get());
    QCOMPARE(cards.size(), 12);
    QWidget* card = cards.at(position);
    QStringList expected{title};
    if (!description.isEmpty())
        expected << description;
    // The title comes first, then the description, both read top to bottom.
    QCOMPARE(labelTexts(card), expected);
    QVERIFY(!switchOf(card)->isChecked());

    // Its switch stores its setting, and only that one is on.
    switchOf(card)->click();
    // With nothing stored before, one click writes every 3.3.5 key: 1 for this card's key and 0
    // for the rest.
    for (StoreKeys k : plus335Keys())
        QCOMPARE(Store::getInstance().getInt(k), std::optional<qint64>(k == key ? 1 : 0));
}

void TestRealmListClientPages::removeEnhancementsWritesEverySetting()
{
    QFETCH(ClientRelease, release);
    setUpRelease(release);
    const QString path = clientExe();
    Store store = Store::getInstance();
    store.setString(m_setup.clientPathKey, path);
    store.setString(m_setup.accountKey, "player");
    // Path, account and realm are stored to show that removal leaves them untouched.
    store.setString(m_setup.realmKey, kRealm);

    // Nothing stored yet: every setting reads 0, and a removal still writes each one.
    auto page = makePage();
    // Counts error notices raised while removing.
    QSignalSpy errors(&errAlert(), &Notice::notified);
    // Even with nothing stored, the removal writes 0 to each key, so every key reads back as a
    // value.
    page->findChild<QPushButton*>("removeEnhancementButton")->click();
    for (StoreKeys key : m_setup.plusKeys())
        QCOMPARE(store.getInt(key), std::optional<qint64>(0));

    // With some on: all off, and nothing else touched.
    const QList<StoreKeys> keys = m_setup.plusKeys();
    // The first and last cards are switched on, so the removal has values to turn off at both
    // ends.
    page->enhancementSwitch(keys.first())->click();
    page->enhancementSwitch(keys.last())->click();
    QCOMPARE(store.getInt(keys.last()), std::optional<qint64>(1));
    page->findChild<QPushButton*>("removeEnhancementButton")->click();
    for (StoreKeys key : keys) {
        QCOMPARE(store.getInt(key), std::optional<qint64>(0));
        // The switches follow the Store and show off.
        QVERIFY(!page->enhancementSwitch(key)->isChecked());
    }
    QCOMPARE(store.getString(m_setup.clientPathKey), std::optional<QString>(path));
    QCOMPARE(store.getString(m_setup.accountKey), std::optional<QString>("player"));
    QCOMPARE(store.getString(m_setup.realmKey), std::optional<QString>(kRealm));
    // Removal raises no error notice.
    QVERIFY(errors.isEmpty());
}

void TestRealmListClientPages::realmCardIsTheFamilys()
{
    QFETCH(ClientRelease, release);
    setUpRelease(release);
    auto page = makePage();
    auto* realm = page->findChild<SetRealmlistPage*>();
    QVERIFY(realm);
    // pressActionButton opens editing just as a click on the action button would.
    realm->pressActionButton();
    // No standby list is stored, so the plain address box is the one shown.
    QLineEdit* edit = page->findChild<QLineEdit*>("realmAddressEdit");
    QVERIFY(edit && edit->isVisible());
    QTest::keyClicks(edit, "SET realmlist \"logon.example.test\"");
    realm->pressActionButton();
    // The realm card writes its release's family key: realmlist70 for 2.4.3 and realmlist80 for
    // 3.3.5.
    QCOMPARE(Store::getInstance().getString(m_setup.realmKey), std::optional<QString>("logon.example.test"));
    // Nothing is written into a client folder or the proxy's folder by a change here.
    QVERIFY(!QFileInfo::exists(m_program + "/tools/velmo-proxy/realm.txt"));
}

void TestRealmListClientPages::launch243ReadsWhatThePageStored()
{
    setUpRelease(ClientRelease::V243);
    // The installed client's bytes are kept, so the patched copy's size can be compared with them.
    const QString exe = installPatchableClient(m_client, "Wow.exe", 0, kPatchable243Size);
    QVERIFY(!exe.isEmpty());
    const QByteArray original = readFile(exe);
    // A config file exists before the launch, and afterward it must also hold the account line.
    QVERIFY(writeFile(m_client + "/WTF/Config.wtf", "SET gxResolution \"1024x768\"\n"));
    Store::getInstance().setString(m_setup.realmKey, kRealm);

    {
        // The page lives only in this block, so whatever the launch reads must already be in the
        // Store once the page is gone.
        auto page = makePage();
        pickClientAndTypeAccount(page.get(), exe, "hero");
        // Return commits the typed account.
        QTest::keyClick(page->findChild<QLineEdit*>("accountEdit"), Qt::Key_Return);
        // Solution 2 of the drift fix and the large-address flag; solution 1 on and off again.
        page->enhancementSwitch(StoreKeys::client243PlusCameraPatch)->click();
        page->enhancementSwitch(StoreKeys::client243PlusCameraPatch)->click();
        page->enhancementSwitch(StoreKeys::client243PlusCameraPatchFov)->click();
        page->enhancementSwitch(StoreKeys::client243PlusLargeAddressAware)->click();
    }

    // Error notices from the launch are counted from here on.
    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    // BusyLog's callbacks go in as the busy start and end, and waitForBusyOff later waits for the
    // end.
    start243Button(busy.on(), busy.off());
    // The 2.4.3 launch runs a patched copy named WowClassic.exe beside the original.
    const QString copy = clientExe("WowClassic.exe");
    QVERIFY(waitForRecordedCalls(copy, 1));
    QVERIFY(waitForBusyOff(busy));
    const QByteArray bytes = readFile(copy);
    // Patching keeps the file size.
    QCOMPARE(bytes.size(), original.size());
    // The large-address setting sets bit 0x20 of the byte at kLargeAddressByte.
    QVERIFY((bytes[kLargeAddressByte] & 0x20) != 0);
    // Drift fix 2 writes fovBytes at kFovOffset.
    QCOMPARE(bytes.mid(Client243Plus::kFovOffset, Client243Plus::fovBytes().size()), Client243Plus::fovBytes());
    // The account typed on the page reaches the config file.
    QVERIFY(readFile(m_client + "/WTF/Config.wtf").contains("SET accountName \"hero\""));
    QCOMPARE(texts(errors), QStringList());
}

void TestRealmListClientPages::launch335ReadsWhatThePageStored()
{
    setUpRelease(ClientRelease::V335);
    const QString exe = installPatchableClient(m_client, "Wow.exe", 0, kPatchable243Size);
    QVERIFY(!exe.isEmpty());
    FakeToolScript script;
    script.exitAfterMs = 200;
    // A fake launcher that exits after 200 ms is installed under the program folder in place of
    // the real one.
    const QString launcher = installFakeTool(m_program, "plus_wow_launcher_335.exe", script);
    m_fx.endStartsAtTearDown(launcher);
    QVERIFY(writeFile(m_client + "/WTF/Config.wtf", "SET gxResolution \"1024x768\"\n"));
    Store::getInstance().setString(m_setup.realmKey, kRealm);

    {
        auto page = makePage();
        pickClientAndTypeAccount(page.get(), exe, "hero");
        // The second click on the account button saves the typed account.
        page->findChild<QPushButton*>("accountButton")->click();
        // Cards 1, 2 (both drift fixes), 5, 10 and 12 on screen.
        const QList<QWidget*> cards = enhancementCards(page.get());
        // Positions 0, 1, 4, 9 and 11 are drift fix 1, drift fix 2, attack animation, dead chat
        // and zone trigger in the cards335 order.
        for (int position : {0, 1, 4, 9, 11})
            switchOf(cards.at(position))->click();
    }

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    start335Button(busy.on(), busy.off());
    QVERIFY(waitForRecordedCalls(launcher, 1));
    // Once busy is off, the launcher's first recorded call is final. It holds the exe path, then 1
    // at drift fix 1, attack, drift fix 2, zone trigger and dead chat, and 0 for the other six
    // flags.
    QVERIFY(waitForBusyOff(busy));
    // Arguments 2 to 12: drift fix 1, no AFK, windowed full screen, attack, spell, drift fix 2,
    // nude model, mail, zone trigger, blue moon, dead chat.
    QCOMPARE(readRecordedArgs(launcher).value(0),
             QStringList({exe, "1", "0", "0", "1", "0", "1", "0", "0", "1", "0", "1"}));
    // The account saved on the page reaches the config file before the launcher starts.
    QVERIFY(readFile(m_client + "/WTF/Config.wtf").contains("SET accountName \"hero\""));
    QCOMPARE(texts(errors), QStringList());
}

void TestRealmListClientPages::screenshots()
{
    // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the pages at the content sizes of
    // the largest and the smallest window.
    const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
    // Skipped unless a folder is given, so normal runs write no files.
    if (dir.isEmpty())
        QSKIP("set ZORVU_SHOT_DIR to save screenshots");
    // As the player sees them: in the program's theme.
    AppTheme::instance().apply(*qApp);
    // Both releases are shot, each with a stored path, a realm and its first enhancement on, so
    // the pages show filled-in values.
    for (ClientRelease release : {ClientRelease::V243, ClientRelease::V335}) {
        setUpRelease(release);
        Store store = Store::getInstance();
        store.setString(m_setup.clientPathKey, "C:\\Games\\World of Warcraft 3.3.5a\\Wow.exe");
        store.setString(m_setup.realmKey, kRealm);
        store.setInt(m_setup.plusKeys().first(), 1);
        const QString name = release == ClientRelease::V243 ? "243" : "335";
        // The two sizes are the content areas of the largest and smallest window.
        for (const QSize size : {QSize(1660, 980), QSize(940, 700)}) {
            auto page = newPage(release);
            page->resize(size);
            page->show();
            // Gives the shown page time to lay out and paint before grabbing.
            QTest::qWait(400);
            auto* scroll = page->findChild<QScrollArea*>();
            // For example, release 335 at 940 by 700 gives <dir>/page_335_940x700.
            const QString base = QStringLiteral("%1/page_%2_%3x%4").arg(dir, name).arg(size.width()).arg(size.height());
            QVERIFY(page->grab().save(base + ".png"));
            // The scroll area's inner widget is grabbed whole, so the column image includes the
            // parts scrolled out of view.
            QVERIFY(scroll->widget()->grab().save(base + "_column.png"));
        }
    }
}

// The moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestRealmListClientPages)
#include "tst_realm_list_client_pages.moc"
