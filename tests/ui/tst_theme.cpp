/*
 * Qt Test cases for the interface theme: the icon set drawn by name and colour, the type ramp of
 * text styles with its pixel sizes and weights, AppTheme's font and locale switches, the toolkit
 * accent palette and severity colours, and the escaping helpers for mnemonics and tooltips.
 * Data-driven cases pair a _data slot that fills rows with a slot of the same name that fetches
 * them. QTEST_MAIN runs every private slot in declaration order under one QApplication, so a
 * theme, font or locale change made by one case can still be in force for the cases after it.
 */
#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/plain_text.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLabel>
#include <QTextDocument>
#include <QTest>

using namespace zorvu;

// Each private slot is one test case, and a slot ending in _data is the row table for the slot
// named without that suffix.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void qtDialogsSpeakTheInterfaceLanguage();
    void iconSetCoversTheKitsGlyphs();
    void everyIconDrawsInTheAskedColour();
    void unknownIconIsEmpty();
    void typeRamp_data();
    void typeRamp();
    void typeRampFollowsTheThemeFont();
    void strongTextsAskForAWeightTheFontHas_data();
    void strongTextsAskForAWeightTheFontHas();
    void toolkitAccents();
    void escaping_data();
    void escaping();
};

void TestTheme::iconSetCoversTheKitsGlyphs()
{
    // names() must already be sorted: comparing it with a sorted copy catches any entry out of
    // order. On failure the count check prints the actual count.
    const QStringList names = icons::names();
    QVERIFY2(names.size() >= 60, qPrintable(QString::number(names.size())));
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(names, sorted);
    // Each named constant is a char pointer, so it is converted from Latin-1 before exists(),
    // which takes a QString.
    for (const char* name : {icons::Accept, icons::Add, icons::Cancel, icons::ChevronDown, icons::ChevronUp,
                             icons::ChevronRight, icons::ChromeMinimize, icons::ChromeMaximize, icons::ChromeRestore,
                             icons::ChromeClose, icons::Completed, icons::Contact, icons::Copy, icons::ErrorBadge,
                             icons::Info, icons::Warning})
        QVERIFY2(icons::exists(QString::fromLatin1(name)), name);
    // Glyphs that the pages name.
    for (const char* name : {"search", "delete", "edit", "folder", "refresh", "desktop", "settings", "home", "link",
                             "download", "share", "save", "mail", "calendar", "more", "play", "heart", "comment"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
}

void TestTheme::everyIconDrawsInTheAskedColour()
{
    // Red 0x4C and blue 0xE0 are far apart, so a glyph drawn in black, white or a grey fails the
    // red and blue checks below.
    const QColor colour(0x4C, 0xA0, 0xE0);
    for (const QString& name : icons::names()) {
        const QImage image = icons::pixmap(name, 24, colour).toImage();
        int inked = 0;
        bool onlyColour = true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only pixels with alpha above 200 of 255 count as ink, so blended edge pixels
                // stay out of the colour check. Ink must match the asked red and blue within 2.
                if (c.alpha() > 200) {
                    ++inked;
                    onlyColour = onlyColour && qAbs(c.red() - colour.red()) <= 2 && qAbs(c.blue() - colour.blue()) <= 2;
                }
            }
        // At least 8 of the 576 pixels of a 24 by 24 image must be inked, so a glyph that draws
        // nothing or next to nothing fails with its name as the message.
        QVERIFY2(inked >= 8, qPrintable(name));
        QVERIFY2(onlyColour, qPrintable(name));
        // The icon engine draws the same glyph at any size.
        QVERIFY2(!icons::icon(name, colour).pixmap(48, 48).isNull(), qPrintable(name));
    }
}

void TestTheme::unknownIconIsEmpty()
{
    // An unknown name gives a null QIcon, yet pixmap() still returns an image of the asked size.
    // The fully transparent centre pixel (8, 8) shows that nothing was drawn.
    QVERIFY(icons::icon(QStringLiteral("no_such_glyph")).isNull());
    const QImage image = icons::pixmap(QStringLiteral("no_such_glyph"), 16, Qt::white).toImage();
    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(image.pixelColor(8, 8).alpha(), 0);
}

void TestTheme::typeRamp_data()
{
    // Each row holds a text style, the pixel size its font must report, and whether its weight
    // must be at least DemiBold.
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("strong");
    QTest::newRow("caption") << TextStyle::Caption << 12 << false;
    QTest::newRow("body") << TextStyle::Body << 14 << false;
    QTest::newRow("body strong") << TextStyle::BodyStrong << 14 << true;
    QTest::newRow("body large") << TextStyle::BodyLarge << 18 << false;
    QTest::newRow("subtitle") << TextStyle::Subtitle << 20 << true;
    QTest::newRow("title") << TextStyle::Title << 28 << true;
    QTest::newRow("title large") << TextStyle::TitleLarge << 40 << true;
    QTest::newRow("display") << TextStyle::Display << 68 << true;
}

void TestTheme::typeRamp()
{
    QFETCH(TextStyle, style);
    QFETCH(int, pixelSize);
    QFETCH(bool, strong);
    // pixelSize() is compared rather than pointSize(), so the ramp must be set in pixels. Strong
    // is checked as weight >= DemiBold, so any heavier weight also passes.
    const QFont font = AppTheme::textFont(style);
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.weight() >= QFont::DemiBold, strong);
}

