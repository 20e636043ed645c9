// Work held for the window's first paint: run at once where nothing holds it, in order once
// the paint comes, and never for a context that has gone.

#include "ui/first_paint.h"

#include <QTest>

#include <memory>

using namespace zorvu;

class TestFirstPaint : public QObject {
    Q_OBJECT

private slots:
    void runsAtOnceWhenNotHeld()
    {
        QObject context;
        int runs = 0;
        afterFirstPaint(&context, [&runs] { ++runs; });
        QCOMPARE(runs, 1);
    }

    void heldWorkRunsInOrderAfterThePaint()
    {
        QObject context;
        auto gone = std::make_unique<QObject>();
        QStringList ran;
        holdUntilFirstPaint();
        afterFirstPaint(&context, [&ran] { ran << "slides"; });
        afterFirstPaint(gone.get(), [&ran] { ran << "page that closed"; });
        afterFirstPaint(&context, [&ran] {
            ran << "port check";
            // Work queued while the held work runs finds the gate open.
            afterFirstPaint(nullptr, [&ran] { ran << "follow-up"; });
        });
        QVERIFY(ran.isEmpty());
        gone.reset();
        firstPaintDone();
        QCOMPARE(ran, (QStringList{"slides", "port check", "follow-up"}));

        // Open for good: later work runs at once.
        afterFirstPaint(&context, [&ran] { ran << "later"; });
        QCOMPARE(ran.last(), QStringLiteral("later"));
    }
};

QTEST_MAIN(TestFirstPaint)
#include "tst_first_paint.moc"
