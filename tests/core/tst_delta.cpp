/*
 * Tests the Delta reader and writer as plain text. parseDelta must reject malformed or unsupported
 * JSON and fill in an error. normaliseDelta must join runs with equal attributes, fold CRLF and
 * end with a newline. deltaToJson must write each op's keys in a fixed order, so output can be
 * compared as a string. Each data-driven pair has a _data method that fills rows and a method that
 * fetches them by column name. The image helpers are expected to list and rewrite only string
 * values of image embeds, and the summary reader must agree with parseDelta on what it accepts.
 */
#include "core/text/delta.h"
#include "core/text/text_helpers.h"

#include <QJsonObject>
#include <QTest>

using namespace zorvu;

class TestDelta : public QObject {
    Q_OBJECT

private slots:
    void rejects_data()
    {
        // Rows hold only the input, because every row must fail and there is nothing else to
        // compare.
        QTest::addColumn<QString>("json");
        QTest::newRow("empty text") << "";
        QTest::newRow("not JSON") << "Hello";
        QTest::newRow("object") << "{}";
        QTest::newRow("null") << "null";
        // An empty list fails under the default arguments; emptyListOnlyWhenAllowed shows the flag
        // that admits it.
        QTest::newRow("empty list") << "[]";
        QTest::newRow("number element") << "[1]";
        // Only insert ops are accepted, so a retain fails even on its own.
        QTest::newRow("retain") << R"([{"retain":3}])";
        QTest::newRow("insert and delete") << R"([{"insert":"a","delete":1}])";
        QTest::newRow("insert of a number") << R"([{"insert":5}])";
        QTest::newRow("insert of a list") << R"([{"insert":["a"]}])";
        QTest::newRow("embed with two keys") << R"([{"insert":{"image":"a","video":"b"}}])";
        QTest::newRow("empty embed") << R"([{"insert":{}}])";
        QTest::newRow("attributes a list") << R"([{"insert":"a","attributes":["bold"]}])";
        QTest::newRow("attributes null") << R"([{"insert":"a","attributes":null}])";
        // A valid first op does not save the list: one bad op fails the whole parse.
        QTest::newRow("good then bad") << R"([{"insert":"a\n"},{"retain":1}])";
    }

    void rejects()
    {
        QFETCH(QString, json);
        QString error;
        // Both a null result and a non-empty error are required, so every rejection explains
        // itself.
        QCOMPARE(parseDelta(json, &error), std::nullopt);
        QVERIFY(!error.isEmpty());
    }

