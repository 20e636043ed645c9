/*
 * Checks the three envelope readers, which agree on whether the code and msg are valid and each
 * raise the same notice. It also checks that ApiResponse runs its conversion only for readable
 * code 200 replies, and that parseJsonObject accepts only a JSON object body.
 */
#include "core/log/notices.h"
#include "core/net/envelopes.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;

namespace {

// A conversion that counts its calls and keeps the content's JSON text.
struct Conversion {
    int calls = 0;
    // Counts its calls, so rows can check whether the conversion ran at all.
    ApiResponse<QString>::Conversion fn()
    {
        // Null content is a call without a result: no data, and still a good reply.
        return [this](const QJsonValue& content, std::optional<QString>& data) {
            ++calls;
            if (content.isNull())
                return true;
            // Any content that is not an object, such as the list [1], is refused, and the whole
            // reading then fails.
            if (!content.isObject())
                return false;
            data = QString::fromUtf8(QJsonDocument(content.toObject()).toJson(QJsonDocument::Compact));
            return true;
        };
    }
};

} // namespace

class TestNetEnvelopes : public QObject {
    Q_OBJECT

private slots:
    void readersAgree_data();
    void readersAgree();
    void apiResponseConvertsOnlyOnSuccess_data();
    void apiResponseConvertsOnlyOnSuccess();
    void bodyMustBeAJsonObject_data();
    void bodyMustBeAJsonObject();
};

// A reader needs an integer code and a text msg. The map reader also needs object content and the
// list reader needs list content, while the string reader accepts any content. Absent or null
// content reads as {} or []. In these rows, codes 999 and 1000 raise "操作失败:" plus msg, while 998
// and -5 stay quiet.
void TestNetEnvelopes::readersAgree_data()
{
    QTest::addColumn<QByteArray>("json");
    // Expected results per reader: map, list, string. "-" means the reader fails.
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("notice");

    QTest::newRow("200 with map") << QByteArray(R"({"code":200,"msg":"","content":{"a":1}})")
                                  << R"(200 {"a":1})" << "-" << "-" << "";
    QTest::newRow("200 no content") << QByteArray(R"({"code":200,"msg":"ok"})") << "200 {}" << "200 []" << "200 ok" << "";
    QTest::newRow("null content") << QByteArray(R"({"code":200,"msg":"ok","content":null})")
                                  << "200 {}" << "200 []" << "200 ok" << "";
    QTest::newRow("list content") << QByteArray(R"({"code":200,"msg":"","content":[1,"x"]})")
                                  << "-" << R"(200 [1,"x"])" << "-" << "";
    QTest::newRow("text content") << QByteArray(R"({"code":200,"msg":"m","content":"t"})")
                                  << "-" << "-" << "200 m" << "";
    QTest::newRow("998 is quiet") << QByteArray(R"({"code":998,"msg":"x"})") << "998 {}" << "998 []" << "998 x" << "";
    QTest::newRow("999 is told") << QByteArray(R"({"code":999,"msg":"x"})") << "999 {}" << "999 []" << "999 x"
                                 << "操作失败:x";
    QTest::newRow("negative is quiet") << QByteArray(R"({"code":-5,"msg":"n"})") << "-5 {}" << "-5 []" << "-5 n" << "";
    QTest::newRow("1001 without msg") << QByteArray(R"({"code":1001})") << "-" << "-" << "-" << "";
    QTest::newRow("999 with numeric msg") << QByteArray(R"({"code":999,"msg":7})") << "-" << "-" << "-" << "";
    QTest::newRow("code as text") << QByteArray(R"({"code":"200","msg":""})") << "-" << "-" << "-" << "";
    QTest::newRow("code with fraction") << QByteArray(R"({"code":200.5,"msg":""})") << "-" << "-" << "-" << "";
    QTest::newRow("no code") << QByteArray(R"({"msg":""})") << "-" << "-" << "-" << "";
    // The notice comes before the content is looked at.
    QTest::newRow("1000 with wrong content") << QByteArray(R"({"code":1000,"msg":"y","content":5})")
                                             << "-" << "-" << "-" << "操作失败:y";
}

