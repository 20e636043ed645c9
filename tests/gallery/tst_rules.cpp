// The gallery's rule tables: text colour on a colour, clipboard code names, the icon filter
// and sentence case, tile box colours and the progress label.
#include "gallery/gallery_pages.h"
#include "gallery/gallery_rules.h"

#include <QSet>
#include <QTest>

using namespace zorvu;
using namespace zorvu::gallery;

// Each rule test pairs a _data slot, which adds columns and rows, with a slot that QFETCHes one
// row and calls the rule once for that row.
class TestRules : public QObject {
    Q_OBJECT

private slots:
    // Light backgrounds get black text and dark ones white; in these rows the switch for greys
    // falls between Grey#60 (black) and Grey#100 (white).
    void textColourFollowsLuminance_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("Grey#10") << AppTheme::grey(10) << QColor(Qt::black);
        QTest::newRow("Warning 2") << AppTheme::severitySecondaryColor(InfoSeverity::Warning, false) << QColor(Qt::black);
        QTest::newRow("Grey#220") << AppTheme::grey(220) << QColor(Qt::white);
        QTest::newRow("Blue") << AppTheme::toolkitAccents().at(5).color.normal << QColor(Qt::white);
        QTest::newRow("Grey#60") << AppTheme::grey(60) << QColor(Qt::black);
        QTest::newRow("Grey#100") << AppTheme::grey(100) << QColor(Qt::white);
    }
    void textColourFollowsLuminance()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QCOMPARE(textColorOn(background), text);
    }

    // Each kind of name is lowercase and dotted behind a plural prefix; the info flag picks
    // primary (false) or secondary (true).
    void codeNamesHaveOneFormPerKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accent") << codeName::accent(QStringLiteral("Yellow")) << "accents.yellow";
        QTest::newRow("shade") << codeName::accentShade(QStringLiteral("Blue"), QStringLiteral("lightest"))
                               << "accents.blue.lightest";
        QTest::newRow("info primary") << codeName::info(InfoSeverity::Warning, false) << "infos.warning.primary";
        QTest::newRow("info secondary") << codeName::info(InfoSeverity::Success, true) << "infos.success.secondary";
        QTest::newRow("grey") << codeName::grey(120) << "greys.120";
        QTest::newRow("black") << codeName::black() << "colors.black";
        QTest::newRow("white") << codeName::white() << "colors.white";
        QTest::newRow("icon") << codeName::icon(QStringLiteral("add")) << "icons.add";
    }
    void codeNamesHaveOneFormPerKind()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
    }

    // Matching lowercases the filter and drops its spaces, then compares against keys with
    // underscores ignored. So "aadlogo" finds a_a_d_logo, but an underscore typed in the filter
    // never matches. Results keep the order of the input list.
    void iconFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        const QString e = QStringLiteral("add_event"), l = QStringLiteral("a_a_d_logo"), m = QStringLiteral("accept_medium");
        QTest::newRow("empty keeps all") << QString() << QStringList{e, l, m};
        QTest::newRow("space is dropped") << QStringLiteral("add event") << QStringList{e};
        QTest::newRow("underscore is kept") << QStringLiteral("add_event") << QStringList{};
        QTest::newRow("capitals") << QStringLiteral("ADD EVENT") << QStringList{e};
        QTest::newRow("across underscores") << QStringLiteral("aadlogo") << QStringList{l};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
    }
    void iconFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        const QStringList fixture{QStringLiteral("add_event"), QStringLiteral("a_a_d_logo"), QStringLiteral("accept_medium")};
        QCOMPARE(filterIcons(fixture, filter), found);
    }

    // Underscores and dashes split words, and runs of them count as one break; only the first
    // letter is capitalised, so "x__y-_z" becomes "X y z".
    void sentenceCase_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("add_event") << "add_event" << "Add event";
        QTest::newRow("a_a_d_logo") << "a_a_d_logo" << "A a d logo";
        QTest::newRow("accept_medium") << "accept_medium" << "Accept medium";
        QTest::newRow("runs and dashes") << "x__y-_z" << "X y z";
    }
    void sentenceCase()
    {
        QFETCH(QString, key);
        QFETCH(QString, sentence);
        QCOMPARE(snakeCaseToSentenceCase(key), sentence);
    }

    // The rows check the edges of the colour bands: tiles 0 and 19 are Yellow, 20 is Orange, 79 is
    // Magenta and 80 is Purple.
    void tileBoxColour_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("accent");
        QTest::newRow("0") << 0 << "Yellow";
        QTest::newRow("19") << 19 << "Yellow";
        QTest::newRow("20") << 20 << "Orange";
        QTest::newRow("79") << 79 << "Magenta";
        QTest::newRow("80") << 80 << "Purple";
    }
    void tileBoxColour()
    {
        QFETCH(int, tile);
        QFETCH(QString, accent);
        // Stays an invalid QColor if no accent has the row's name, and the comparison then runs
        // against that invalid colour.
        QColor expected;
        for (const NamedAccent& a : AppTheme::toolkitAccents())
            if (a.name == accent)
                expected = a.color.normal;
        QCOMPARE(tileBoxColor(tile), expected);
    }

    // The number is cut, not rounded: 99.9 shows as 99.
    void progressLabelShowsTheWholeNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("42.7") << 42.7 << "Progress: 42";
        QTest::newRow("99.9") << 99.9 << "Progress: 99";
        QTest::newRow("100") << 100.0 << "Progress: 100";
        QTest::newRow("0") << 0.0 << "Progress: 0";
    }
    void progressLabelShowsTheWholeNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, label);
        QCOMPARE(progressLabel(value), label);
    }

    // All 81 entries are distinct strings.
    void contactsAre27UniqueGroupsOfThree()
    {
        QCOMPARE(contacts().size(), 81);
        QCOMPARE(QSet<QString>(contacts().begin(), contacts().end()).size(), 81);
    }

    // The same seed gives the same draw, and each draw lies in [0, 1).
    void seededDrawsRepeat()
    {
        seedRandom(7);
        const double a = randomUnit();
        seedRandom(7);
        QCOMPARE(randomUnit(), a);
        QVERIFY(a >= 0 && a < 1);
    }
};

QTEST_MAIN(TestRules)
#include "tst_rules.moc"
