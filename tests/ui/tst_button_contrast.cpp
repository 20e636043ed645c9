// Every button style of the kit keeps its label readable: a contrast ratio of at least 4.5
// between text and background in the normal, hover and pressed states, whatever accent the
// system hands in and whatever fill a page asks for. Disabled buttons are exempt (inactive
// controls are, in WCAG 2). The ratios come from the kit's colours and from renderings.

#include "support/rendered_contrast.h"
#include "ui/app_theme.h"
#include "ui/buttons.h"
#include "ui/button_colors.h"
#include "ui/content_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

// Registers ButtonColors with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(zorvu::ButtonColors)

namespace {

// Formats a look for failure messages as text on background = ratio, e.g. "#ffffff on #777777 =
// 4.48".
QString describe(const ButtonLook& look)
{
    return QStringLiteral("%1 on %2 = %3").arg(look.text.name(), look.background.name())
        .arg(contrastRatio(look.text, look.background), 0, 'f', 2);
}

// Accents a system may report: the fallback blue, every toolkit accent, and the awkward
// ones: very dark, very light, and a mid grey that neither black nor white likes much.
QList<std::pair<QString, QColor>> systemAccents()
{
    QList<std::pair<QString, QColor>> accents{{QStringLiteral("fallback blue"), QColor(0x00, 0x78, 0xD4)}};
    // Only the normal shade of each toolkit accent is taken here.
    for (const NamedAccent& named : AppTheme::toolkitAccents())
        accents.append({named.name, named.color.normal});
    accents.append({QStringLiteral("very dark"), QColor(0x10, 0x10, 0x30)});
    accents.append({QStringLiteral("very light"), QColor(0xF0, 0xF0, 0xA0)});
    accents.append({QStringLiteral("mid grey"), QColor(0x77, 0x77, 0x77)});
    return accents;
}

} // namespace

class TestButtonContrast : public QObject {
    Q_OBJECT

private slots:
    // Data functions run after initTestCase, so the theme is applied before any row reads the
    // running accent and before any button is drawn.
    void initTestCase() { AppTheme::instance().apply(*qApp); }

