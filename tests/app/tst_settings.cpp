// The settings page inside the frame, against a fake service: language and font choices,
// the beta push, the version check and the links.

#include "app/home_frame.h"
#include "app/router.h"
#include "app/settings_page.h"
#include "core/account/token_store.h"
#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/built_in.h"
#include "core/net/version_check.h"
#include "core/settings/store.h"
#include "fake_hosts.h"
#include "support/memory_token_store.h"
#include "ui/app_theme.h"
#include "ui/content_dialog.h"
#include "ui/drop_down_button.h"
#include "ui/menu_flyout.h"
#include "ui/navigation_view.h"
#include "ui/page.h"
#include "ui/toggle_switch.h"
#include "ui/web_link.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// Route the fake primary host answers for version checks; tests script a reply for it and count
// the requests that reach it.
const QString kVersionPath = QStringLiteral("/api/index/get_new_version_info");

// Triggers the flyout item whose text matches exactly, as a click on it would, and fails the test
// when no item carries that text.
void choose(DropDownButton* picker, const QString& text)
{
    QVERIFY(picker);
    for (QAction* item : picker->menuFlyout()->items()) {
        if (item->text() == text) {
            item->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item ") + text));
}

} // namespace

// Each test gets a fresh frame and an erased store from init(). The fake hosts, the token store
// and the two recording openers are set once for the whole run.
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHosts> m_hosts;
    // Built anew in init() and destroyed in cleanup(), so no page state carries from one test to
    // the next.
    std::unique_ptr<MyHomePage> m_frame;
    // Every address handed to the web opener, in click order; the links test compares the whole
    // list.
    QStringList m_browsed;
    // Every address handed to the URL opener, which the cache-folder row uses.
    QStringList m_opened;

    // Searches all of the frame's descendants, so it is null while the router shows some other
    // page.
    SettingsPage* page() const { return m_frame->findChild<SettingsPage*>(); }
    template <typename T>
    T* child(const char* name) const
    {
        // A null page gives a null child, so an assertion on the result also catches a page that
        // was never shown.
        SettingsPage* p = page();
        return p ? p->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QString stored(StoreKeys key) const { return Store::getInstance().getString(key).value_or(QStringLiteral("<none>")); }

    // Shows the settings page anew, built from what is stored now.
    void openSettings()
    {
        // Going to "/" first makes "/settings" a real change of route, so the page is built again
        // from the store.
        router().go(QStringLiteral("/"));
        router().go(QStringLiteral("/settings"));
        QTRY_VERIFY(page() && page()->isBuilt());
    }

private slots:
    void initTestCase()
    {
        // An in-memory token store with fresh shared state keeps tokens out of any system keyring.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        // Records the address and reports success without starting a browser.
        setWebOpener([this](const QUrl& url) {
            m_browsed << url.toString();
            return true;
        });
        setUrlOpener([this](const QUrl& url) {
            m_opened << url.toString();
            return true;
        });
        // One fake service for the whole run; init() clears its scripts and request log before
        // each test.
        m_hosts = std::make_unique<FakeHosts>();
        // The expected texts such as "设置" and "默认字体" assume this Chinese locale.
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
    }

    void init()
    {
        // Every test starts from an empty store, the Chinese locale and the default font, which
        // the empty family name selects.
        Store::erase();
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        AppTheme::instance().setFont(QString());
        m_browsed.clear();
        m_opened.clear();
        // Clearing the request log means counts such as the two version requests in the beta test
        // only see this test's own requests.
        m_hosts->primary.clearScripts();
        m_hosts->primary.clearRequests();
        m_frame = std::make_unique<MyHomePage>();
        m_frame->resize(1200, 800);
        m_frame->show();
        // Mouse clicks only land once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void cleanup()
    {
        // The router is left at "/" so the next openSettings() starts from the same route.
        m_frame.reset();
        router().go(QStringLiteral("/"));
    }

    void anUnknownLanguageFollowsTheSystemAndIsStoredEmpty()
    {
        // "fr" is not among the picker's choices, so the page falls back to following the system.
        Store::getInstance().setString(StoreKeys::language, QStringLiteral("fr"));
        openSettings();
        QCOMPARE(child<DropDownButton>("languagePicker")->title(), QStringLiteral("跟随系统"));
        // Any save writes the language back, as the empty text.
        choose(child<DropDownButton>("fontPicker"), QStringLiteral("默认字体"));
        QCOMPARE(stored(StoreKeys::language), QString());
    }

    void englishRetranslatesTheOpenWindow()
    {
        openSettings();
        // Reads the navigation pane's item titles, so they can be compared before and after the
        // language switch.
        const auto paneTitles = [this] {
            QStringList titles;
            for (const PaneItem& item : m_frame->navigationView()->items())
                titles << item.title;
            return titles;
        };
        const QStringList chineseTitles = paneTitles();
        QCOMPARE(page()->findChild<PageHeader*>()->title(), QStringLiteral("设置"));
        choose(child<DropDownButton>("languagePicker"), QStringLiteral("english"));
        QCOMPARE(stored(StoreKeys::language), QStringLiteral("en"));
        // The string table switches at once; the widgets catch up later, hence the waiting
        // comparisons below.
        QCOMPARE(S::current().settings(), QStringLiteral("Settings"));
        QTRY_COMPARE(page()->findChild<PageHeader*>()->title(), QStringLiteral("Settings"));
        QTRY_COMPARE(child<QPushButton>("checkForUpdates")->text(), QStringLiteral("Check for Updates"));
        QCOMPARE(child<DropDownButton>("languagePicker")->title(), QStringLiteral("english"));
        // The pane around the page follows too.
        QTRY_VERIFY(paneTitles() != chineseTitles);
        // On failure the message lists every pane title, joined by "|".
        QVERIFY2(paneTitles().contains(S::current().bossKiller()), qPrintable(paneTitles().join(u'|')));

        choose(child<DropDownButton>("languagePicker"), QStringLiteral("中文"));
        QCOMPARE(stored(StoreKeys::language), QStringLiteral("zh"));
        QTRY_COMPARE(page()->findChild<PageHeader*>()->title(), QStringLiteral("设置"));
    }

    void aFontChoiceAppliesAtOnceAndShowsAgain()
    {
        openSettings();
        QCOMPARE(child<DropDownButton>("fontPicker")->title(), QStringLiteral("默认字体"));
        choose(child<DropDownButton>("fontPicker"), QStringLiteral("操作系统内-黑体"));
        // The shown choice maps to the family "SimHei", which is applied to the whole application
        // at once.
        QCOMPARE(AppTheme::instance().font(), QStringLiteral("SimHei"));
        QCOMPARE(QApplication::font().families().value(0), QStringLiteral("SimHei"));
        QCOMPARE(stored(StoreKeys::font), QStringLiteral("SimHei"));
        // The save wrote every value of the page, the proxy flag as it was read.
        QCOMPARE(Store::getInstance().getInt(StoreKeys::enableTestVersion), std::optional<qint64>(0));
        QCOMPARE(Store::getInstance().getInt(StoreKeys::openZorVuAwsProxy), std::optional<qint64>(0));

        // A new frame builds its page from the store alone, so the picker's title proves the font
        // was stored.
        m_frame.reset();
        m_frame = std::make_unique<MyHomePage>();
        m_frame->show();
        openSettings();
        QCOMPARE(child<DropDownButton>("fontPicker")->title(), QStringLiteral("操作系统内-黑体"));
    }

    void theProxyFlagIsWrittenBackAsRead()
    {
        // 5 is what the page reads when it is built.
        Store::getInstance().setInt(StoreKeys::openZorVuAwsProxy, 5);
        openSettings();
        // Writing 9 behind the page's back shows that a save writes back the value read (5), not
        // the current one.
        Store::getInstance().setInt(StoreKeys::openZorVuAwsProxy, 9);
        choose(child<DropDownButton>("fontPicker"), QStringLiteral("操作系统内-微软雅黑"));
        QCOMPARE(Store::getInstance().getInt(StoreKeys::openZorVuAwsProxy), std::optional<qint64>(5));
        QCOMPARE(stored(StoreKeys::font), QStringLiteral("Microsoft YaHei"));
    }

    void theBetaPushStoresAndChecksOnlyWhenOn()
    {
        // Offering the running version makes every check end with "no update needed".
        m_hosts->primary.on(kVersionPath, envelope({{"version", getVersion()}}));
        openSettings();
        ToggleSwitch* beta = child<ToggleSwitch>("betaSwitch");
        QVERIFY(beta && !beta->isChecked());
        // The switch's label follows its state: Close while off, Open while on.
        QCOMPARE(beta->content(), S::current().Close());
        QTest::mouseClick(beta, Qt::LeftButton);
        QCOMPARE(beta->content(), S::current().Open());
        QCOMPARE(Store::getInstance().getInt(StoreKeys::enableTestVersion), std::optional<qint64>(1));
        // Switching on asks for a version check at once, without the button being pressed.
        QVERIFY(m_hosts->primary.waitForRequestsTo(kVersionPath, 1));
        QTRY_COMPARE(child<QLabel>("versionText")->text(), QStringLiteral("Zorvu v") + getVersion() + QStringLiteral(" (无需更新)"));

        QTest::mouseClick(beta, Qt::LeftButton);
        QCOMPARE(Store::getInstance().getInt(StoreKeys::enableTestVersion), std::optional<qint64>(0));
        // Switching off asks nothing: the next request is the check button's own.
        QTest::mouseClick(child<QPushButton>("checkForUpdates"), Qt::LeftButton);
        QVERIFY(m_hosts->primary.waitForRequestsTo(kVersionPath, 2));
        QTRY_COMPARE(child<QLabel>("versionText")->text(), QStringLiteral("Zorvu v") + getVersion() + QStringLiteral(" (无需更新)"));
        // Exactly two: one from switching on, one from the button; switching off added none.
        QCOMPARE(m_hosts->primary.requestCountTo(kVersionPath), 2);
        // The check asks for test versions only while the push is on.
        const auto requests = m_hosts->primary.requestsTo(kVersionPath);
        // The first check ran with the push on, so it asked for test versions ("1"); the last ran
        // with it off ("0").
        QCOMPARE(requests.first().field(QStringLiteral("test_version")), QStringLiteral("1"));
        QCOMPARE(requests.last().field(QStringLiteral("test_version")), QStringLiteral("0"));
    }

    void theCheckButtonNotes_data()
    {
        // The note is the text after the version; the panel flag tells whether the version notice
        // dialog must appear.
        QTest::addColumn<QString>("offered"); // empty: the request fails in transport
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("panel");
        // Only an up-to-date answer leaves a note; a failure or a newer version leaves the note
        // empty.
        QTest::newRow("current") << getVersion() << "(无需更新)" << false;
        QTest::newRow("transport failure") << QString() << "" << false;
        QTest::newRow("newer") << "999.0.0" << "" << true;
    }
    void theCheckButtonNotes()
    {
        QFETCH(QString, offered);
        QFETCH(QString, note);
        QFETCH(bool, panel);
        // A 500 reply stands for the failed request; any other row scripts a normal answer with
        // the offered version.
        if (offered.isEmpty())
            m_hosts->primary.on(kVersionPath, FakeReply::withStatus(500));
        else
            m_hosts->primary.on(kVersionPath, envelope({{"version", offered}}));
        openSettings();
        QLabel* text = child<QLabel>("versionText");
        // Before any check the label holds the version and a trailing space.
        QCOMPARE(text->text(), QStringLiteral("Zorvu v") + getVersion() + u' ');
        // The spy must exist before the click, or a notice raised during the request would be
        // missed.
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QTest::mouseClick(child<QPushButton>("checkForUpdates"), Qt::LeftButton);
        QVERIFY(m_hosts->primary.waitForRequestsTo(kVersionPath, 1));
        if (panel) {
            QTRY_VERIFY(m_frame->findChild<ContentDialog*>(QStringLiteral("versionNoticePanel")));
        } else if (offered.isEmpty()) {
            // The client's notice comes after the page has heard of the failure.
            QTRY_VERIFY(!errors.isEmpty());
            QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("API网络错误:")));
        } else {
            QTRY_COMPARE(text->text(), QStringLiteral("Zorvu v") + getVersion() + u' ' + note);
        }
        // Holds for every row: in the failure and newer-version rows the note is empty, so the
        // label keeps its trailing space.
        QCOMPARE(text->text(), QStringLiteral("Zorvu v") + getVersion() + u' ' + note);
        // Negating both sides compares presence: the dialog exists exactly when the row expects a
        // panel.
        QVERIFY(!m_frame->findChild<ContentDialog*>(QStringLiteral("versionNoticePanel")) == !panel);
    }

    void linksOpenTheHomePageWithoutAConfiguration()
    {
        openSettings();
        auto* home = child<QPushButton>("homePageLink");
        QVERIFY(home);
        // With no configuration the link shows the built-in home page address.
        QCOMPARE(home->text(), builtIn::homePageAddress());
        QTest::mouseClick(home, Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("userGuideLink"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("modelBookLink"), Qt::LeftButton);
        // All three links open the same home page address, once per click.
        QCOMPARE(m_browsed, QStringList(3, builtIn::homePageAddress()));
        QTest::mouseClick(child<QPushButton>("updateLog"), Qt::LeftButton);
        QCOMPARE(m_browsed.last(), builtIn::updateLogAddress());
    }

    void theCacheFolderRowOpensTheFolder()
    {
        openSettings();
        // The row shows the same folder that getTemDir() returns.
        QCOMPARE(child<QLabel>("cacheDirText")->text(), getTemDir());
        auto* open = child<QPushButton>("openCacheDir");
        QCOMPARE(open->text(), S::current().Open() + S::current().cacheDirectory());
        QTest::mouseClick(open, Qt::LeftButton);
        // Waits, since the folder may be opened after the click returns.
        QTRY_COMPARE(m_opened.size(), 1);
        // Only the ending is compared, because the opener receives the folder as a URL rather than
        // a bare path.
        QVERIFY2(m_opened.first().endsWith(getTemDir()), qPrintable(m_opened.first()));
    }
};

// QTEST_MAIN builds a full application object, which the widgets and the application font checks
// need.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
