// The title rule of the share dialogs: user-perceived characters, counted as typed.

#include "sharing/share_title.h"

#include <QTest>

using namespace zorvu;

namespace {

const QString kTooShort = QStringLiteral("标题最少为5个字符");
const QString kTooLong = QStringLiteral("标题最大的长度是70");

QString titleFlags(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("\U0001F1E8\U0001F1F3");   // two code points, one flag
    return s;
}

} // namespace

class TestShareTitle : public QObject {
    Q_OBJECT

private slots:
    void bounds_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty") << QString() << kTooShort;
        QTest::newRow("4 characters") << QStringLiteral("我的配置") << kTooShort;
        QTest::newRow("5 characters") << QStringLiteral("我的新配置") << QString();
        // Ten code units, yet four characters.
        QTest::newRow("4 flags") << titleFlags(4) << kTooShort;
        QTest::newRow("5 flags") << titleFlags(5) << QString();
        // A family made of seven code points joined is one character.
        QTest::newRow("4 plus a joined family")
            << QStringLiteral("配置分享\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466") << QString();
        QTest::newRow("e and a combining accent, five times") << QString(QStringLiteral("e\u0301")).repeated(5) << QString();
        // Not trimmed: spaces count like any other character.
        QTest::newRow("five spaces") << QStringLiteral("     ") << QString();
        QTest::newRow("3 between two spaces") << QStringLiteral(" 配置分 ") << QString();
        QTest::newRow("2 between two spaces") << QStringLiteral(" 配置 ") << kTooShort;
        QTest::newRow("70 characters") << QString(70, QChar(u'字')) << QString();
        QTest::newRow("71 characters") << QString(71, QChar(u'字')) << kTooLong;
        QTest::newRow("70 flags") << titleFlags(70) << QString();
        QTest::newRow("71 flags") << titleFlags(71) << kTooLong;
    }

    void bounds()
    {
        QFETCH(QString, title);
        QFETCH(QString, problem);
        QCOMPARE(shareTitleProblem(title), problem);
    }
};

QTEST_GUILESS_MAIN(TestShareTitle)
#include "tst_share_title.moc"
