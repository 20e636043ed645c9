/*
 * Tests how AppTheme picks the interface language and applies font and palette. A stored language
 * of "en" or "zh" fixes the texts that S::current() returns, and any other value leaves locale()
 * empty so the system locale decides. localeForSystem is checked on its own, and setLocale and
 * setFont are checked for taking effect at once, each emitting changed. The entry point pins the
 * system locale to Chinese before the QApplication exists, so every expectation that follows the
 * system reads Chinese.
 */
#include "core/l10n/l10n.h"
#include "ui/app_theme.h"
#include "support/test_main.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the stored language, whether locale() then holds a value, and the era name
    // expected from the texts.
    void storedLanguageChoosesTheTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("eraName");
        QTest::newRow("en") << "en" << true << "Classic Vanilla";
        QTest::newRow("zh") << "zh" << true << "经典怀旧服";
        // Anything else follows the system, which this test runs as Chinese.
        QTest::newRow("empty") << "" << false << "经典怀旧服";
        QTest::newRow("unknown") << "fr" << false << "经典怀旧服";
    }
    void storedLanguageChoosesTheTexts()
    {
        QFETCH(QString, stored);
        QFETCH(bool, chosen);
        QFETCH(QString, eraName);
        // Only the constructor runs here, without apply(), so the constructor alone switches the
        // texts checked below.
        AppTheme theme(QString(), stored);
        QCOMPARE(theme.locale().has_value(), chosen);
        QCOMPARE(S::current().ERA_NAME(), eraName);
    }

    void clearingTheLocaleFollowsTheSystem_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("language");
        // Of these rows, only the English system gets "en"; German and Traditional Chinese both
        // fall to "zh".
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "zh";
        QTest::newRow("British English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "en";
        QTest::newRow("Traditional Chinese") << QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan) << "zh";
    }
    void clearingTheLocaleFollowsTheSystem()
    {
        QFETCH(QLocale, system);
        QFETCH(QString, language);
        // localeForSystem takes the locale as an argument, so these rows do not depend on the
        // pinned LC_ALL.
        QCOMPARE(QLocale::languageToCode(AppTheme::localeForSystem(system).language()), language);
    }

    void languageAndFontChangeLive()
    {
        AppTheme theme(QString(), QStringLiteral("zh"));
        // Two setLocale calls and one setFont give the count of 3 checked below, so
        // setLocale(nullopt) emits changed as well.
        QSignalSpy changed(&theme, &AppTheme::changed);
        theme.setLocale(QLocale(QLocale::English));
        QCOMPARE(S::current().Close(), QStringLiteral("Disable"));
        // nullopt resolves to the pinned Chinese system, which is why Close reads Chinese again
        // and locale() still has a value.
        theme.setLocale(std::nullopt);
        QVERIFY(theme.locale().has_value()); // never none after the setter
        QCOMPARE(S::current().Close(), QStringLiteral("关闭"));

        theme.setFont(QStringLiteral("SimHei"));
        QCOMPARE(QApplication::font().families().value(0), QStringLiteral("SimHei"));
        QCOMPARE(changed.count(), 3);
    }

    void darkWhateverTheSystemSays()
    {
        // The Window and WindowText thresholds are on QColor's 0–255 lightness scale, whatever
        // colour scheme the system prefers.
        AppTheme theme{QString(), QString()};
        theme.apply(*qApp);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 60);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 200);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), theme.accent().normal);
        const AccentColor accent = theme.accent();
        QVERIFY(accent.darkest.lightness() < accent.normal.lightness());
        QVERIFY(accent.normal.lightness() < accent.lightest.lightness());
    }
};

// LC_ALL must be set before QApplication is built, and the check aborts the run rather than let
// the Chinese expectations run against some other system.
ZORVU_TEST_MAIN(argc, argv)
{
    // The cases that follow the system run on a Chinese system. The locale need not be
    // installed: QLocale reads the variable itself.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    QApplication app(argc, argv);
    if (QLocale::system().language() != QLocale::Chinese)
        qFatal("could not pin the system locale");
    TestTheme test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_theme.moc"
