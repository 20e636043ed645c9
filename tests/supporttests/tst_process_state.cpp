#include "support/process_state.h"

#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zorvu::test;

class TestProcessState : public QObject {
    Q_OBJECT

private slots:
    // An ended child that nobody has reaped yet still answers kill(pid, 0); it has ended all
    // the same, and tests that wait for a tool to end must see that.
    void endedButUnreapedChildHasEnded()
    {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
        QVERIFY(processAlive(child));
        QVERIFY(::kill(child, SIGKILL) == 0); // QTest handles SIGTERM, in the forked copy too
        QTRY_VERIFY(!processAlive(child));
        QCOMPARE(::kill(child, 0), 0); // the zombie is still there
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(!processAlive(child));
    }

    void noSuchProcess()
    {
        QVERIFY(!processAlive(0));
        QVERIFY(!processAlive(-1));
        QVERIFY(processAlive(::getpid()));
    }
};

QTEST_GUILESS_MAIN(TestProcessState)
#include "tst_process_state.moc"
