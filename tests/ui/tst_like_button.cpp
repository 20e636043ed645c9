/*
 * Tests the like button's count text and its tap flow. A tap hands the tap handler the liked state
 * from before the tap and an Answer callable. The button waits until that callable is invoked, and
 * the reply then sets the liked state, the shown count and the answered signal. The button's label
 * is expected to match likeCountText for the same count.
 */
#include "ui/like_button.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace zorvu;

class TestLikeButton : public QObject {
    Q_OBJECT

private slots:
    void countText_data();
    void countText();
    void answerDecides_data();
    void answerDecides();
    void tapsWhileWaitingAreIgnored();
    void answerAfterTheButtonIsGoneIsHarmless();
};

// An absent count and zero both show the word label, and counts below 1000 show as they are. From
// 1000 the count is divided by 1000 and shown with one decimal, rounding halves up: 1049 → 1.049 →
// "1.0k", 1050 → "1.1k", and 999999 → 999.999 → "1000.0k", with no larger unit.
void TestLikeButton::countText_data()
{
    QTest::addColumn<std::optional<qint64>>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("absent") << std::optional<qint64>() << QStringLiteral("喜欢");
    QTest::newRow("0") << std::optional<qint64>(0) << QStringLiteral("喜欢");
    QTest::newRow("1") << std::optional<qint64>(1) << QStringLiteral("1");
    QTest::newRow("999") << std::optional<qint64>(999) << QStringLiteral("999");
    QTest::newRow("1000") << std::optional<qint64>(1000) << QStringLiteral("1.0k");
    QTest::newRow("1049") << std::optional<qint64>(1049) << QStringLiteral("1.0k");
    QTest::newRow("1050 halves up") << std::optional<qint64>(1050) << QStringLiteral("1.1k");
    QTest::newRow("1250 halves up") << std::optional<qint64>(1250) << QStringLiteral("1.3k");
    QTest::newRow("12345") << std::optional<qint64>(12345) << QStringLiteral("12.3k");
    QTest::newRow("15678") << std::optional<qint64>(15678) << QStringLiteral("15.7k");
    QTest::newRow("999999") << std::optional<qint64>(999999) << QStringLiteral("1000.0k");
}

void TestLikeButton::countText()
{
    QFETCH(std::optional<qint64>, count);
    QFETCH(QString, text);
    QCOMPARE(likeCountText(count), text);
    LikeButton button(16, false, count);
    QCOMPARE(button.countLabel()->text(), text);
}

// The count moves only when the reply differs from the earlier state. Liking with no count gives
// 1, liking at 999 gives 1000, shown as "1.0k", and withdrawing at 1 gives 0, shown as the word. A
// reply equal to the old state leaves 4 as 4.
void TestLikeButton::answerDecides_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<std::optional<qint64>>("count");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first like") << false << std::optional<qint64>() << true << QStringLiteral("1");
    QTest::newRow("like") << false << std::optional<qint64>(999) << true << QStringLiteral("1.0k");
    QTest::newRow("withdrawn") << true << std::optional<qint64>(1) << false << QStringLiteral("喜欢");
    QTest::newRow("refused like") << false << std::optional<qint64>(4) << false << QStringLiteral("4");
    QTest::newRow("refused withdrawal") << true << std::optional<qint64>(4) << true << QStringLiteral("4");
}

// The handler replies inside the click itself, so every check after the click sees the settled
// state and exactly one answered emission, whose argument 1 is the reply.
void TestLikeButton::answerDecides()
{
    QFETCH(bool, before);
    QFETCH(std::optional<qint64>, count);
    QFETCH(bool, answer);
    QFETCH(QString, shown);
    LikeButton button(28, before, count);
    QCOMPARE(button.heart()->iconSize(), QSize(28, 28));
    bool asked = false;
    button.setTapHandler([&](bool likedBefore, LikeButton::Answer reply) {
        asked = true;
        QCOMPARE(likedBefore, before);
        reply(answer);
    });
    QSignalSpy answered(&button, &LikeButton::answered);
    button.heart()->click();
    QVERIFY(asked);
    QCOMPARE(button.isLiked(), answer);
    QCOMPARE(button.countLabel()->text(), shown);
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.at(0).at(1).toBool(), answer);
}

// Until the pending Answer is called, later taps never reach the handler. Replying true moves 3 to
// 4 and ends the wait, and the next tap asks the handler again.
void TestLikeButton::tapsWhileWaitingAreIgnored()
{
    LikeButton button(16, false, 3);
    int asked = 0;
    LikeButton::Answer pending;
    button.setTapHandler([&](bool, LikeButton::Answer reply) {
        ++asked;
        pending = reply;
    });
    button.tap();
    button.tap();
    QCOMPARE(asked, 1);
    QVERIFY(button.isWaiting());
    pending(true);
    QVERIFY(!button.isWaiting());
    QCOMPARE(button.countLabel()->text(), QStringLiteral("4"));
    button.tap();
    QCOMPARE(asked, 2);
}

// The Answer outlives the button's scope; the test passes by reaching its end without a crash.
void TestLikeButton::answerAfterTheButtonIsGoneIsHarmless()
{
    LikeButton::Answer pending;
    {
        LikeButton button(16, false, 3);
        button.setTapHandler([&](bool, LikeButton::Answer reply) { pending = reply; });
        button.tap();
    }
    pending(true);   // must not touch the destroyed button
}

QTEST_MAIN(TestLikeButton)
#include "tst_like_button.moc"