    // The formula itself, against figures WCAG tools agree on.
    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // 21 is the widest possible ratio and 1 the narrowest. White on #777777 gives 4.48, just
        // below the 4.5 minimum, which is why mid grey is among the awkward accents.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
        QTest::newRow("white on #777777") << QColor(Qt::white) << QColor(0x77, 0x77, 0x77) << 4.48;
        // Teal at 2.69 and pink at 2.03 fall well short under white, so fills like these have to
        // be adjusted.
        QTest::newRow("white on teal #00B294") << QColor(Qt::white) << QColor(0x00, 0xB2, 0x94) << 2.69;
        QTest::newRow("white on pink #FF99A4") << QColor(Qt::white) << QColor(0xFF, 0x99, 0xA4) << 2.03;
        QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0xE8, 0x11, 0x23) << 4.63;
    }
    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // Expected figures are rounded to two decimals, so a difference under 0.01 passes; on
        // failure the actual ratio is printed.
        QVERIFY2(qAbs(zorvu::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(zorvu::contrastRatio(a, b))));
        // Swapping the colours must give exactly the same ratio, so callers need not know which
        // colour is lighter.
        QCOMPARE(zorvu::contrastRatio(a, b), zorvu::contrastRatio(b, a));
    }

    void everyStyleAndStateReads_data()
    {
        QTest::addColumn<ButtonColors>("colors");
        // One row per system accent, e.g. "accent, system mid grey", each holding the accent
        // button colours derived from that colour.
        for (const auto& [name, color] : systemAccents())
            QTest::newRow(qPrintable(QStringLiteral("accent, system %1").arg(name)))
                << accentButtonColors(AccentColor::fromColor(color));
        QTest::newRow("accent of the running theme") << accentButtonColors(AppTheme::instance().accent());
        QTest::newRow("plain") << plainButtonColors();
        // Every shade of every toolkit colour as a fill, and the fills pages use.
        for (const NamedAccent& named : AppTheme::toolkitAccents()) {
            const AccentColor& c = named.color;
            // Seven shades per toolkit colour, each tried as a fill in its own row, such as
            // "filled Red dark".
            const QList<std::pair<const char*, QColor>> shades{{"darkest", c.darkest}, {"darker", c.darker},
                                                               {"dark", c.dark},       {"normal", c.normal},
                                                               {"light", c.light},     {"lighter", c.lighter},
                                                               {"lightest", c.lightest}};
            for (const auto& [shade, fill] : shades)
                QTest::newRow(qPrintable(QStringLiteral("filled %1 %2").arg(named.name, QLatin1String(shade))))
                    << filledButtonColors(fill);
        }
        // Each severity contributes both its strong colour and its glyph colour as fills; rows are
        // named by the enum's integer value.
        for (InfoSeverity severity : {InfoSeverity::Error, InfoSeverity::Warning, InfoSeverity::Success, InfoSeverity::Info}) {
            QTest::newRow(qPrintable(QStringLiteral("filled severity %1 strong").arg(int(severity))))
                << filledButtonColors(AppTheme::severityPrimaryColor(severity));
            QTest::newRow(qPrintable(QStringLiteral("filled severity %1 glyph").arg(int(severity))))
                << filledButtonColors(AppTheme::severityIconColor(severity));
        }
        QTest::newRow("filled white") << filledButtonColors(Qt::white);
        QTest::newRow("filled comment red") << filledButtonColors(QColor(0xc4, 0x2b, 0x1c));
    }
    void everyStyleAndStateReads()
    {
        QFETCH(ButtonColors, colors);
        // Every state is checked separately, and the failure message names the state, the actual
        // colours and the ratio.
        for (const auto& [state, look] : {std::pair{"normal", colors.normal}, std::pair{"hover", colors.hover},
                                          std::pair{"pressed", colors.pressed}}) {
            // The ratio is computed from the background colour alone, so it only describes what is
            // seen when that background is fully opaque.
            QVERIFY2(look.background.alpha() == 255, state);
            QVERIFY2(zorvu::contrastRatio(look.text, look.background) >= kMinTextContrast,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(state), describe(look))));
        }
        // Hover and press still show: a state that looks like another is no feedback.
        QVERIFY(colors.hover.background != colors.normal.background || colors.pressed.background != colors.normal.background);
    }

    // A fill keeps its hue and only changes as much as the text needs.
    void fillForTextKeepsWhatReads_data()
    {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("changed");
        // Dark red already reads under white and yellow under black, so both must come back
        // unchanged. Teal (2.69 under white), pink and navy fall short and must be adjusted.
        QTest::newRow("dark red under white") << QColor(0xA8, 0x00, 0x00) << QColor(Qt::white) << false;
        QTest::newRow("teal under white") << QColor(0x00, 0xB2, 0x94) << QColor(Qt::white) << true;
        QTest::newRow("pink under white") << QColor(0xFF, 0x99, 0xA4) << QColor(Qt::white) << true;
        QTest::newRow("navy under black") << QColor(0x00, 0x20, 0x60) << QColor(Qt::black) << true;
        QTest::newRow("yellow under black") << QColor(0xFF, 0xEB, 0x3B) << QColor(Qt::black) << false;
    }
    void fillForTextKeepsWhatReads()
    {
        QFETCH(QColor, fill);
        QFETCH(QColor, text);
        QFETCH(bool, changed);
        // fillForText returns the fill itself when it already reads; otherwise it returns a colour
        // of the same hue with enough contrast.
        const QColor result = fillForText(fill, text);
        QVERIFY(zorvu::contrastRatio(result, text) >= kMinTextContrast);
        QCOMPARE(result != fill, changed);
        if (changed) {
            // The adjusted fill must keep the original hue to within 0.02.
            QVERIFY(qAbs(result.hslHueF() - fill.hslHueF()) < 0.02);
            // No further than needed: one step back reads no longer.
            const float step = relativeLuminance(text) > relativeLuminance(fill) ? 0.02f : -0.02f;
            const QColor back = QColor::fromHslF(result.hslHueF(), result.hslSaturationF(),
                                                 std::clamp(result.lightnessF() + step, 0.0f, 1.0f));
            QVERIFY(zorvu::contrastRatio(back, text) < kMinTextContrast);
        }
    }

    // The kit's buttons as drawn: what the style sheet puts on screen is what the colours say.
    void renderedButtonsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("fill");
        // kind picks the widget and its expected colours. fill is used only by the "filled" rows
        // and stays an invalid colour elsewhere.
        QTest::newRow("dialog accent") << "accent" << QColor();
        QTest::newRow("dialog plain") << "plain" << QColor();
        QTest::newRow("filled button") << "filledButton" << QColor();
        QTest::newRow("checked toggle") << "toggle" << QColor();
        QTest::newRow("delete red") << "filled" << AppTheme::toolkitAccent(QStringLiteral("Red")).normal;
        QTest::newRow("profile teal") << "filled" << AppTheme::toolkitAccent(QStringLiteral("Teal")).normal;
        QTest::newRow("practice orange") << "filled" << AppTheme::toolkitAccent(QStringLiteral("Orange")).normal;
        QTest::newRow("pink") << "filled" << QColor(0xFF, 0x99, 0xA4);
    }
    void renderedButtonsRead()
    {
        QFETCH(QString, kind);
        QFETCH(QColor, fill);
        // The host owns the button through its parent pointer and deletes it at the end of the
        // case.
        QWidget host;
        host.resize(400, 120);
        ButtonColors expected;
        QPushButton* button = nullptr;
        if (kind == QLatin1String("filledButton")) {
            button = new FilledButton(QStringLiteral("确定 OK"), &host);
            expected = accentButtonColors(AppTheme::instance().accent());
        } else if (kind == QLatin1String("toggle")) {
            button = new ToggleButton(QStringLiteral("确定 OK"), &host);
            button->setChecked(true);
            // A checked toggle is expected to look like the accent button built from
            // AppTheme::currentAccent().
            expected = accentButtonColors(AppTheme::currentAccent());
        } else {
            button = new QPushButton(QStringLiteral("确定 OK"), &host);
            if (kind == QLatin1String("filled")) {
                styleFilledButton(button, fill);
                expected = filledButtonColors(fill);
            } else {
                styleDialogButton(button, kind == QLatin1String("accent"));
                expected = kind == QLatin1String("accent") ? accentButtonColors(AppTheme::instance().accent())
                                                           : plainButtonColors();
            }
        }
        // Font and geometry are fixed so every row draws a label of the same size: 16-pixel text
        // in a button 20 by 8 pixels larger than its size hint.
        QFont font = button->font();
        font.setPixelSize(16);
        button->setFont(font);
        button->setGeometry(QRect(QPoint(20, 20), button->sizeHint() + QSize(20, 8)));
        host.show();
        // The window is shown and exposed before any state is rendered.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        for (ButtonState state : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed}) {
            const ButtonLook& want = state == ButtonState::Normal  ? expected.normal
                                     : state == ButtonState::Hover ? expected.hover
                                                                   : expected.pressed;
            // renderedLook draws the button in the given state and returns the drawn text colour,
            // background colour and their ratio.
            const RenderedLook got = renderedLook(button, state);
            const QString where = QStringLiteral("%1: drawn %2 on %3 (%4), meant %5")
                                      .arg(QLatin1String(stateName(state)), got.text.name(), got.background.name())
                                      .arg(got.ratio, 0, 'f', 2).arg(describe(want));
            QVERIFY2(got.ratio >= kMinTextContrast, qPrintable(where));
            // rgb() drops alpha, so the drawn red, green and blue must equal the intended
            // background exactly.
            QVERIFY2(got.background.rgb() == want.background.rgb(), qPrintable(where));
            // Antialiasing leaves no pixel quite at the label's colour; the strongest is close.
            QVERIFY2(zorvu::contrastRatio(got.text, want.text) < 1.25, qPrintable(where));
        }
    }
};

// QTEST_MAIN creates a full QApplication, which these widgets and their styling need.
QTEST_MAIN(TestButtonContrast)
#include "tst_button_contrast.moc"
