/*
 * Tests the toggle switch and the two progress indicators, a ring and a bar that share the
 * ProgressIndicator interface. The toggle tests cover mouse and keyboard toggling, ignored input
 * while disabled, a size hint that stays fixed across its two texts, and animation that runs only
 * when the switch is on screen. Data rows run the same clamping checks against both indicators
 * through makeIndicator. Other tests check that indeterminate animation follows visibility and
 * that rendered pixels show where the fill goes.
 */
#include "ui/app_theme.h"
#include "ui/progress_bar.h"
#include "ui/progress_ring.h"
#include "ui/toggle_switch.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

using namespace zorvu;

namespace {

// Any kind other than "ring" yields a bar.
std::unique_ptr<ProgressIndicator> makeIndicator(const QString& kind, QWidget* parent)
{
    if (kind == QLatin1String("ring"))
        return std::make_unique<ProgressRing>(parent);
    return std::make_unique<ProgressBar>(parent);
}

// True when each RGB channel differs by less than 24, ignoring alpha, so antialiased pixels can
// still match.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

} // namespace

class TestInputs : public QObject {
    Q_OBJECT

private slots:
    void toggleSwitchFollowsClicksAndKeys()
    {
        QWidget window;
        // The texts belong to the on and off states, in that order, as the content checks show.
        auto* toggle = new ToggleSwitch(QStringLiteral("On"), QStringLiteral("Off"), &window);
        // A zero duration makes state changes immediate.
        toggle->setAnimationDuration(0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy toggled(toggle, &ToggleSwitch::toggled);
        QCOMPARE(toggle->content(), QStringLiteral("Off"));

        // The whole control is the switch, its text included.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->width() - 3, toggle->height() / 2));
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(toggle->content(), QStringLiteral("On"));

        // Space toggles a focused switch, here back to off.
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
        QCOMPARE(toggled.size(), 2);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
        QCOMPARE(toggle->content(), QStringLiteral("Off"));

        // Disabled: it keeps its state.
        toggle->setEnabled(false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTest::keyClick(toggle, Qt::Key_Space);
        QCOMPARE(toggled.size(), 2);
        QVERIFY(!toggle->isChecked());
    }

    void toggleSwitchSizeDoesNotJumpWithItsText()
    {
        ToggleSwitch toggle(QStringLiteral("Working"), QStringLiteral("Do work"));
        const QSize off = toggle.sizeHint();
        toggle.setChecked(true);
        QCOMPARE(toggle.sizeHint(), off);
        // A switch with text is wider than one without.
        QVERIFY(off.width() > ToggleSwitch().sizeHint().width());
    }

    void toggleSwitchAnimatesOnlyOnScreen()
    {
        QWidget window;
        auto* toggle = new ToggleSwitch(&window);
        toggle->setAnimationDuration(40);
        // Off screen a change is instant.
        toggle->setChecked(true);
        QVERIFY(!toggle->isAnimating());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        toggle->setChecked(false);
        // Once shown, the same kind of change starts an animation, which ends on its own within
        // the QTRY timeout.
        QVERIFY(toggle->isAnimating());
        QTRY_VERIFY(!toggle->isAnimating());

        toggle->setAnimationDuration(0);
        toggle->setChecked(true);
        QVERIFY(!toggle->isAnimating());
    }

    void valueIsClamped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("fraction");
        // Each case runs once per kind, with the row name prefixed by it.
        for (const QString& kind : {QStringLiteral("ring"), QStringLiteral("bar")}) {
            const QByteArray k = kind.toLatin1();
            // The fraction is (value - minimum) / (maximum - minimum): 40 / 100 = 0.4.
            QTest::newRow(k + ": inside") << kind << 0.0 << 100.0 << 40.0 << 40.0 << 0.4;
            QTest::newRow(k + ": above") << kind << 0.0 << 100.0 << 150.0 << 100.0 << 1.0;
            QTest::newRow(k + ": below") << kind << 0.0 << 100.0 << -5.0 << 0.0 << 0.0;
            // A NaN value falls to the minimum.
            QTest::newRow(k + ": not a number") << kind << 0.0 << 100.0 << double(NAN) << 0.0 << 0.0;
            QTest::newRow(k + ": other range") << kind << 0.0 << 1.0 << 0.25 << 0.25 << 0.25;
            // 5 is below the range 10 to 20, so it is clamped to 10, and the fraction is (10 - 10)
            // / 10 = 0.
            QTest::newRow(k + ": shifted range") << kind << 10.0 << 20.0 << 5.0 << 10.0 << 0.0;
        }
    }

    void valueIsClamped()
    {
        QFETCH(QString, kind);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, given);
        QFETCH(double, value);
        QFETCH(double, fraction);
        auto indicator = makeIndicator(kind, nullptr);
        indicator->setRange(minimum, maximum);
        indicator->setValue(given);
        QCOMPARE(indicator->value(), value);
        QCOMPARE(indicator->fraction(), fraction);
    }