void TestTheme::typeRampFollowsTheThemeFont()
{
    // The theme is built from a family and a language code, and apply() installs it on the running
    // application before the label takes a Title font, so the label's family comes from the theme.
    AppTheme theme(QStringLiteral("Noto Sans CJK SC"), QStringLiteral("zh"));
    theme.apply(*qApp);
    QWidget window;
    QLabel& label = *new QLabel(QStringLiteral("标题"), &window);
    label.setFont(AppTheme::textFont(TextStyle::Title));
    window.show();
    QCOMPARE(label.font().family(), QStringLiteral("Noto Sans CJK SC"));
    // setFont switches the family at run time. Once the new family arrives, the label must still
    // report the Title pixel size of 28 from the ramp.
    theme.setFont(QStringLiteral("DejaVu Serif"));
    // Qt delivers the change through the event loop.
    QTRY_COMPARE(label.font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(label.font().pixelSize(), 28);
}

void TestTheme::strongTextsAskForAWeightTheFontHas_data()
{
    // Each row holds the family list set on the application font and the family the font matcher
    // is expected to settle on.
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("installed");
    // Regular and Bold only, as Debian ships the CJK fonts.
    QTest::newRow("cjk") << QStringList{"Noto Sans CJK SC"} << QStringLiteral("Noto Sans CJK SC");
    QTest::newRow("latin") << QStringList{"DejaVu Serif"} << QStringLiteral("DejaVu Serif");
    // The settings' choice where it is not installed: the next family decides.
    QTest::newRow("first missing") << QStringList{"Microsoft YaHei Missing", "Noto Sans CJK SC"}
                                   << QStringLiteral("Noto Sans CJK SC");
}

void TestTheme::strongTextsAskForAWeightTheFontHas()
{
    QFETCH(QStringList, families);
    QFETCH(QString, installed);
    if (!QFontDatabase::hasFamily(installed))
        QSKIP(qPrintable(installed + " is not installed"));
    // Restore copies the application font when constructed and puts it back in its destructor, so
    // the change below is undone on every exit, including a failed QCOMPARE that returns early.
    struct Restore {
        QFont font = QApplication::font();
        ~Restore() { QApplication::setFont(font); }
    } restore;
    QFont font = restore.font;
    font.setFamilies(families);
    QApplication::setFont(font);
    // A weight the family has no face for would make a font engine of its own for the face
    // the family does have, and load it again through any fallback.
    for (TextStyle style : {TextStyle::BodyStrong, TextStyle::Subtitle, TextStyle::Title, TextStyle::Display}) {
        const QFont strong = AppTheme::textFont(style);
        const QFontInfo shown(strong);
        QCOMPARE(shown.family(), installed);
        // QFontInfo echoes the weight asked for; the face it found tells the weight it has.
        QCOMPARE(QFontDatabase::weight(installed, shown.styleName()), strong.weight());
        // Whatever face is chosen, the weight must still read as strong.
        QVERIFY(strong.weight() >= QFont::DemiBold);
    }
}

void TestTheme::toolkitAccents()
{
    // The order is fixed at eight accents, so index 5 is Blue and index 0 is Yellow in the checks
    // below.
    const auto& accents = AppTheme::toolkitAccents();
    QStringList names;
    for (const auto& a : accents)
        names << a.name;
    QCOMPARE(names, (QStringList{"Yellow", "Orange", "Red", "Magenta", "Purple", "Blue", "Teal", "Green"}));
    QCOMPARE(accents[5].color.normal, QColor(0x00, 0x78, 0xD4));
    QCOMPARE(accents[5].color.lightest, QColor(0x60, 0xAB, 0xE4));
    QCOMPARE(accents[0].color.darkest, QColor(0xF9, 0xA8, 0x25));
    QCOMPARE(AppTheme::severityPrimaryColor(InfoSeverity::Error), QColor(0xA8, 0x00, 0x00));
    QCOMPARE(AppTheme::severitySurfaceColor(InfoSeverity::Warning), QColor(0x43, 0x35, 0x19));
}

void TestTheme::escaping_data()
{
    // Each row pairs raw text with its mnemonic form. A lone ampersand is doubled so it shows
    // instead of marking a shortcut key, while markup and non-Latin text pass through unchanged.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mnemonic");
    QTest::newRow("ampersand") << "Tom & Jerry" << "Tom && Jerry";
    QTest::newRow("markup") << "<b>x</b>" << "<b>x</b>";
    QTest::newRow("plain") << "删除WDB缓存" << "删除WDB缓存";
}

void TestTheme::escaping()
{
    QFETCH(QString, text);
    QFETCH(QString, mnemonic);
    QCOMPARE(escapeMnemonic(text), mnemonic);
    // A tooltip shows the text as typed: rendered as rich text, it reads the same.
    QTextDocument doc;
    // plainToolTip must escape markup: unescaped, setHtml would render <b>x</b> as a bold x, and
    // toPlainText would return just "x" instead of the typed text.
    doc.setHtml(plainToolTip(text));
    QCOMPARE(doc.toPlainText(), text);
}

void TestTheme::qtDialogsSpeakTheInterfaceLanguage()
{
    // The case relies on Qt's own Chinese catalogue in the installed translations folder and is
    // skipped without it.
    const QString files = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QDir(files).exists(QStringLiteral("qtbase_zh_CN.qm")))
        QSKIP("Qt's translations are not installed (qt6-translations-l10n)");
    // Builds a fresh non-native file dialog on each call, so it is translated under the current
    // locale, and reads its look-in label. If the label is not found, the result is an empty
    // string.
    const auto lookIn = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        return label ? label->text() : QString();
    };
    AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
    const QString chinese = lookIn();
    // The Chinese text is recognised by any character in the CJK Unified Ideographs block, U+4E00
    // to U+9FFF, rather than by an exact phrase.
    const bool cjk = std::any_of(chinese.cbegin(), chinese.cend(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
    QVERIFY2(cjk, qPrintable(chinese));
    AppTheme::instance().setLocale(QLocale(QLocale::English));
    QCOMPARE(lookIn(), QStringLiteral("Look in:"));
    // Switching back must reproduce the first Chinese text exactly, so the locale change can be
    // repeated in both directions.
    AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
    QCOMPARE(lookIn(), chinese);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
