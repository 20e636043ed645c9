/*
 * Drives Start112Page the way a user would and checks what it stores, shows and writes to disk.
 * Each test starts from cleared settings, a fresh fixture folder and a fake file picker, and
 * builds the page inside a shown window. The tests click switches and buttons, paste into fields,
 * and then compare the page's labels and info bars, the Store values and the files in the client
 * folder. File work for the d3d9.dll and dxvk.conf pair and for the monitor fix runs
 * asynchronously, so those tests wait on the page's signals. The last test goes from the page
 * through start112Button to a recorded call of a patch launcher.
 */
#include "launch_fixture.h"

#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "launch/client_112_plus.h"
#include "launch/client_page_cards.h"
#include "launch/launch_112.h"
#include "launch/launch_common.h"
#include "launch/start112_page.h"
#include "support/free_port.h"
#include "ui/file_pickers.h"
#include "ui/info_bar.h"
#include "ui/toggle_switch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// Replaces the whole text in one edit, as a paste over a selection does.
void replaceText(QLineEdit* edit, const QString& text)
{
    // Selecting everything first makes the new text replace the old in a single change, so the
    // field checks the final value only and never an intermediate one.
    edit->selectAll();
    // An empty replacement is done with Backspace on the selection, so the field still receives
    // one deleting edit.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        edit->insert(text);
}

// Returns only the titles of Error-severity bars, so other kinds of bar on the page never affect
// the comparisons.
QStringList errorBars(QWidget* page)
{
    QStringList titles;
    for (InfoBar* bar : page->findChildren<InfoBar*>()) {
        if (bar->severity() == InfoBarSeverity::Error)
            titles << bar->title();
    }
    return titles;
}

// The fourteen switch keys; together with the nameplate range they make up the fifteen values that
// the page writes together.
const QList<StoreKeys> kSwitchKeys{
    StoreKeys::client112PlusQuickLoot,         StoreKeys::client112PlusMaxCameraDistance,
    StoreKeys::client112PlusFov,               StoreKeys::client112PlusSoundChannel,
    StoreKeys::client112PlusSoundBackground,   StoreKeys::client112PlusLargeAddressAware2,
    StoreKeys::client112PlusFarClip,           StoreKeys::client112PlusGrassDistance,
    StoreKeys::client112PlusNamPower,          StoreKeys::client112PPatcher,
    StoreKeys::client112CameraSkipFix,         StoreKeys::client112PlusSuperWoW,
    StoreKeys::client112PlusVanillaMultiMonitorFix, StoreKeys::client112PlusUnitXP_SP3,
};

} // namespace

class TestPage112 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshSettingsShowDefaults();
    void executablePicker_data();
    void executablePicker();
    void nameplateField_data();
    void nameplateField();
    void storedNameplateAboveFortyShowsForty();
    void switchesStoreAtOnce();
    void removeEnhancementsResetsAllFifteen();
    void dxvkInstallAndRemoval();
    void dxvkWithoutClientPathCopiesNothing();
    void monitorFixFileFollowsTheSwitch();
    void monitorFixWithoutClientPathOnlyStores();
    void accountIsStoredOnEnterAndOnSave();
    void launchReadsWhatThePageStored();

private:
    Start112Page* makePage();
    ToggleSwitch* switchFor(StoreKeys key) const { return m_page->enhancementSwitch(key); }
    QLineEdit* nameplate() const { return m_page->findChild<QLineEdit*>("nameplateField"); }
    QString dxvkStatus() const { return m_page->findChild<QLabel*>("dxvkStatus")->text(); }
    QPushButton* dxvkButton() const { return m_page->findChild<QPushButton*>("dxvkButton"); }
    QString clientExe() const { return m_client + "/WoW.exe"; }

    LaunchFixture m_fx;
    QString m_program;
    QString m_client;
    // Installed once in initTestCase and reset in init; answer is what the next file dialog
    // returns, and an empty answer acts as a cancel.
    FakePickers m_pickers;
    // Owns the page through Qt parenting, so resetting it destroys m_page as well.
    std::unique_ptr<QWidget> m_window;
    Start112Page* m_page = nullptr;
};

