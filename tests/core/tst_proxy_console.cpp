/*
 * Tests the proxy console text buffers. Adding text emits changed once and appends it, unless the
 * total would pass ProxyConsole::limit, in which case the buffer ends up empty; clearing emits
 * changed every time, even on an empty buffer. The six accessor functions return six separate
 * buffers, each the same object on every call.
 */
#include "core/console/proxy_console.h"

#include <QSignalSpy>
#include <QTest>

using namespace zorvu;

class TestProxyConsole : public QObject {
    Q_OBJECT

private slots:
    void addAndClearNotify_data();
    void addAndClearNotify();
    void sixBuffersAreSeparate();
};

void TestProxyConsole::addAndClearNotify_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("after");   // -1: the buffer holds before + added

    QTest::newRow("abc to empty") << 0 << 3 << -1;
    QTest::newRow("empty text") << 5 << 0 << -1;
    // limit - 10 plus 10 lands exactly on the limit, which is still kept in full.
    QTest::newRow("reaches the limit exactly") << int(ProxyConsole::limit) - 10 << 10 << -1;
    // limit - 4 plus 10 passes the limit by 6, and the buffer is emptied, not cut down.
    QTest::newRow("passes the limit") << int(ProxyConsole::limit) - 4 << 10 << 0;
    QTest::newRow("one past the limit") << int(ProxyConsole::limit) << 1 << 0;
}

void TestProxyConsole::addAndClearNotify()
{
    QFETCH(int, before);
    QFETCH(int, added);
    QFETCH(int, after);

    VelmoProxyConsole console;
    const QString start(before, 'x');
    console.add(start);
    // The spy is made after the first add, so it counts only the second add and the two clears.
    QSignalSpy spy(&console, &ProxyConsole::changed);
    const QString text(added, 'y');
    console.add(text);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(console.text(), after == -1 ? start + text : QString());

    console.clear();
    // A second clear of a buffer that is already empty still notifies, giving three signals in
    // all.
    console.clear();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(console.text(), QString());
}

void TestProxyConsole::sixBuffersAreSeparate()
{
    QList<ProxyConsole*> all{&cm112ProxyConsole(), &cm243ProxyConsole(), &cm335ProxyConsole(),
                             &velmoProxyConsole(), &velmoProxyConsole70(), &velmoProxyConsole80()};
    // Each buffer gets its own index as text; any shared storage would show up as a mixed or
    // longer text.
    for (int i = 0; i < all.size(); ++i)
        all[i]->add(QString::number(i));
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i]->text(), QString::number(i));
    // Calling the accessor again gives back the same object.
    QCOMPARE(&cm112ProxyConsole(), all[0]);
}

QTEST_GUILESS_MAIN(TestProxyConsole)
#include "tst_proxy_console.moc"