    void narrowingTheRangeClampsTheValue()
    {
        ProgressRing ring;
        ring.setValue(80);
        // Narrowing the range below the current value clamps it to the new maximum, so 80 becomes
        // 50.
        ring.setRange(0, 50);
        QCOMPARE(ring.value(), 50.0);
        QCOMPARE(ring.fraction(), 1.0);
    }

    void indeterminateAnimatesOnlyWhileVisible_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("ring") << QStringLiteral("ring");
        QTest::newRow("bar") << QStringLiteral("bar");
    }

    void indeterminateAnimatesOnlyWhileVisible()
    {
        QFETCH(QString, kind);
        QWidget window;
        auto* page = new QWidget(&window);
        auto indicator = makeIndicator(kind, page);
        indicator->setAnimationPeriod(500);

        indicator->setIndeterminate(true);
        QVERIFY(!indicator->isAnimating()); // not shown yet
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(indicator->isAnimating());

        // Hiding any ancestor stops it; showing it again resumes.
        page->hide();
        QVERIFY(!indicator->isAnimating());
        page->show();
        QVERIFY(indicator->isAnimating());
        window.hide();
        QVERIFY(!indicator->isAnimating());
        window.show();
        QVERIFY(indicator->isAnimating());

        // Leaving indeterminate mode stops the animation even while shown.
        indicator->setIndeterminate(false);
        QVERIFY(!indicator->isAnimating());
    }

    void ringFillsClockwiseFromTheTop()
    {
        ProgressRing ring;
        ring.resize(100, 100);
        ring.setValue(50);
        // Rendering into a transparent ARGB image captures only the ring's own paint.
        QImage image(ring.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        ring.render(&image);

        const QColor accent = AppTheme::instance().accent().light;
        // Half the stroke width, max(2, 12) / 2 = 6, so the samples fall mid-stroke at x = 94 and
        // x = 6.
        const double inset = std::max(2.0, 100 * 0.12) / 2;
        // On the stroke: three o'clock is filled at 50 %, nine o'clock is still track.
        const QColor right = image.pixelColor(int(100 - inset), 50);
        const QColor left = image.pixelColor(int(inset), 50);
        QVERIFY2(near(right, accent), qPrintable(right.name()));
        QVERIFY2(near(left, AppTheme::strokeColor()), qPrintable(left.name()));
    }

    void barFillsItsShareFromTheLeft()
    {
        ProgressBar bar;
        bar.resize(200, 4);
        // At 50 % of 200 the fill reaches x = 100, so x = 50 lies in it and x = 150 does not.
        bar.setValue(50);
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        bar.render(&image);

        const QColor accent = AppTheme::instance().accent().light;
        const QColor filled = image.pixelColor(50, 2);
        const QColor rest = image.pixelColor(150, 2);
        QVERIFY2(near(filled, accent), qPrintable(filled.name()));
        QVERIFY2(!near(rest, accent), qPrintable(rest.name()));
    }
};

QTEST_MAIN(TestInputs)
#include "tst_inputs.moc"