void TestPage112::initTestCase()
{
    // The picker is a member of the test object, so it outlives every page built during the run.
    setFilePickers(&m_pickers);
}

void TestPage112::init()
{
    QVERIFY(m_fx.setUp());
    m_program = m_fx.program();
    m_client = m_fx.path("client");
    QVERIFY(QDir().mkpath(m_client));
    // These three tool files are the sources that installs and the monitor fix copy; the tests
    // compare the copies against these exact contents.
    QVERIFY(writeFile(m_program + "/tools/plus_112/d3d9.dll", "new d3d9"));
    QVERIFY(writeFile(m_program + "/tools/plus_112/dxvk.conf", "new conf"));
    QVERIFY(writeFile(m_program + "/tools/plus_112/VMMFix_preferred_monitor.txt", "monitor 2"));

    setCurrentClientVersionType(ClientType::V112);
    // Every key is removed, so each test starts from defaults and the first test can check that
    // nothing gets stored.
    removeSettings(allStoreKeys());
    m_pickers.reset();
}

void TestPage112::cleanup()
{
    // The window is deleted before the fixture is torn down, so no page is left pointing into the
    // fixture's folders.
    m_window.reset();
    m_page = nullptr;
    m_fx.tearDown();
}

Start112Page* TestPage112::makePage()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1100, 800);
    m_page = new Start112Page(m_window.get());
    m_page->setGeometry(0, 0, 1100, 800);
    // The window is shown so that isVisible() on the page's children reflects their real state.
    m_window->show();
    return m_page;
}

void TestPage112::freshSettingsShowDefaults()
{
    makePage();
    QCOMPARE(m_page->findChild<QLabel*>("clientPathLabel")->text(), QStringLiteral("- 路径未设置 -"));
    QCOMPARE(m_page->findChild<QLabel*>("accountLabel")->text(),
             QStringLiteral("- ") + S::current().optional() + QStringLiteral(" -"));
    // With nothing stored, the nameplate range shows 20 and every switch is off.
    QCOMPARE(nameplate()->text(), "20");
    QCOMPARE(dxvkStatus(), QStringLiteral("- 客户端未设置 -"));
    QCOMPARE(dxvkButton()->text(), QStringLiteral("安装引擎"));
    for (StoreKeys key : kSwitchKeys) {
        QVERIFY2(switchFor(key), qPrintable(storeKeyName(key)));
        QVERIFY(!switchFor(key)->isChecked());
        QCOMPARE(switchFor(key)->content(), S::current().Close());
    }
    // Showing the page stores nothing.
    for (StoreKeys key : allStoreKeys())
        QVERIFY2(!Store::getInstance().getInt(key) && !Store::getInstance().getString(key), qPrintable(storeKeyName(key)));
}

void TestPage112::executablePicker_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("WoW.exe") << "WoW.exe" << true;
    // The file name is matched without regard to case, so both spellings are accepted.
    QTest::newRow("in capitals") << "WOW.EXE" << true;
    QTest::newRow("in small letters") << "wow.exe" << true;
    QTest::newRow("the patched copy") << "WowClassic.exe" << false;
    QTest::newRow("another program") << "Launcher.exe" << false;
    // Only the last path component is matched, so a folder called WoW.exe does not count.
    QTest::newRow("WoW.exe as a folder name") << "WoW.exe/run.exe" << false;
}

