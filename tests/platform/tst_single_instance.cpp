#include "platform/single_instance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;

namespace {
// The second start runs as a separate process: this test program in its child role.
int childMain(const QStringList& arguments)
{
    SingleInstance instance(QStringLiteral("probe"));
    switch (instance.start(arguments)) {
    case SingleInstance::Role::HandedOver: return 10;
    case SingleInstance::Role::Primary: return 11;
    case SingleInstance::Role::Failed: return 12;
    }
    return 13;
}
}

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartHandsItsArgumentsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
        QTest::newRow("chinese and empty") << QStringList{QStringLiteral("中文参数"), QString(), QStringLiteral("clear")};
        QTest::newRow("very long") << QStringList{QString(100000, QLatin1Char('x')), QStringLiteral("\"quoted\" \\ \n")};
    }
    void secondStartHandsItsArgumentsOver()
    {
        QFETCH(QStringList, arguments);
        SingleInstance first(QStringLiteral("probe"));
        QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        QSignalSpy received(&first, &SingleInstance::messageReceived);

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
        QCOMPARE(second.exitCode(), 10);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), arguments);
    }

    void leftoverSocketFileDoesNotBlockTheFirstStart()
    {
        SingleInstance probe(QStringLiteral("stale"));
        const QString path = probe.serverPath();
        QVERIFY(!path.isEmpty());
        {
            QFile leftover(path);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        QCOMPARE(probe.start({}), SingleInstance::Role::Primary);
        SingleInstance second(QStringLiteral("stale"));
        QSignalSpy received(&probe, &SingleInstance::messageReceived);
        QCOMPARE(second.start({QStringLiteral("a")}), SingleInstance::Role::HandedOver);
        QTRY_COMPARE(received.count(), 1);
    }

    void oversizedOrMalformedMessagesAreDropped()
    {
        SingleInstance first(QStringLiteral("junk"));
        QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        for (const QByteArray& junk : {QByteArray("{\"not\":\"a list\"}"), QByteArray(SingleInstance::kMaxMessageBytes + 10, '['), QByteArray("[1, true, \"x\"]")}) {
            QLocalSocket socket;
            socket.connectToServer(first.serverPath());
            QVERIFY(socket.waitForConnected(2000));
            socket.write(junk);
            socket.flush();
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {}
            socket.disconnectFromServer();
        }
        // Only the list is passed on, its items turned into texts.
        QTRY_COMPARE(received.count(), 1);
        QTest::qWait(200);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), (QStringList{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("x")}));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return childMain(app.arguments().mid(2));
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
