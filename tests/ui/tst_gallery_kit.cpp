// The kit controls the gallery brought in: layout, real-valued slider, drop-downs, check box,
// surfaces, list tiles, command bars, snackbars, tooltip placement, focus border, palette.
#include "ui/app_theme.h"
#include "ui/combo_box.h"
#include "ui/command_bar.h"
#include "ui/flow_layout.h"
#include "ui/focus_border.h"
#include "ui/icons.h"
#include "ui/list_tile.h"
#include "ui/menu_flyout.h"
#include "ui/notice_stack.h"
#include "ui/page.h"
#include "ui/progress_ring.h"
#include "ui/slider.h"
#include "ui/snackbar.h"
#include "ui/surfaces.h"
#include "ui/tooltip_placement.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace zorvu;

namespace {
// Returns an unparented widget of fixed size; adding it to a layout that is installed on a widget
// reparents it to that widget, which then owns it.
QWidget* fixedBox(int w, int h)
{
    auto* box = new QWidget;
    box->setFixedSize(w, h);
    return box;
}

// Builds n buttons labelled "Item 0" upward with the same icon name; when lastDisabled is set, the
// last one gets an empty std::function, which the bar tests expect to leave it disabled.
QList<CommandBarItem> items(int n, bool lastDisabled = false)
{
    QList<CommandBarItem> out;
    for (int i = 0; i < n; ++i)
        out << CommandBarItem::button(QStringLiteral("Item %1").arg(i), QStringLiteral("add"),
                                      lastDisabled && i == n - 1 ? std::function<void()>() : [] {});
    return out;
}
} // namespace