void TestPage112::executablePicker()
{
    QFETCH(QString, picked);
    QFETCH(bool, accepted);

    // A previous path is stored first, so that a refused pick can be seen keeping it.
    Store::getInstance().setString(StoreKeys::clientPath_112, "/old/WoW.exe");
    makePage();
    m_pickers.answer = m_client + '/' + picked;
    m_page->findChild<QPushButton*>("clientPathButton")->click();
    QCOMPARE(m_pickers.fileCalls, 1);
    QCOMPARE(m_pickers.lastGroup.label, QStringLiteral("客户端"));
    // One file dialog is opened, with a single filter group that allows only the exe extension.
    QCOMPARE(m_pickers.lastGroup.extensions, QStringList{"exe"});

    // A refused pick leaves /old/WoW.exe in the store, on the page and in the label, and adds one
    // error bar.
    const QString expected = accepted ? m_pickers.answer : QStringLiteral("/old/WoW.exe");
    QCOMPARE(Store::getInstance().string(StoreKeys::clientPath_112), expected);
    QCOMPARE(m_page->clientPath(), expected);
    QCOMPARE(m_page->findChild<QLabel*>("clientPathLabel")->text(), expected);
    QCOMPARE(errorBars(m_page), accepted ? QStringList() : QStringList{QStringLiteral("路径设置错误，请选择: 游戏目录\\WoW.exe")});
    if (accepted)
        QVERIFY(Store::getInstance().getString(StoreKeys::accountName).has_value()); // the account goes along

    // A cancelled pick changes nothing.
    m_pickers.answer.clear();
    m_page->findChild<QPushButton*>("clientPathButton")->click();
    QCOMPARE(Store::getInstance().string(StoreKeys::clientPath_112), expected);
}

// The field accepts 1 through 40; anything else, text and an empty field included, is refused.
void TestPage112::nameplateField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("40") << "40" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("41") << "41" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("negative") << "-5" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("emptied") << "" << false;
}

void TestPage112::nameplateField()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    // Quick loot is stored as 1 so the test can show that a refused entry does not reset the other
    // values written with it.
    Store::getInstance().setInt(StoreKeys::client112PlusNameplateRange, 25);
    Store::getInstance().setInt(StoreKeys::client112PlusQuickLoot, 1);
    makePage();
    QCOMPARE(nameplate()->text(), "25");

    replaceText(nameplate(), typed);
    const QString shown = accepted ? typed : QStringLiteral("25");
    QCOMPARE(nameplate()->text(), shown);
    // The stored range follows what is shown: typing 41 leaves "25" in the field, and
    // "25".toLongLong() gives the 25 that is stored.
    QCOMPARE(Store::getInstance().integer(StoreKeys::client112PlusNameplateRange), shown.toLongLong());
    QCOMPARE(errorBars(m_page), accepted ? QStringList() : QStringList{QStringLiteral("请输入数字,长度在1-40之间")});
    // A refusal writes the unchanged values; nothing else moved.
    QCOMPARE(Store::getInstance().integer(StoreKeys::client112PlusQuickLoot), 1);
}

void TestPage112::storedNameplateAboveFortyShowsForty()
{
    Store::getInstance().setInt(StoreKeys::client112PlusNameplateRange, 55);
    makePage();
    // A stored 55 is clamped to 40 for display, but the store keeps 55 until the next write.
    QCOMPARE(nameplate()->text(), "40");
    QCOMPARE(Store::getInstance().integer(StoreKeys::client112PlusNameplateRange), 55);
    // The next write of the enhancements stores what the page shows.
    switchFor(StoreKeys::client112PlusQuickLoot)->click();
    // A switch click writes every value again, so the clamped 40 replaces the stored 55.
    QCOMPARE(Store::getInstance().integer(StoreKeys::client112PlusNameplateRange), 40);
}

void TestPage112::switchesStoreAtOnce()
{
    makePage();
    Store store = Store::getInstance();
    for (StoreKeys key : kSwitchKeys) {
        // Clicking this switch starts file work, which monitorFixFileFollowsTheSwitch covers.
        if (key == StoreKeys::client112PlusVanillaMultiMonitorFix)
            continue; // has its own file work, tested below
        switchFor(key)->click();
        QCOMPARE(store.getInt(key), std::optional<qint64>(1));
        QVERIFY(switchFor(key)->isChecked());
        QCOMPARE(switchFor(key)->content(), S::current().Open());
    }
    // All fifteen are written each time, the nameplate range with them.
    QCOMPARE(store.getInt(StoreKeys::client112PlusNameplateRange), std::optional<qint64>(20));
    // This switch was never clicked, yet it now holds 0, which shows that each click writes every
    // switch value.
    QCOMPARE(store.getInt(StoreKeys::client112PlusVanillaMultiMonitorFix), std::optional<qint64>(0));

    switchFor(StoreKeys::client112PlusFarClip)->click();
    // Turning one switch off changes only its own value; grass distance stays at 1.
    QCOMPARE(store.integer(StoreKeys::client112PlusFarClip), 0);
    QCOMPARE(store.integer(StoreKeys::client112PlusGrassDistance), 1);

    // A fresh page shows what was stored.
    m_window.reset();
    makePage();
    QVERIFY(!switchFor(StoreKeys::client112PlusFarClip)->isChecked());
    QVERIFY(switchFor(StoreKeys::client112PlusUnitXP_SP3)->isChecked());
}

