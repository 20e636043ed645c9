#include "core/files/native_names.h"

#include <QTest>

using namespace zorvu;

class TestNativeNames : public QObject {
    Q_OBJECT

private slots:
    void bytesComeBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("shown");
        const auto raw = [](const char* s) { return QByteArray(s); };
        QTest::newRow("ascii") << raw("Interface") << false << QStringLiteral("Interface");
        QTest::newRow("utf8 cjk") << raw("\xE8\xAF\xB4\xE6\x98\x8E") << false << QStringLiteral("说明");
        QTest::newRow("utf8 emoji") << raw("a\xF0\x9F\x99\x82") << false << QStringLiteral("a🙂");
        // CB B5 happens to be UTF-8 (U+02F5); C3 F7 is not.
        QTest::newRow("gbk bytes") << raw("\xCB\xB5\xC3\xF7.txt") << true << QStringLiteral("˵��.txt");
        QTest::newRow("ff fe") << raw("\xFF\xFE") << true << QStringLiteral("��");
        // Valid UTF-8 around a stray byte stays readable.
        QTest::newRow("mixed") << raw("J\xC3\xA4ger\xA7x") << true << QStringLiteral("Jäger�x");
        // Forms UTF-8 forbids are carried, not decoded: an encoded surrogate, an overlong
        // slash, a code point above U+10FFFF, a sequence cut short.
        QTest::newRow("encoded surrogate") << raw("\xED\xB2\x80") << true << QStringLiteral("���");
        QTest::newRow("overlong slash") << raw("\xC0\xAF") << true << QStringLiteral("��");
        QTest::newRow("above unicode") << raw("\xF4\x90\x80\x80") << true << QStringLiteral("����");
        QTest::newRow("cut short") << raw("ab\xE8\xAF") << true << QStringLiteral("ab��");
        // An astral character whose low half lies in the carried range next to a carried byte.
        QTest::newRow("astral then byte") << raw("\xF0\x90\x82\x80\x80") << true
                                          << (QString(QChar(0xD800)) + QChar(0xDC80) + QChar(0xFFFD));
    }

    void bytesComeBackUnchanged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, foreign);
        QFETCH(QString, shown);
        const QString name = nameFromNative(bytes);
        QCOMPARE(nativeName(name), bytes);
        QCOMPARE(carriesForeignBytes(name), foreign);
        QCOMPARE(shownName(name), shown);
        if (!foreign)
            QCOMPARE(name, QString::fromUtf8(bytes));
    }

    void joinedPathsKeepEachNamesBytes()
    {
        const QByteArray a("\xCB\xB5\xC3\xF7", 4);
        const QByteArray b("\xFF\xFE", 2);
        const QString path = QStringLiteral("/game/") + nameFromNative(a) + QLatin1Char('/') + nameFromNative(b);
        QCOMPARE(nativeName(path), QByteArray("/game/") + a + '/' + b);
        // Two different byte names never meet in one string.
        QVERIFY(nameFromNative(a) != nameFromNative(QByteArray("\xE8\xAF\xB4\xE6\x98\x8E")));
    }
};

QTEST_GUILESS_MAIN(TestNativeNames)
#include "tst_native_names.moc"
