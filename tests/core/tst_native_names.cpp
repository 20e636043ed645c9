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

    // What goes to the service for a name, and that it reads back as the same bytes.
    void serviceSpellingReadsBackAsTheName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sent");
        const auto raw = [](const char* s) { return QByteArray(s); };
        QTest::newRow("ascii") << raw("addons_Bagnon.tbz") << QStringLiteral("addons_Bagnon.tbz");
        QTest::newRow("utf8 cjk") << raw("wtf_\xE8\xAF\xB4_\xE6\x98\x8E.tbz") << QStringLiteral("wtf_说_明.tbz");
        QTest::newRow("astral") << raw("a\xF0\x9F\x99\x82") << QStringLiteral("a🙂");
        QTest::newRow("ff fe") << raw("addons_\xFF\xFE.tbz") << QStringLiteral("addons_|FF|FE.tbz");
        QTest::newRow("fe ff") << raw("addons_\xFE\xFF.tbz") << QStringLiteral("addons_|FE|FF.tbz");
        // CB B5 is UTF-8 (U+02F5) and goes as that character.
        QTest::newRow("gbk") << raw("\xCB\xB5\xC3\xF7") << QStringLiteral("˵|C3|F7");
        QTest::newRow("bar beside a byte") << raw("a|\xFF") << QStringLiteral("a|7C|FF");
        // UTF-8 names that would read back as another name; no Windows name holds "|".
        QTest::newRow("reads as a byte") << raw("a|FF") << QStringLiteral("a|7CFF");
        QTest::newRow("reads as a bar") << raw("a|7C") << QStringLiteral("a|7C7C");
        QTest::newRow("reads as a character") << raw("|C3|A9") << QStringLiteral("|7CC3|7CA9");
        // JSON readers drop a U+FEFF that opens a string, so only the spelling keeps it there.
        QTest::newRow("starts with a byte order mark") << raw("\xEF\xBB\xBF" "BOM") << QStringLiteral("|EF|BB|BFBOM");
        QTest::newRow("mark, bar and byte") << raw("\xEF\xBB\xBF" "|x\xFF") << QStringLiteral("|EF|BB|BF|7Cx|FF");
        QTest::newRow("two marks") << raw("\xEF\xBB\xBF\xEF\xBB\xBF") << QStringLiteral("|EF|BB|BF\uFEFF");
        QTest::newRow("reads as a mark") << raw("|EF|BB|BF") << QStringLiteral("|7CEF|7CBB|7CBF");
        QTest::newRow("byte order mark further in") << raw("addons_\xEF\xBB\xBF" "BOM.tbz")
                                                    << QStringLiteral("addons_\uFEFFBOM.tbz");
        // Bars that start no escape go as they are.
        QTest::newRow("lone bar") << raw("a|b") << QStringLiteral("a|b");
        QTest::newRow("bar at the end") << raw("a|") << QStringLiteral("a|");
        QTest::newRow("lower-case hex") << raw("a|ff") << QStringLiteral("a|ff");
        QTest::newRow("ascii escape") << raw("a|41") << QStringLiteral("a|41");
    }

    void serviceSpellingReadsBackAsTheName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sent);
        const QString name = nameFromNative(bytes);
        QCOMPARE(nameForService(name), sent);
        QCOMPARE(nativeName(nameFromService(sent)), bytes);
        // Unicode text: nothing a JSON writer would send as a lone-surrogate escape.
        QCOMPARE(QString::fromUtf8(sent.toUtf8()), sent);
    }

    // Texts from the service: well formed ones read as the bytes they spell, the rest as
    // themselves, whole, and go back as they came.
    void serviceTextsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sentBack");
        QTest::newRow("plain") << QStringLiteral("影之哀伤")
                               << QByteArray("\xE5\xBD\xB1\xE4\xB9\x8B\xE5\x93\x80\xE4\xBC\xA4")
                               << QStringLiteral("影之哀伤");
        QTest::newRow("bytes") << QStringLiteral("|FF|7C") << QByteArray("\xFF|") << QStringLiteral("|FF|7C");
        // Not what this side sends for "é", but it names that file.
        QTest::newRow("bytes forming utf8") << QStringLiteral("|C3|A9") << QByteArray("\xC3\xA9") << QStringLiteral("é");
        QTest::newRow("one bad escape spoils all") << QStringLiteral("|FF|GG") << QByteArray("|FF|GG") << QStringLiteral("|FF|GG");
        QTest::newRow("cut short") << QStringLiteral("|FF|F") << QByteArray("|FF|F") << QStringLiteral("|FF|F");
        QTest::newRow("ascii byte") << QStringLiteral("|FF|2F") << QByteArray("|FF|2F") << QStringLiteral("|FF|2F");
    }

    void serviceTextsRead()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sentBack);
        QCOMPARE(nativeName(nameFromService(text)), bytes);
        QCOMPARE(nameForService(nameFromService(text)), sentBack);
    }
};

QTEST_GUILESS_MAIN(TestNativeNames)
#include "tst_native_names.moc"