void TestPage112::removeEnhancementsResetsAllFifteen()
{
    Store store = Store::getInstance();
    store.setString(StoreKeys::clientPath_112, clientExe());
    for (StoreKeys key : kSwitchKeys)
        store.setInt(key, 1);
    store.setInt(StoreKeys::client112PlusNameplateRange, 33);
    // Enhancement files are placed in the client folder so the test can check that removing the
    // enhancements leaves files alone.
    QVERIFY(writeFile(m_client + "/d3d9.dll", "d3d9"));
    QVERIFY(writeFile(m_client + "/dxvk.conf", "conf"));
    QVERIFY(writeFile(m_client + "/VMMFix_preferred_monitor.txt", "monitor"));
    makePage();
    QCOMPARE(dxvkStatus(), QStringLiteral("已安装"));

    m_page->findChild<QPushButton*>("removeEnhancementButton")->click();
    for (StoreKeys key : kSwitchKeys) {
        QCOMPARE(store.getInt(key), std::optional<qint64>(0));
        QVERIFY(!switchFor(key)->isChecked());
    }
    // Reset puts the nameplate back to its default of 20, not to the 33 stored before.
    QCOMPARE(store.getInt(StoreKeys::client112PlusNameplateRange), std::optional<qint64>(20));
    QCOMPARE(nameplate()->text(), "20");
    // No file is touched.
    QCOMPARE(dxvkStatus(), QStringLiteral("已安装"));
    QVERIFY(QFileInfo::exists(m_client + "/d3d9.dll"));
    QVERIFY(QFileInfo::exists(m_client + "/VMMFix_preferred_monitor.txt"));
}

void TestPage112::dxvkInstallAndRemoval()
{
    Store::getInstance().setString(StoreKeys::clientPath_112, clientExe());
    // Only the configuration: not installed; an install replaces it.
    QVERIFY(writeFile(m_client + "/dxvk.conf", "old conf"));
    makePage();
    // dxvk.conf on its own does not count as installed; with d3d9.dll present as well, as in the
    // removal test, the status says installed.
    QCOMPARE(dxvkStatus(), QStringLiteral("- 未安装 -"));
    QCOMPARE(dxvkButton()->text(), QStringLiteral("安装引擎"));

    auto* card = m_page->findChild<DxvkCard*>("dxvkCard");
    // The spy is reused for every step; each wait() returns on the next workFinished, so each step
    // has to emit it once.
    QSignalSpy done(card, &DxvkCard::workFinished);
    dxvkButton()->click();
    QVERIFY(done.wait(5000));
    QCOMPARE(readFile(m_client + "/d3d9.dll"), QByteArray("new d3d9"));
    // The install overwrote the old dxvk.conf with the tools' copy.
    QCOMPARE(readFile(m_client + "/dxvk.conf"), QByteArray("new conf"));
    QCOMPARE(dxvkStatus(), QStringLiteral("已安装"));
    QCOMPARE(dxvkButton()->text(), QStringLiteral("卸载引擎"));

    dxvkButton()->click();
    QVERIFY(done.wait(5000));
    QVERIFY(!QFileInfo::exists(m_client + "/d3d9.dll"));
    QVERIFY(!QFileInfo::exists(m_client + "/dxvk.conf"));
    QCOMPARE(dxvkStatus(), QStringLiteral("- 未安装 -"));
    // The tools' own copies stay.
    QVERIFY(QFileInfo::exists(m_program + "/tools/plus_112/d3d9.dll"));

    // A missing source stops the install: the flag stays and nothing is half there.
    QVERIFY(QFile::remove(m_program + "/tools/plus_112/d3d9.dll"));
    dxvkButton()->click();
    // The failed install still emits workFinished, which is why the wait succeeds here.
    QVERIFY(done.wait(5000));
    QCOMPARE(dxvkStatus(), QStringLiteral("- 未安装 -"));
    QVERIFY(!QFileInfo::exists(m_client + "/dxvk.conf"));
}

