/*
 * Checks the text helpers against fixed tables: grapheme counting, relative and absolute time
 * formatting in a pinned time zone, flattening delta JSON into one line, turning storage keys into
 * flat file names, and pulling null state and strings out of variants and JSON values. Each data
 * function fills rows that its paired test fetches by column name, so the names and types in
 * addColumn and QFETCH must match exactly.
 */
#include "core/text/text_helpers.h"

#include <QJsonValue>
#include <QTest>
#include <QVariant>

#include <ctime>

using namespace zorvu;

namespace {
// 2023-11-14 22:13:20 UTC.
constexpr qint64 kMoment = 1700000000;
}

class TstText : public QObject {
    Q_OBJECT

private slots:
    // The zone must be set before any formatting runs, because both relative dates and dateFormat
    // go through local time. tzset makes the C runtime reread TZ, and without it the new value may
    // not reach local time conversions.
    void initTestCase()
    {
        // A fixed zone (UTC+8, no daylight saving) so local dates are known in advance.
        qputenv("TZ", "CST-8");
        ::tzset();
    }

    // Each row holds clusters made of several code points. Four people joined by zero-width
    // joiners count as one. Regional indicators pair up, so three indicators give a flag plus a
    // lone indicator, which makes 2.
    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        const QString flag = QStringLiteral("\U0001F1E8\U0001F1F3");
        QTest::newRow("Chinese") << QStringLiteral("魔兽世界") << 4;
        QTest::newRow("joined family") << family << 1;
        QTest::newRow("flag after a joined family") << family + flag << 2;
        QTest::newRow("two flags after a joined family") << family + flag + flag << 3;
        QTest::newRow("three indicators: a flag and one left") << QStringLiteral("\U0001F1E8\U0001F1F3\U0001F1E8") << 2;
        // A thumbs-up with a skin tone modifier is one cluster, and a digit with a variation
        // selector and a combining keycap is another, so the count is 2.
        QTest::newRow("skin tone and keycap") << QStringLiteral("\U0001F44D\U0001F3FD1\uFE0F\u20E3") << 2;
        QTest::newRow("empty") << QString() << 0;
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(graphemeCount(text), count);
    }

    // ageMsecs is how far the reference clock is past the timestamp. Seconds round to nearest, so
    // 499 ms gives 0 and 500 ms gives 1. 59500 ms rounds to 60 s and becomes 1 minute. 89 s is
    // about 1.48 minutes, giving 1, and 90 s gives 2. A unit starts only at its full size, so 3599
    // s still shows 60 minutes.
    void humanized_data()
    {
        QTest::addColumn<qint64>("ageMsecs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("under half a second") << qint64(499) << QStringLiteral("0秒前");
        QTest::newRow("half a second rounds up") << qint64(500) << QStringLiteral("1秒前");
        QTest::newRow("59 s") << qint64(59000) << QStringLiteral("59秒前");
        QTest::newRow("59.5 s is a minute") << qint64(59500) << QStringLiteral("1分钟前");
        QTest::newRow("89 s") << qint64(89000) << QStringLiteral("1分钟前");
        QTest::newRow("90 s") << qint64(90000) << QStringLiteral("2分钟前");
        QTest::newRow("3599 s") << qint64(3599000) << QStringLiteral("60分钟前");
        QTest::newRow("3600 s") << qint64(3600000) << QStringLiteral("1小时前");
        QTest::newRow("5399 s") << qint64(5399000) << QStringLiteral("1小时前");
        QTest::newRow("5400 s") << qint64(5400000) << QStringLiteral("2小时前");
        QTest::newRow("86399 s") << qint64(86399000) << QStringLiteral("24小时前");
        QTest::newRow("86400 s") << qint64(86400000) << QStringLiteral("1天前");
        QTest::newRow("8639999 s") << qint64(8639999000) << QStringLiteral("100天前");
        // At 100 days the output switches to the timestamp's own local date, not the reference
        // time's.
        QTest::newRow("8640000 s shows the date") << qint64(8640000000) << QStringLiteral("2023-11-15");
        // Negative ages are not clamped. They pass through as negative seconds, and -500 ms rounds
        // away from zero to -1.
        QTest::newRow("5 s in the future") << qint64(-5000) << QStringLiteral("-5秒前");
        QTest::newRow("half a second in the future") << qint64(-500) << QStringLiteral("-1秒前");
    }

    void humanized()
    {
        QFETCH(qint64, ageMsecs);
        QFETCH(QString, expected);
        // The timestamp is in seconds but the reference clock is in milliseconds, so kMoment is
        // scaled by 1000 before the age is added.
        QCOMPARE(formatDateTimeHumanized(kMoment, kMoment * 1000 + ageMsecs), expected);
    }

    // With no reference given, the current clock is used. Ten minutes sits far from any unit
    // boundary, so the few milliseconds between the two clock reads cannot change the result.
    void humanizedUsesTheClock()
    {
        const qint64 tenMinutesAgo = QDateTime::currentSecsSinceEpoch() - 600;
        QCOMPARE(formatDateTimeHumanized(tenMinutesAgo), QStringLiteral("10分钟前"));
    }

    void dates()
    {
        // Both results show the +8 hour shift from the zone set in initTestCase.
        QCOMPARE(dateFormat(0), QStringLiteral("1970-01-01 08:00:00"));
        QCOMPARE(dateFormat(kMoment), QStringLiteral("2023-11-15 06:13:20"));
    }

    // Only string inserts add text, and embed objects drop out. Line breaks become commas, with CR
    // LF counting as one. Runs of commas and blanks collapse, commas at either end are trimmed,
    // and a blank next to a comma is kept.
    void delta_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lines become commas") << R"([{"insert":"Hello\nWorld\n"}])" << "Hello,World";
        QTest::newRow("only an embed") << R"([{"insert":{"image":"https://x/y.png"}},{"insert":"\n"}])" << "";
        QTest::newRow("CRLF gives one comma") << R"([{"insert":"a\r\nb\r\n"}])" << "a,b";
        QTest::newRow("blanks next to commas stay") << R"([{"insert":"a \n b"}])" << "a , b";
        QTest::newRow("runs of blanks") << R"([{"insert":"a     b  c"}])" << "a b c";
        QTest::newRow("runs of line breaks") << R"([{"insert":"\n\n\nx\n\n\ny\n\n"}])" << "x,y";
        QTest::newRow("attributes ignored, operations joined")
            << R"([{"insert":"Bold","attributes":{"bold":true}},{"insert":" and "},)"
               R"({"insert":"link","attributes":{"link":"https://x"}},{"insert":"\n"}])"
            << "Bold and link";
        QTest::newRow("embed between texts") << R"([{"insert":"a"},{"insert":{"image":"u"}},{"insert":"b\n"}])" << "ab";
        QTest::newRow("empty document") << "[]" << "";
        QTest::newRow("commas in the text") << R"([{"insert":",a,,,b,"}])" << "a,b";
    }

    void delta()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // A valid but empty document still gives an engaged empty string, so has_value is checked
        // separately from the text.
        const auto text = deltaJsonToString(json);
        QVERIFY(text.has_value());
        QCOMPARE(*text, expected);
    }

    // Rejection means nullopt. Only a top-level array whose elements are objects is accepted, so
    // text, a wrapping object and a non-object element all fail.
    void deltaRejects_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not JSON") << "Hello";
        QTest::newRow("an object") << R"({"ops":[{"insert":"x"}]})";
        QTest::newRow("an operation that is no object") << R"(["x"])";
    }

    void deltaRejects()
    {
        QFETCH(QString, json);
        QCOMPARE(deltaJsonToString(json), std::nullopt);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Slash and backslash both become underscores, so no result contains a path separator.
        QTest::newRow("storage key") << "backup/12/addons_a.tbz" << "backup_12_addons_a.tbz";
        QTest::newRow("both separators") << "a\\b/c.tbz" << "a_b_c.tbz";
        QTest::newRow("no separator") << "plain.tbz" << "plain.tbz";
        QTest::newRow("climbing key is flattened") << "../../etc/passwd" << ".._.._etc_passwd";
        QTest::newRow("empty") << "" << "";
        // Names that would mean the current or parent directory come back empty, as does empty
        // input.
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
    }

    void fileNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(awsKeyToFilename(key), expected);
    }

    // Invalid variants, null strings, nullptr, and JSON null or empty strings count as null. Zero
    // and the text "0" are values.
    void nullValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("null");
        QTest::newRow("invalid") << QVariant() << true;
        QTest::newRow("empty text") << QVariant(QString()) << true;
        QTest::newRow("null pointer") << QVariant::fromValue(nullptr) << true;
        QTest::newRow("JSON null") << QVariant::fromValue(QJsonValue()) << true;
        QTest::newRow("JSON empty text") << QVariant::fromValue(QJsonValue(QString())) << true;
        QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << false;
        QTest::newRow("number 0") << QVariant(0) << false;
        QTest::newRow("JSON number 0") << QVariant::fromValue(QJsonValue(0)) << false;
        QTest::newRow("JSON text") << QVariant::fromValue(QJsonValue(QStringLiteral("x"))) << false;
    }

    void nullValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, null);
        QCOMPARE(isNull(value), null);
        // JSON rows are also passed straight to the QJsonValue overload, so both overloads must
        // agree.
        if (value.typeId() == QMetaType::QJsonValue)
            QCOMPARE(isNull(value.toJsonValue()), null);
    }

    // getStr gives text only when the value holds a string. Numbers give an empty string instead
    // of being converted.
    void strings()
    {
        QCOMPARE(getStr(QJsonValue(QStringLiteral("主页"))), QStringLiteral("主页"));
        QCOMPARE(getStr(QJsonValue(QJsonValue::Undefined)), QString());
        QCOMPARE(getStr(QJsonValue(QJsonValue::Null)), QString());
        QCOMPARE(getStr(QVariant(QStringLiteral("0"))), QStringLiteral("0"));
        // Not a text: nothing is made up from it.
        QCOMPARE(getStr(QJsonValue(42)), QString());
        QCOMPARE(getStr(QVariant(42)), QString());
    }
};

QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