void TestNetEnvelopes::readersAgree()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, map);
    QFETCH(QString, list);
    QFETCH(QString, string);
    QFETCH(QString, notice);
    const QJsonObject envelope = QJsonDocument::fromJson(json).object();
    // Counts notices across all three readings below.
    QSignalSpy notices(&errAlert(), &Notice::notified);

    QString error;
    const auto m = HttpMapModel::fromJson(envelope, &error);
    QCOMPARE(m ? QString::number(m->code) + " " + QJsonDocument(m->content).toJson(QJsonDocument::Compact) : QString("-"), map);
    // The map reader also fills an error text, which is empty exactly when the reading succeeds.
    QCOMPARE(m.has_value(), error.isEmpty());
    const auto l = HttpListModel::fromJson(envelope);
    QCOMPARE(l ? QString::number(l->code) + " " + QJsonDocument(l->content).toJson(QJsonDocument::Compact) : QString("-"), list);
    const auto s = HttpStringModel::fromJson(envelope);
    QCOMPARE(s ? QString::number(s->code) + " " + s->msg : QString("-"), string);

    // Once per reading, by each of the three readers.
    const int expected = notice.isEmpty() ? 0 : 3;
    // For example, the row "999 is told" expects 3 signals, each carrying "操作失败:x".
    QCOMPARE(notices.count(), expected);
    for (const auto& args : notices)
        QCOMPARE(args.at(0).toString(), notice);
}

// With code 500 the reply is read without running the conversion. With msg missing, the reply is
// refused before the conversion.
void TestNetEnvelopes::apiResponseConvertsOnlyOnSuccess_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("data");   // "-": reading fails; "none": read, without data
    QTest::addColumn<int>("conversions");

    QTest::newRow("200 with content") << QByteArray(R"({"code":200,"msg":"","content":{"a":1}})") << R"({"a":1})" << 1;
    QTest::newRow("200 without content") << QByteArray(R"({"code":200,"msg":"ok"})") << "none" << 1;
    QTest::newRow("200 with null content") << QByteArray(R"({"code":200,"msg":"ok","content":null})") << "none" << 1;
    QTest::newRow("500") << QByteArray(R"({"code":500,"msg":"no","content":{"a":1}})") << "none" << 0;
    QTest::newRow("conversion refuses") << QByteArray(R"({"code":200,"msg":"","content":[1]})") << "-" << 1;
    QTest::newRow("msg missing") << QByteArray(R"({"code":200,"content":{}})") << "-" << 0;
}

void TestNetEnvelopes::apiResponseConvertsOnlyOnSuccess()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, data);
    QFETCH(int, conversions);
    Conversion conversion;
    const auto r = ApiResponse<QString>::fromJson(QJsonDocument::fromJson(json).object(), conversion.fn());
    QCOMPARE(r ? (r->data ? *r->data : QString("none")) : QString("-"), data);
    QCOMPARE(conversion.calls, conversions);
}

// An array, an HTML body, an empty body or cut-off JSON must all be refused, with an error text.
void TestNetEnvelopes::bodyMustBeAJsonObject_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::newRow("object") << QByteArray(R"({"code":200})") << true;
    QTest::newRow("array") << QByteArray("[1,2]") << false;
    QTest::newRow("html") << QByteArray("<html></html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("cut short") << QByteArray(R"({"code":20)") << false;
}

void TestNetEnvelopes::bodyMustBeAJsonObject()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QString error;
    QCOMPARE(parseJsonObject(body, &error).has_value(), ok);
    // The error text is filled exactly when no object is returned.
    QCOMPARE(error.isEmpty(), ok);
}

QTEST_GUILESS_MAIN(TestNetEnvelopes)
#include "tst_net_envelopes.moc"