void TestPage112::dxvkWithoutClientPathCopiesNothing()
{
    makePage();
    dxvkButton()->click();
    // The error bar is checked straight after the click, so it is raised synchronously before any
    // file work starts.
    QCOMPARE(errorBars(m_page), QStringList{QStringLiteral("安装失败: 请先在 ”启动游戏“ 中设置客户端地址!")});
    // The short wait gives any stray asynchronous copy time to show up before the folder is
    // listed.
    QTest::qWait(100);
    QCOMPARE(QDir(m_client).entryList(QDir::Files), QStringList());
    QCOMPARE(dxvkStatus(), QStringLiteral("- 客户端未设置 -"));
}

void TestPage112::monitorFixFileFollowsTheSwitch()
{
    Store::getInstance().setString(StoreKeys::clientPath_112, clientExe());
    makePage();
    // The switch's file work is asynchronous; monitorFixSettled marks the end of each toggle.
    QSignalSpy settled(m_page, &Start112Page::monitorFixSettled);
    const QString file = m_client + "/VMMFix_preferred_monitor.txt";
    ToggleSwitch* toggle = switchFor(StoreKeys::client112PlusVanillaMultiMonitorFix);

    toggle->click();
    QVERIFY(settled.wait(5000));
    // The copy in the client holds the tools' contents.
    QCOMPARE(readFile(file), QByteArray("monitor 2"));
    QCOMPARE(Store::getInstance().integer(StoreKeys::client112PlusVanillaMultiMonitorFix), 1);
    QVERIFY(toggle->isChecked());

    toggle->click();
    QVERIFY(settled.wait(5000));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(Store::getInstance().getInt(StoreKeys::client112PlusVanillaMultiMonitorFix), std::optional<qint64>(0));
    QVERIFY(!toggle->isChecked());

    // Off again with no file there: only the settings are written.
    Store::getInstance().setInt(StoreKeys::client112PlusVanillaMultiMonitorFix, 1);
    m_window.reset();
    makePage();
    QSignalSpy settledAgain(m_page, &Start112Page::monitorFixSettled);
    switchFor(StoreKeys::client112PlusVanillaMultiMonitorFix)->click();
    QVERIFY(settledAgain.wait(5000));
    QCOMPARE(Store::getInstance().integer(StoreKeys::client112PlusVanillaMultiMonitorFix), 0);
}

void TestPage112::monitorFixWithoutClientPathOnlyStores()
{
    makePage();
    QSignalSpy settled(m_page, &Start112Page::monitorFixSettled);
    switchFor(StoreKeys::client112PlusVanillaMultiMonitorFix)->click();
    // Without a client path the signal may already have fired during the click, so an emission
    // that was already counted is accepted as well as a later one.
    QVERIFY(settled.count() == 1 || settled.wait(5000));
    QCOMPARE(Store::getInstance().integer(StoreKeys::client112PlusVanillaMultiMonitorFix), 1);
    // No file anywhere but the tools' own.
    QCOMPARE(QDir(m_client).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(m_program).entryList(QDir::Files), QStringList());
    // The root path is where an empty client folder joined with the file name would point.
    QVERIFY(!QFileInfo::exists("/VMMFix_preferred_monitor.txt"));

    switchFor(StoreKeys::client112PlusVanillaMultiMonitorFix)->click();
    // Read right after the click with no wait, so turning the switch off here stores at once.
    QCOMPARE(Store::getInstance().integer(StoreKeys::client112PlusVanillaMultiMonitorFix), 0);
    QVERIFY(QFileInfo::exists(m_program + "/tools/plus_112/VMMFix_preferred_monitor.txt"));
}

