// The gallery's rule tables: text colour on a colour, clipboard code names, the icon filter
// and sentence case, tile box colours and the progress label; the form pages' suggestions,
// cat records, colour validator and font sizes; the tab view's current-tab rules.
#include "gallery/gallery_pages.h"
#include "gallery/gallery_rules.h"
#include "ui/auto_suggest_box.h"

#include <QSet>
#include <QTest>

using namespace zorvu;
using namespace zorvu::gallery;

class TestRules : public QObject {
    Q_OBJECT

private slots:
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
        QColor expected;
        for (const NamedAccent& a : AppTheme::toolkitAccents())
            if (a.name == accent)
                expected = a.color.normal;
        QCOMPARE(tileBoxColor(tile), expected);
    }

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

    void contactsAre27UniqueGroupsOfThree()
    {
        QCOMPARE(contacts().size(), 81);
        QCOMPARE(QSet<QString>(contacts().begin(), contacts().end()).size(), 81);
    }

    void seededDrawsRepeat()
    {
        seedRandom(7);
        const double a = randomUnit();
        seedRandom(7);
        QCOMPARE(randomUnit(), a);
        QVERIFY(a >= 0 && a < 1);
    }

    void breedSuggestionsFollowTheTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        const QStringList bobs{"American Bobtail", "Japanese Bobtail", "Korean Bobtail", "Kurilian Bobtail",
                               "Mekong Bobtail", "Pixie-bob"};
        QTest::newRow("blanks around") << "  bob  " << bobs;
        QTest::newRow("capitals") << "BOB" << bobs;
        QTest::newRow("inner blank kept") << "an bob" << QStringList{"American Bobtail", "Korean Bobtail",
                                                                       "Kurilian Bobtail"};
        QTest::newRow("accent") << QString::fromUtf8("r\u00B4s") << QStringList{QString::fromUtf8("Siberian or\u00B4Siberian Forest Cat")};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void breedSuggestionsFollowTheTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        QList<SuggestItem> items;
        for (const QString& name : catBreeds())
            items.append({name, name});
        QStringList got;
        for (int i : filterSuggestions(items, typed))
            got << items[i].label;
        QCOMPARE(got, offered);
    }

    void blanksOfferEveryBreedInListOrder()
    {
        QList<SuggestItem> items;
        for (const QString& name : catBreeds())
            items.append({name, name});
        for (const QString& typed : {QString(), QStringLiteral("   ")}) {
            const QList<int> all = filterSuggestions(items, typed);
            QCOMPARE(all.size(), 101);
            QCOMPARE(all.first(), 0);
            QCOMPARE(all.last(), 100);
        }
        // The list order is the samples', not the alphabet's.
        QCOMPARE(catBreeds().indexOf(QStringLiteral("Napoleon")), 58);
        QCOMPARE(catBreeds().indexOf(QStringLiteral("Munchkin")), 59);
        QCOMPARE(catBreeds().indexOf(QStringLiteral("Raas")), 74);
    }

    void catLineTellsTheTag_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("line");
        QTest::newRow("1") << 1 << QString::fromUtf8("Cat #1 \"Abyssinian\" [\U0001F3F7 TAGGED]");
        QTest::newRow("2") << 2 << QString::fromUtf8("Cat #2 \"Aegean\" [\U0001F3F7 TAGGED]");
        QTest::newRow("3") << 3 << QString::fromUtf8("Cat #3 \"American Bobtail\" [\u274C NON TAGGED]");
        QTest::newRow("101") << 101 << QString::fromUtf8("Cat #101 \"York Chocolate\" [\U0001F3F7 TAGGED]");
        QTest::newRow("100") << 100 << QString::fromUtf8("Cat #100 \"Wila Krungthep\" [\U0001F3F7 TAGGED]");
        QTest::newRow("99") << 99 << QString::fromUtf8("Cat #99 \"Ukrainian Levkoy\" [\u274C NON TAGGED]");
    }
    void catLineTellsTheTag()
    {
        QFETCH(int, id);
        QFETCH(QString, line);
        QCOMPARE(cats().size(), 101);
        QCOMPARE(cats()[id - 1].id, id);
        QCOMPARE(catLine(cats()[id - 1]), line);
    }

    void fortyEightCatsAreTagged()
    {
        int tagged = 0;
        for (const Cat& cat : cats())
            tagged += cat.hasTag ? 1 : 0;
        QCOMPARE(tagged, 48);
    }

    void colourValidator_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Please provide a value";
        QTest::newRow("Green") << "Green" << "Green is not a valid value today";
        QTest::newRow("Red") << "Red" << "Red is not a valid value today";
        QTest::newRow("Yellow") << "Yellow" << "Yellow is not a valid value today";
        QTest::newRow("Grey") << "Grey" << "";
        QTest::newRow("Teal") << "Teal" << "";
        QTest::newRow("teal") << "teal" << "teal is not a valid value today";
    }
    void colourValidator()
    {
        QFETCH(QString, value);
        QFETCH(QString, message);
        QCOMPARE(colorValidator(value), message);
    }

    void namedColoursComeFromTheToolkit()
    {
        QCOMPARE(colorNames().size(), 9);
        QCOMPARE(namedColor(QStringLiteral("Grey")), QColor(0xFF323130));
        QCOMPARE(namedColor(QStringLiteral("Teal")), AppTheme::toolkitAccent(QStringLiteral("Teal")).normal);
        QVERIFY(namedColor(QStringLiteral("Blue")) != namedColor(QStringLiteral("Yellow")));
    }

    void typedFontSize_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("size"); // 0: refused
        QTest::newRow("100") << "100" << 100;
        QTest::newRow("8") << "8" << 8;
        QTest::newRow("101") << "101" << 0;
        QTest::newRow("7") << "7" << 0;
        QTest::newRow("12.5") << "12.5" << 0;
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("12px") << "12px" << 0;
        QTest::newRow("-20") << "-20" << 0;
        QTest::newRow("huge") << "99999999999999999999" << 0;
    }
    void typedFontSize()
    {
        QFETCH(QString, typed);
        QFETCH(int, size);
        QCOMPARE(parseFontSize(typed), size ? std::optional<int>(size) : std::nullopt);
    }

    void currentTabAfterClose_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("after");
        QTest::newRow("first current, close it") << 0 << 0 << 0;
        QTest::newRow("first current, close another") << 0 << 2 << 0;
        QTest::newRow("third current, close it") << 2 << 2 << 1;
        QTest::newRow("third current, close the first") << 2 << 0 << 1;
        // The current tab is kept by identity where a plain "lower by one" would jump.
        QTest::newRow("third current, close a later one") << 2 << 3 << 2;
        QTest::newRow("second current, close a later one") << 1 << 2 << 1;
    }
    void currentTabAfterClose()
    {
        QFETCH(int, current);
        QFETCH(int, closed);
        QFETCH(int, after);
        QCOMPARE(currentAfterClose(current, closed), after);
    }

    void currentTabAfterMove_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dropAt");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("after");
        QTest::newRow("0 dropped at 2, current 0") << 0 << 0 << 2 << 1 << 1;
        QTest::newRow("0 dropped at 2, current 1") << 1 << 0 << 2 << 1 << 0;
        QTest::newRow("0 dropped at 2, current 2") << 2 << 0 << 2 << 1 << 2;
        QTest::newRow("2 dropped at 0, current 0") << 0 << 2 << 0 << 0 << 1;
        QTest::newRow("2 dropped at 0, current 2") << 2 << 2 << 0 << 0 << 0;
        // First of four to the end while the second is current: the second tab stays current.
        QTest::newRow("first of four to the end") << 1 << 0 << 4 << 3 << 0;
        QTest::newRow("beyond the current") << 0 << 1 << 3 << 2 << 0;
    }
    void currentTabAfterMove()
    {
        QFETCH(int, current);
        QFETCH(int, from);
        QFETCH(int, dropAt);
        QFETCH(int, to);
        QFETCH(int, after);
        QCOMPARE(finalIndexOfDrop(from, dropAt), to);
        QCOMPARE(currentAfterMove(current, from, to), after);
        // Identity: the tab that was current is current after the move.
        QList<int> tabs{0, 1, 2, 3};
        const int currentTab = tabs[current];
        tabs.move(from, to);
        QCOMPARE(tabs[after], currentTab);
    }
};

QTEST_MAIN(TestRules)
#include "tst_rules.moc"