    void emptyListOnlyWhenAllowed()
    {
        QVERIFY(!parseDelta(QStringLiteral("[]")));
        // The third argument admits the empty list, and the error out-pointer may be null.
        const auto empty = parseDelta(QStringLiteral("[]"), nullptr, true);
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());
    }

    void normalise_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("final line added") << R"([{"insert":"a"}])" << R"([{"insert":"a\n"}])";
        QTest::newRow("final line after an embed")
            << R"([{"insert":{"image":"x"}}])" << R"([{"insert":{"image":"x"}},{"insert":"\n"}])";
        QTest::newRow("final line after attributed text")
            << R"([{"insert":"a","attributes":{"bold":true}}])"
            << R"([{"insert":"a","attributes":{"bold":true}},{"insert":"\n"}])";
        QTest::newRow("equal runs joined, others kept")
            << R"([{"insert":"a","attributes":{"bold":true}},{"insert":"b","attributes":{"bold":true}},)"
               R"({"insert":"c"},{"insert":"d\n"}])"
            << R"([{"insert":"ab","attributes":{"bold":true}},{"insert":"cd\n"}])";
        // The empty insert is dropped before runs are joined, so the two plain runs become
        // neighbours with equal, absent attributes: "a" and "b\n" give "ab\n".
        QTest::newRow("runs meet after an empty insert goes")
            << R"([{"insert":"a"},{"insert":"","attributes":{"bold":true}},{"insert":"b\n"}])"
            << R"([{"insert":"ab\n"}])";
        // The CR that ends the first run and the LF that opens the second form a CRLF only once
        // the runs are joined, so joining must come before folding: "a\r\nb\r" + "\nc\r\n" gives
        // "a\nb\nc\n".
        QTest::newRow("CRLF, also across joined runs")
            << R"([{"insert":"a\r\nb\r"},{"insert":"\nc\r\n"}])" << R"([{"insert":"a\nb\nc\n"}])";
        // Only a CR followed by an LF is folded; a CR on its own stays.
        QTest::newRow("lone CR kept") << R"([{"insert":"a\rb\n"}])" << R"([{"insert":"a\rb\n"}])";
        // Two identical embeds stay two ops, because only string inserts merge.
        QTest::newRow("embeds never joined")
            << R"([{"insert":{"image":"x"}},{"insert":{"image":"x"}},{"insert":"\n"}])"
            << R"([{"insert":{"image":"x"}},{"insert":{"image":"x"}},{"insert":"\n"}])";
    }

    void normalise()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const auto delta = parseDelta(json);
        QVERIFY(delta.has_value());
        QCOMPARE(deltaToJson(normaliseDelta(*delta)), expected);
    }

    void writesInsertBeforeAttributes()
    {
        // The first text holds a quote, a no-break space and an accented letter; the middle op has
        // empty attributes.
        const Delta delta{{QStringLiteral("\"x\"\u00a0é"), QJsonObject{{QStringLiteral("link"), QStringLiteral("a")}}},
                          {QJsonObject{{QStringLiteral("formula"), QStringLiteral("e=mc^2")}}, {}},
                          {QStringLiteral("\n"), QJsonObject{{QStringLiteral("header"), 1}}}};
        const QString json = deltaToJson(delta);
        // Only the quote is escaped, and the other characters are written as UTF-8. The op with
        // empty attributes gets no attributes key, and insert comes before attributes in each op.
        QCOMPARE(json, QString::fromUtf8("[{\"insert\":\"\\\"x\\\"\u00a0\u00e9\",\"attributes\":{\"link\":\"a\"}},"
                                         "{\"insert\":{\"formula\":\"e=mc^2\"}},{\"insert\":\"\\n\",\"attributes\":{\"header\":1}}]"));
        // Reading the written text back gives an equal Delta, so the format round-trips.
        QCOMPARE(parseDelta(json), std::optional<Delta>(delta));
    }

    void mapsImagesByValue()
    {
        // A key that also appears in text or at the end of another value stays there.
        auto delta = parseDelta(QStringLiteral(
            R"([{"insert":"k1 "},{"insert":{"image":"k1"}},{"insert":{"image":"dir/k1"}},)"
            R"({"insert":{"image":{"src":"k1"}}},{"insert":{"video":"k1"}},{"insert":"\n"}])"));
        QVERIFY(delta.has_value());
        // Only string image values are listed, in document order. The nested src object, the video
        // embed and the text are skipped.
        QCOMPARE(deltaImages(*delta), (QStringList{QStringLiteral("k1"), QStringLiteral("dir/k1")}));
        // The mapper gets each listed value and returns its replacement; returning the value
        // unchanged keeps it.
        mapDeltaImages(*delta, [](const QString& value) {
            return value == QLatin1String("k1") ? QStringLiteral("C:/cache/k1") : value;
        });
        QCOMPARE(deltaToJson(*delta),
                 QStringLiteral(R"([{"insert":"k1 "},{"insert":{"image":"C:/cache/k1"}},{"insert":{"image":"dir/k1"}},)"
                                R"({"insert":{"image":{"src":"k1"}}},{"insert":{"video":"k1"}},{"insert":"\n"}])"));
    }

    void summaryUsesTheSameReader()
    {
        // The empty list gives an empty string rather than no value, so the summary admits what
        // parseDelta rejects by default. A retain op and a numeric insert still give no value.
        QCOMPARE(deltaJsonToString(QStringLiteral("[]")), std::optional<QString>(QString()));
        QCOMPARE(deltaJsonToString(QStringLiteral(R"([{"retain":1}])")), std::nullopt);
        QCOMPARE(deltaJsonToString(QStringLiteral(R"([{"insert":7}])")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestDelta)
#include "tst_delta.moc"