void TestPage112::accountIsStoredOnEnterAndOnSave()
{
    Store::getInstance().setString(StoreKeys::clientPath_112, clientExe());
    makePage();
    auto* edit = m_page->findChild<QLineEdit*>("accountEdit");
    auto* button = m_page->findChild<QPushButton*>("accountButton");
    auto* label = m_page->findChild<QLabel*>("accountLabel");
    // The account edit stays hidden until the button opens it, and the button then reads Save.
    QVERIFY(!edit->isVisible());

    button->click();
    QVERIFY(edit->isVisible());
    QCOMPARE(button->text(), S::current().Save());
    QTest::keyClicks(edit, "hero");
    // Typing alone stores nothing.
    QVERIFY(!Store::getInstance().getString(StoreKeys::accountName));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(Store::getInstance().string(StoreKeys::accountName), "hero");
    // Storing the account keeps the client path that was already set.
    QCOMPARE(Store::getInstance().string(StoreKeys::clientPath_112), clientExe());
    QVERIFY(!edit->isVisible());
    QCOMPARE(label->text(), "hero");

    button->click();
    // Selecting all before typing makes "mage" replace "hero" instead of being appended to it.
    edit->selectAll();
    QTest::keyClicks(edit, "mage");
    // A second click on the Save button stores the account in the same way as Return.
    button->click();
    QCOMPARE(Store::getInstance().string(StoreKeys::accountName), "mage");
    QCOMPARE(label->text(), "mage");
}

void TestPage112::launchReadsWhatThePageStored()
{
    // A client long enough for the field-of-view patch, and the patch launcher.
    const QString exe = installPatchableClient(m_client, "WoW.exe");
    QVERIFY(!exe.isEmpty());
    const QString launcher = m_fx.installPatchLauncher();
    QVERIFY(!launcher.isEmpty());
    // A Config.wtf is seeded so that the launch has a file to add the account line to.
    QVERIFY(writeFile(m_client + "/WTF/Config.wtf", "SET gxResolution \"1024x768\"\n"));
    // A free port is stored for the proxy so that the launch does not collide with another
    // listener.
    Store::getInstance().setInt(StoreKeys::cm112ProxyPort, freePort());
    // Keeps the realm list from being restored during the test, so realmlist.wtf can still be read
    // at the end.
    setRealmListRestoreDelay(1h);

    makePage();
    // The picker returns the executable that installPatchableClient made, so the launch works on a
    // client that can be patched.
    m_pickers.answer = exe;
    m_page->findChild<QPushButton*>("clientPathButton")->click();
    auto* realmButton = m_page->findChild<QPushButton*>("realmActionButton");
    realmButton->click();
    QTest::keyClicks(m_page->findChild<QLineEdit*>("realmAddressEdit"), "SET realmlist logon.example.test:3725");
    realmButton->click();
    m_page->findChild<QPushButton*>("accountButton")->click();
    QTest::keyClicks(m_page->findChild<QLineEdit*>("accountEdit"), "hero");
    m_page->findChild<QPushButton*>("accountButton")->click();
    switchFor(StoreKeys::client112PlusQuickLoot)->click();
    switchFor(StoreKeys::client112PlusFov)->click();
    switchFor(StoreKeys::client112PlusSuperWoW)->click();
    // The nameplate range is set to 33, which shows up in the launcher's arguments.
    replaceText(nameplate(), "33");

    BusyLog busy;
    // The busy callbacks are recorded so the test can wait until the launch reports that it is no
    // longer busy.
    start112Button(busy.on(), busy.off());
    QVERIFY(waitForBusyOff(busy));
    QVERIFY(waitForRecordedCalls(launcher, 1));
    // The launcher gets the WowClassic.exe path in the client folder, followed by fifteen values;
    // the 33 from the nameplate field is the second of them.
    QCOMPARE(readRecordedArgs(launcher).value(0),
             QStringList({m_client + "/WowClassic.exe", "1", "33", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                          "1", "0", "0"}));
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), QByteArray("SET realmlist logon.example.test:3725"));
    QVERIFY(readFile(m_client + "/WTF/Config.wtf").contains("SET accountName \"hero\""));
}

// QTEST_MAIN supplies main(); the moc include below is needed because the Q_OBJECT test class is
// declared in this .cpp file.
QTEST_MAIN(TestPage112)
#include "tst_page112.moc"