class TestGalleryKit : public QObject {
    Q_OBJECT

private slots:
    // Each row fixes the width given to the layout, its line alignment and the expected top-left
    // of each of the three boxes.
    void flowLayoutWrapsWithGapsAndAligns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QList<QPoint>>("positions");
        // Three 40x20 boxes, gaps 10 across and 5 down.
        QTest::newRow("one line") << 200 << int(Qt::AlignLeft) << QList<QPoint>{{0, 0}, {50, 0}, {100, 0}};
        // At width 100 the third box would start at 100 and end at 140, so it moves to a new line
        // at y = 20 + 5 = 25.
        QTest::newRow("wraps") << 100 << int(Qt::AlignLeft) << QList<QPoint>{{0, 0}, {50, 0}, {0, 25}};
        // The first line is 40 + 10 + 40 = 90 wide, leaving 10 spare, so it shifts by 5; the
        // second holds one box of 40, leaving 60, so it shifts by 30.
        QTest::newRow("centred lines") << 100 << int(Qt::AlignHCenter) << QList<QPoint>{{5, 0}, {55, 0}, {30, 25}};
        QTest::newRow("end") << 200 << int(Qt::AlignRight) << QList<QPoint>{{60, 0}, {110, 0}, {160, 0}};
    }
    void flowLayoutWrapsWithGapsAndAligns()
    {
        QFETCH(int, width);
        QFETCH(int, alignment);
        QFETCH(QList<QPoint>, positions);
        QWidget host;
        // The two numbers are the horizontal and vertical gaps, 10 and 5, as the data rows assume.
        auto* flow = new FlowLayout(&host, 10, 5);
        flow->setLineAlignment(Qt::Alignment(alignment));
        QList<QWidget*> boxes;
        for (int i = 0; i < 3; ++i) {
            boxes << fixedBox(40, 20);
            flow->addWidget(boxes.last());
        }
        // Setting the geometry directly runs the layout pass without the host ever being shown.
        flow->setGeometry(QRect(0, 0, width, 100));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(boxes[i]->pos(), positions[i]);
        // The height needed is the bottom of the last line: 20 for one line, 25 + 20 = 45 when it
        // wraps.
        QCOMPARE(flow->heightForWidth(width), positions.last().y() + 20);
    }

    void sliderHoldsRealValuesInAnyRangeAndOrientation()
    {
        Slider h(Qt::Horizontal);
        h.resize(220, h.sizeHint().height());
        h.setRange(0, 1);
        // Both setValue calls below change the value, so two signals are expected; the clamped
        // call still counts as a change.
        QSignalSpy changed(&h, &Slider::valueChanged);
        h.setValue(0.37);
        QCOMPARE(h.value(), 0.37);
        h.setValue(4);
        QCOMPARE(h.value(), 1.0); // clamped
        QCOMPARE(changed.size(), 2);
        // Dragging along the track sets fractions and shows the value while dragging.
        const QPoint mid = h.positionOf(0.5);
        QTest::mousePress(&h, Qt::LeftButton, {}, mid);
        QVERIFY(qAbs(h.value() - 0.5) < 0.02);
        QVERIFY(h.isDragging());
        // While dragging, the label is the value with two decimals.
        QCOMPARE(h.valueLabel(), QString::number(h.value(), 'f', 2));
        QTest::mouseRelease(&h, Qt::LeftButton, {}, mid);
        QVERIFY(!h.isDragging());

        Slider v(Qt::Vertical);
        v.resize(v.sizeHint().width(), 200);
        v.setRange(0.5, 2);
        // Vertical sliders grow upwards: the top end is the maximum.
        QCOMPARE(v.valueAt(QPoint(v.width() / 2, 0)), 2.0);
        // The bottom edge, y = height, maps to the minimum 0.5, so values fall as y grows.
        QCOMPARE(v.valueAt(QPoint(v.width() / 2, v.height())), 0.5);
        QVERIFY(v.positionOf(2).y() < v.positionOf(1).y());
    }

    void comboBoxShowsPlaceholderUntilChosenAndTintsItsList()
    {
        ComboBox combo;
        combo.setPlaceholder(QStringLiteral("Tint color"));
        combo.addItem(QStringLiteral("White"), Qt::white);
        // The third argument is the item's data, which findData(42) maps back to index 1.
        combo.addItem(QStringLiteral("123"), QColor(0xFF, 0xEB, 0x3B), 42);
        // With a placeholder and no choice made, the index stays -1 and the placeholder is the
        // shown text.
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.displayText(), QStringLiteral("Tint color"));
        QCOMPARE(combo.findData(42), 1);

        QSignalSpy activated(&combo, &ComboBox::activated);
        // Activating the popup entry picks it as a user would: one activated signal, a new current
        // index, and a check mark on that entry alone.
        combo.popup()->activate(combo.popup()->items().at(1));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(combo.displayText(), QStringLiteral("123"));
        QVERIFY(combo.popup()->items().at(1)->isChecked());
        QVERIFY(!combo.popup()->items().at(0)->isChecked());

        QCOMPARE(combo.popup()->backgroundColor(), AppTheme::surfaceColor());
        combo.setPopupColor(QColor(0xA8, 0, 0));
        QCOMPARE(combo.popup()->backgroundColor(), QColor(0xA8, 0, 0));
        // An invalid colour resets the popup to the theme surface colour.
        combo.setPopupColor({});
        QCOMPARE(combo.popup()->backgroundColor(), AppTheme::surfaceColor());
    }

    void checkBoxFlipsOnClick()
    {
        CheckBox box(QStringLiteral("Is open"));
        box.resize(box.sizeHint());
        QSignalSpy toggled(&box, &QAbstractButton::toggled);
        // QTest clicks at the widget centre by default; two clicks give two toggled signals and
        // end unchecked.
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(box.isChecked());
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(!box.isChecked());
        QCOMPARE(toggled.size(), 2);
    }

    void acrylicBlursWhatLiesUnderItAndTintsIt()
    {
        QWidget parent;
        parent.resize(200, 100);
        // A hard black and white edge below the acrylic.
        class Split : public QWidget {
        public:
            using QWidget::QWidget;
            void paintEvent(QPaintEvent*) override
            {
                QPainter p(this);
                p.fillRect(0, 0, width() / 2, height(), Qt::black);
                p.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::white);
            }
        };
        // The acrylic is created after the split, so it sits above it as a sibling of the same
        // size.
        auto* below = new Split(&parent);
        below->setGeometry(0, 0, 200, 100);
        auto* acrylic = new AcrylicSurface(&parent);
        acrylic->setGeometry(0, 0, 200, 100);

        // With no blur the backdrop keeps the edge: the black half ends at 200 / 2 = 100, so
        // column 99 is black and column 100 white.
        acrylic->setBlurAmount(0);
        QImage sharp = acrylic->blurredBackdrop();
        QCOMPARE(QColor(sharp.pixel(99, 50)).lightness(), 0);
        QCOMPARE(QColor(sharp.pixel(100, 50)).lightness(), 255);
        // A blur of 40 must pull both neighbours of the edge, columns 96 and 103, to a grey with
        // lightness between 20 and 235.
        acrylic->setBlurAmount(40);
        QImage soft = acrylic->blurredBackdrop();
        // The edge is smeared: grey on both sides of it.
        const int left = QColor(soft.pixel(96, 50)).lightness();
        const int right = QColor(soft.pixel(103, 50)).lightness();
        QVERIFY2(left > 20 && left < 235 && right > 20 && right < 235, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));

        // With no tint set, the effective tint falls back to the class default.
        QVERIFY(!acrylic->tintColor().has_value());
        QCOMPARE(acrylic->effectiveTintColor(), AcrylicSurface::defaultTintColor());
        acrylic->setTintColor(QColor(Qt::red));
        QCOMPARE(acrylic->effectiveTintColor(), QColor(Qt::red));
        // Full tint opacity and no luminosity layer make the painted pixel the tint alone.
        acrylic->setTintOpacity(1);
        acrylic->setLuminosityOpacity(0);
        const QImage shown = acrylic->grab().toImage();
        QCOMPARE(QColor(shown.pixel(50, 50)), QColor(Qt::red)); // an opaque tint hides the backdrop
        // A positive elevation installs a graphics effect on the widget; zero removes it.
        acrylic->setElevation(8);
        QVERIFY(acrylic->graphicsEffect());
        acrylic->setElevation(0);
        QVERIFY(!acrylic->graphicsEffect());
    }

    void listTileReportsTheChangeAndLeavesTheDecisionToItsOwner()
    {
        ListTile tile(QStringLiteral("Kendall"));
        tile.resize(200, 40);
        QSignalSpy changes(&tile, &ListTile::selectionChanged);
        // In its default mode the tile ignores clicks and emits nothing.
        QTest::mouseClick(&tile, Qt::LeftButton);
        QCOMPARE(changes.size(), 0); // not selectable
        tile.setSelectionMode(ListTile::SelectionMode::Single);
        // In Single mode a click asks for the opposite state, true here, through the signal, yet
        // the tile's own state stays unchanged until setSelected is called.
        QTest::mouseClick(&tile, Qt::LeftButton);
        QCOMPARE(changes.takeFirst().at(0).toBool(), true);
        QVERIFY(!tile.isSelected()); // the owner decides
        tile.setSelected(true);
        // Once selected, a click asks for false.
        QTest::mouseClick(&tile, Qt::LeftButton);
        QCOMPARE(changes.takeFirst().at(0).toBool(), false);
        tile.setSubtitle(QStringLiteral("With a custom subtitle"));
        QCOMPARE(tile.subtitle(), QStringLiteral("With a custom subtitle"));
    }

    // Each row gives the bar width, whether compact is forced, the width below which it turns
    // compact, and the expected result; a threshold of 0 never triggers by width.
    void commandBarCompactRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("always");
        QTest::addColumn<int>("below");
        QTest::addColumn<bool>("compact");
        QTest::newRow("599 < 600") << 599 << false << 600 << true;
        QTest::newRow("600") << 600 << false << 600 << false;
        QTest::newRow("899 < 900") << 899 << false << 900 << true;
        QTest::newRow("900") << 900 << false << 900 << false;
        QTest::newRow("always") << 5000 << true << 0 << true;
        QTest::newRow("never") << 10 << false << 0 << false;
    }
    void commandBarCompactRule()
    {
        QFETCH(int, width);
        QFETCH(bool, always);
        QFETCH(int, below);
        QFETCH(bool, compact);
        // The static rule is checked first, then the same outcome on a real, shown bar.
        QCOMPARE(CommandBar::compactAt(width, always, below), compact);
        CommandBar bar;
        bar.setOverflow(CommandBar::Overflow::Wrap);
        bar.setPrimaryItems(items(3));
        bar.setCompact(always);
        bar.setCompactBelow(below);
        bar.resize(width, 200);
        bar.show();
        QCOMPARE(bar.isCompact(), compact);
        // Compact bars show icons only; otherwise the text sits beside the icon.
        QCOMPARE(bar.buttons().first()->toolButtonStyle(),
                 compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }

    void dynamicOverflowMovesWhatDoesNotFitIntoTheMenuBeforeTheSecondaryItems()
    {
        CommandBar bar;
        bar.setOverflow(CommandBar::Overflow::Dynamic);
        // Six items, the last without an action, plus one secondary item.
        bar.setPrimaryItems(items(6, true));
        bar.setSecondaryItems({CommandBarItem::button(QStringLiteral("Secondary"), QStringLiteral("add"), [] {})});
        // At 5000 wide all six primary items fit on the bar, leaving only the secondary item in
        // the menu.
        bar.resize(5000, 40);
        bar.show();
        QCOMPARE(bar.shownLabels().size(), 6);
        QVERIFY(bar.overflowButton()->isVisibleTo(&bar)); // the secondary items are always in the menu
        QStringList menu;
        // Separators are written as "|" so the menu order can be compared as a list of strings.
        for (QAction* a : bar.overflowMenu()->items())
            menu << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(menu, QStringList{QStringLiteral("Secondary")});

        // At 260 wide only some items fit; the rest go to the menu in their order, then a
        // separator, then the secondary items.
        bar.resize(260, 40);
        const QStringList shown = bar.shownLabels();
        QVERIFY(shown.size() < 6 && !shown.isEmpty());
        menu.clear();
        QList<QAction*> actions = bar.overflowMenu()->items();
        for (QAction* a : actions)
            menu << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QStringList expected;
        // The items left off the bar are the trailing ones, from index shown.size() through 5.
        for (int i = int(shown.size()); i < 6; ++i)
            expected << QStringLiteral("Item %1").arg(i);
        expected << QStringLiteral("|") << QStringLiteral("Secondary");
        QCOMPARE(menu, expected);
        // The item without an action can be pressed neither on the bar nor in the menu.
        QVERIFY(!bar.buttons().last()->isEnabled());
        // Counting back from the end of the menu, past Secondary and the separator, gives the
        // action of Item 5, which has no callback.
        QVERIFY(!actions.at(actions.size() - 3)->isEnabled());
    }

    void snackbarsStackOverTheirPageAndLeave()
    {
        // Although shown from inner, each snackbar is parented to the enclosing Page, whose bottom
        // notice stack holds both notices.
        struct Host : Page {} page;
        page.resize(600, 400);
        auto* inner = new QWidget(&page);
        Snackbar* first = showSnackbar(inner, new QLabel(QStringLiteral("one")), std::chrono::milliseconds(50));
        Snackbar* second = showSnackbar(inner, new QLabel(QStringLiteral("two")), std::chrono::milliseconds(50));
        QVERIFY(first && second);
        QCOMPARE(first->parentWidget(), &page);
        QCOMPARE(NoticeStack::forHost(&page, NoticeStack::Edge::Bottom)->notices().size(), 2);
        // Each snackbar lasts 50 ms; QTRY polls for up to 5000 ms until the stack is empty.
        QTRY_COMPARE_WITH_TIMEOUT(NoticeStack::forHost(&page, NoticeStack::Edge::Bottom)->notices().size(), 0, 5000);
    }

    void tooltipPlacement_data()
    {
        // Each row gives a placement mode, the target rectangle in screen coordinates and the
        // tooltip's expected top-left; the test passes the pointer at (410, 310) and a 1920x1080
        // screen for every row.
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QPoint>("expected");
        const QRect target(400, 300, 40, 40);
        // A 100x20 tooltip, gap 8.
        QTest::newRow("pointer") << int(TooltipPlacement::AtPointer) << target << QPoint(410, 330);
        // To the left of the target: x = 400 - 8 - 100 = 292.
        QTest::newRow("left of the control") << int(TooltipPlacement::Beside) << target << QPoint(292, 309);
        // Here the left side would start at 20 - 8 - 100 = -88, off screen, so it goes right: 20 +
        // 40 + 8 = 68.
        QTest::newRow("right when the left has no room") << int(TooltipPlacement::Beside) << QRect(20, 300, 40, 40)
                                                         << QPoint(68, 309);
        // Above the target: y = 300 - 8 - 20 = 272.
        QTest::newRow("above the control") << int(TooltipPlacement::Above) << target << QPoint(369, 272);
        // Above this target y would be 10 - 8 - 20 = -18, and centring on it puts x below zero, so
        // both are clamped to the screen's top-left corner.
        QTest::newRow("above, kept on the screen") << int(TooltipPlacement::Above) << QRect(0, 10, 40, 40)
                                                   << QPoint(0, 0);
    }
    void tooltipPlacement()
    {
        QFETCH(int, placement);
        QFETCH(QRect, target);
        QFETCH(QPoint, expected);
        QCOMPARE(tooltipPosition(TooltipPlacement(placement), target, QPoint(410, 310), QSize(100, 20),
                                 QRect(0, 0, 1920, 1080), true),
                 expected);
    }

    // A style set on an ancestor applies to the button, and the nearest ancestor with a style
    // wins.
    void focusBorderStyleComesFromTheNearestScope()
    {
        QWidget outer;
        auto* inner = new QWidget(&outer);
        auto* button = new FocusBorderButton(inner);
        // With no scope set, the glow factor is 0.
        QCOMPARE(focusBorderStyleFor(button).glowFactor, 0.0);
        // By the checks that follow, the four fields are width, colour, radius and glow factor.
        setFocusBorderStyle(&outer, FocusBorderStyle{2, Qt::white, 0, 4});
        QCOMPARE(focusBorderStyleFor(button).glowFactor, 4.0);
        QCOMPARE(focusBorderStyleFor(button).width, 2.0);
        // The inner scope now overrides the outer one for the button.
        setFocusBorderStyle(inner, FocusBorderStyle{3, Qt::red, 8, 1});
        QCOMPARE(focusBorderStyleFor(button).color, QColor(Qt::red));
        QCOMPARE(focusBorderStyleFor(button).radius, 8.0);
    }

    void progressStrokeWidthIsDrawn()
    {
        ProgressRing ring;
        ring.resize(60, 60);
        // A full ring, so the stroke crosses the sampled row.
        ring.setValue(100);
        // Counts pixels on the centre row, left half only, whose summed channel difference from
        // the centre pixel exceeds 60.
        auto inkAcross = [&ring] {
            const QImage image = ring.grab().toImage();
            // The centre is background; count what differs from it along the radius.
            const QColor background(image.pixel(image.width() / 2, image.height() / 2));
            int ink = 0;
            for (int x = 0; x < image.width() / 2; ++x) {
                const QColor c(image.pixel(x, image.height() / 2));
                ink += qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                           qAbs(c.blue() - background.blue()) > 60;
            }
            return ink;
        };
        ring.setStrokeWidth(2);
        const int thin = inkAcross();
        ring.setStrokeWidth(10);
        const int thick = inkAcross();
        // Going from 2 to 10 widens the stroke by 8; at least 6 more inked pixels are required, 2
        // fewer than the full difference.
        QVERIFY2(thick >= thin + 6, qPrintable(QStringLiteral("%1 vs %2").arg(thick).arg(thin)));
    }

    void paletteHasTheGreyRampAndTheLightInfoShades()
    {
        // The grey ramp has 22 keys; only listed steps return a valid colour, so 15 and 230 are
        // invalid.
        QCOMPARE(AppTheme::greyKeys().size(), 22);
        QCOMPARE(AppTheme::grey(10), QColor::fromRgba(0xFFFAF9F8));
        QCOMPARE(AppTheme::grey(120), QColor::fromRgba(0xFF797775));
        QCOMPARE(AppTheme::grey(220), QColor::fromRgba(0xFF11100F));
        QVERIFY(!AppTheme::grey(15).isValid());
        QVERIFY(!AppTheme::grey(230).isValid());
        QCOMPARE(AppTheme::severitySecondaryColor(InfoSeverity::Warning, false), QColor::fromRgba(0xFFFFF4CE));
        QCOMPARE(AppTheme::severitySecondaryColor(InfoSeverity::Success, true), QColor::fromRgba(0xFF393D1B));
    }

    void everyNamedCodePointHasAGlyphOfOurSet()
    {
        // Each code point must map to a glyph that the icon set reports as present.
        const char32_t named[] = {0xE35D, 0xE710, 0xE711, 0xE718, 0xE721, 0xE72A, 0xE72B, 0xE72C, 0xE72D, 0xE74D, 0xE74E,
                                  0xE77A, 0xE7C2, 0xE894, 0xE8C8, 0xE8FB, 0xE947, 0xE97A, 0xEE0A, 0xF03F, 0xF0C8, 0xF142};
        for (char32_t cp : named) {
            const QString glyph = icons::glyphFor(cp);
            QVERIFY2(icons::exists(glyph), qPrintable(QString::number(cp, 16) + u' ' + glyph));
        }
        // A code point outside the named set yields an empty glyph.
        QVERIFY(icons::glyphFor(0x41).isEmpty());
    }
};

// Runs each private slot as a test, with each _data function feeding rows to the test of the same
// name.
QTEST_MAIN(TestGalleryKit)
#include "tst_gallery_kit.moc"
