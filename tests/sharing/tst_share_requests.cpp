// The share families' service calls, the publish and edit records, and the category caches,
// against a fake service.

#include "core/log/notices.h"
#include "core/net/share2_info.h"
#include "sharing/share_calls.h"
#include "sharing/share_categories.h"
#include "sharing/share_requests.h"
#include "support/two_hosts.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

using Fields = QList<QPair<QString, QString>>;
using Call = std::function<void(QObject* context, HttpCallback done)>;
using RecordCall = std::function<void(QObject* context, ShareCallDone done)>;

// Checks the share, share2 and macro service calls against a fake service: how the publish and
// edit records serialize, which form fields list and id calls send and in what order, how record
// calls report codes and raise notices, how key lists are decoded from text, and how category
// caches fetch, keep and retry. init makes fresh fake hosts for every test and cleanup drops them,
// so handlers and recorded requests never carry over between tests. requestEnvelope wraps a code,
// a msg and, unless the content is undefined, a content value into the reply shape the calls read;
// sendAndWait and askCategories run one call and wait for its answer.
FakeReply requestEnvelope(int code, const QJsonValue& content, const QString& msg = QStringLiteral("ok"))
{
    QJsonObject body{{"code", code}, {"msg", msg}};
    if (!content.isUndefined())
        body.insert("content", content);
    return FakeReply::json(body);
}

// Collects the first argument of every signal caught by the spy as text, in the order emitted.
QStringList requestTexts(const QSignalSpy& spy)
{
    QStringList list;
    for (const auto& args : spy)
        list << args.at(0).toString();
    return list;
}

} // namespace

class TestShareRequests : public QObject {
    Q_OBJECT

private slots:
    void init() { m_hosts = std::make_unique<TwoHosts>(); }
    void cleanup() { m_hosts.reset(); }

    void recordsWriteTheirKeysInOrder_data();
    void recordsWriteTheirKeysInOrder();
    void listCallsSendTheirFieldsInOrder_data();
    void listCallsSendTheirFieldsInOrder();
    void idCallsUseTheirFamilysField_data();
    void idCallsUseTheirFamilysField();
    void recordCallsPostJsonToTheirPaths();
    void recordCallsGiveTheCode_data();
    void recordCallsGiveTheCode();
    void keyListsAreDecodedFromText_data();
    void keyListsAreDecodedFromText();

    void categoriesFilledBy200AreNotAskedAgain();
    void categoriesRefusedAreAskedAgain();
    void categoriesUnreadableRaiseNoticeAndAreAskedAgain();
    void categoriesTransportFailureIsAskedAgain();
    void categoriesAskedTwiceAtOnceShareOneRequest();
    void categoryListsUseTheirPaths();

private:
    // All handlers and recorded requests in this class go to the primary host.
    FakeService& service() { return m_hosts->primary; }
    // Registers a 200 reply for the path, runs the call and returns the last request recorded
    // there, or an empty request when nothing answered within five seconds.
    FakeRequest sendAndWait(const QString& path, const Call& call);

    std::unique_ptr<TwoHosts> m_hosts;
};

// Each row pairs a record's compact JSON bytes with the exact expected text, so key order,
// escaping and default values all count.
void TestShareRequests::recordsWriteTheirKeysInOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");

    share::SaveReq save;
    save.clientVersionId = 7;
    save.backupInfos = {11, 12};
    save.images = {"static0407/a.jpg", "static0407/b.jpg"};
    // The quotes in the title must come out escaped once in the JSON.
    save.title = QStringLiteral("我的\"配置\"");
    // The delta is sent as a JSON string, not an array, so its quotes and its newline escape are
    // escaped a second time in the output.
    save.deltaJson = R"([{"insert":{"image":"static0407/c.jpg"}},{"insert":"x\n"}])";
    save.deltaImages = {"static0407/c.jpg"};
    save.backupId = 99;
    // Fields never set still appear with their defaults, here share_type 1 and wtf_char_id 0.
    QTest::newRow("share SaveReq")
        << save.toJson().toJson()
        << QByteArray(R"({"client_version_id":7,"backup_infos":[11,12],"images":["static0407/a.jpg","static0407/b.jpg"],)"
                      R"("title":"我的\"配置\"","delta_json":"[{\"insert\":{\"image\":\"static0407/c.jpg\"}},{\"insert\":\"x\\n\"}]",)"
                      R"("delta_images":["static0407/c.jpg"],"share_type":1,"backup_id":99,"wtf_char_id":0})");

    // Update1Req writes an empty images array and empty delta_images even though neither was set,
    // and has no backup keys.
    share::Update1Req update1;
    update1.shareId = 5;
    update1.title = "t";
    update1.deltaJson = "[]";
    update1.shareType = 2;
    QTest::newRow("share Update1Req")
        << update1.toJson().toJson()
        << QByteArray(R"({"share_id":5,"images":[],"title":"t","delta_json":"[]","delta_images":[],"share_type":2})");

    // The second update carries only the backup side: no title, images or delta.
    share::Update2Req update2;
    update2.shareId = 5;
    update2.backupInfos = {3};
    update2.backupId = 8;
    update2.wtfCharId = 4;
    QTest::newRow("share Update2Req") << update2.toJson().toJson()
                                      << QByteArray(R"({"share_id":5,"backup_infos":[3],"backup_id":8,"wtf_char_id":4})");

    // The share2 record has no images or share_type keys and adds category_ids in the order given.
    share2::SaveReq save2;
    save2.clientVersionId = 3;
    save2.backupInfos = {1};
    save2.title = "t";
    save2.deltaJson = "[]";
    save2.deltaImages = {"k"};
    save2.backupId = 2;
    save2.categoryIds = {4, 6};
    QTest::newRow("share2 SaveReq")
        << save2.toJson().toJson()
        << QByteArray(R"({"client_version_id":3,"backup_infos":[1],"title":"t","delta_json":"[]","delta_images":["k"],)"
                      R"("backup_id":2,"category_ids":[4,6]})");

    // Unset category_ids still appear as an empty array.
    share2::Update1Req update21;
    update21.share2Id = 9;
    update21.title = "t";
    update21.deltaJson = "[]";
    QTest::newRow("share2 Update1Req")
        << update21.toJson().toJson()
        << QByteArray(R"({"share2_id":9,"title":"t","delta_json":"[]","delta_images":[],"category_ids":[]})");

    share2::Update2Req update22;
    update22.share2Id = 9;
    update22.backupInfos = {1, 2};
    update22.backupId = 3;
    QTest::newRow("share2 Update2Req") << update22.toJson().toJson()
                                       << QByteArray(R"({"share2_id":9,"backup_infos":[1,2],"backup_id":3})");

    // The macro record has no backup keys and takes a single category_id.
    macro::SaveReq macroSave;
    macroSave.clientVersionId = 2;
    macroSave.title = "t";
    macroSave.deltaJson = "[]";
    macroSave.categoryId = 5;
    QTest::newRow("macro SaveReq")
        << macroSave.toJson().toJson()
        << QByteArray(R"({"client_version_id":2,"title":"t","delta_json":"[]","delta_images":[],"category_id":5})");

    macro::Update1Req macroUpdate;
    macroUpdate.shareId = 77;
    macroUpdate.title = "t";
    macroUpdate.deltaJson = "[]";
    // Duplicate keys are written as given, not merged.
    macroUpdate.deltaImages = {"a", "a"};
    macroUpdate.categoryId = 5;
    QTest::newRow("macro Update1Req")
        << macroUpdate.toJson().toJson()
        << QByteArray(R"({"share_id":77,"title":"t","delta_json":"[]","delta_images":["a","a"],"category_id":5})");
}

void TestShareRequests::recordsWriteTheirKeysInOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    QCOMPARE(json, expected);
}

// The context lives only during this call, so the answer must arrive within the five-second wait.
// Returning a default request on timeout or when nothing was recorded makes the later comparisons
// fail rather than the test stop.
FakeRequest TestShareRequests::sendAndWait(const QString& path, const Call& call)
{
    service().on("POST", path, requestEnvelope(200, QJsonObject()));
    QObject context;
    bool answered = false;
    call(&context, [&](const HttpResult&) { answered = true; });
    if (!QTest::qWaitFor([&] { return answered; }, 5000))
        return {};
    const auto requests = service().requestsTo(path);
    return requests.isEmpty() ? FakeRequest{} : requests.last();
}

// Each row maps call arguments to fields; share::page(7, "", 1, 0) sends client_version_id 7, my
// 2, ss empty, orderBy 1 and page_num 0. page_size is fixed by the family: 30 for share, 10 for
// share2 and macro, and only share lists begin with no1 1.
void TestShareRequests::listCallsSendTheirFieldsInOrder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Call>("call");
    QTest::addColumn<Fields>("fields");
    QTest::newRow("configurations") << "/api/share/page"
                                    << Call([](QObject* c, HttpCallback d) { share::page(7, "", 1, 0, c, d); })
                                    << Fields{{"no1", "1"}, {"client_version_id", "7"}, {"my", "2"}, {"ss", ""},
                                              {"orderBy", "1"}, {"page_num", "0"}, {"page_size", "30"}};
    // pageMy sends my 1 where page sends my 2.
    QTest::newRow("own configurations")
        << "/api/share/page_my" << Call([](QObject* c, HttpCallback d) { share::pageMy(2, "冰霜", 3, 4, c, d); })
        << Fields{{"no1", "1"}, {"client_version_id", "2"}, {"my", "1"}, {"ss", "冰霜"},
                  {"orderBy", "3"}, {"page_num", "4"}, {"page_size", "30"}};
    // share2::page(3, 1, 12, "x y", 3, 2) puts the category between my and ss; the space in the
    // search text is sent unchanged.
    QTest::newRow("add-ons") << "/api/share2/page"
                             << Call([](QObject* c, HttpCallback d) { share2::page(3, 1, 12, "x y", 3, 2, c, d); })
                             << Fields{{"client_version_id", "3"}, {"my", "1"}, {"category_id", "12"}, {"ss", "x y"},
                                       {"orderBy", "3"}, {"page_num", "2"}, {"page_size", "10"}};
    QTest::newRow("macros") << "/api/macro/page"
                            << Call([](QObject* c, HttpCallback d) { macro::page(8, 2, 0, "", 1, 0, c, d); })
                            << Fields{{"client_version_id", "8"}, {"my", "2"}, {"category_id", "0"}, {"ss", ""},
                                      {"orderBy", "1"}, {"page_num", "0"}, {"page_size", "10"}};
}

// The call must POST multipart form data whose fields match in content and order.
void TestShareRequests::listCallsSendTheirFieldsInOrder()
{
    QFETCH(QString, path);
    QFETCH(Call, call);
    QFETCH(Fields, fields);
    const FakeRequest sent = sendAndWait(path, call);
    QCOMPARE(sent.method, QByteArray("POST"));
    QVERIFY(sent.header("Content-Type").startsWith("multipart/form-data"));
    QCOMPARE(sent.fields, fields);
}

// The id field is share2_id for share2 and share_id for share and macro; love calls add the type
// after the id.
void TestShareRequests::idCallsUseTheirFamilysField_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Call>("call");
    QTest::addColumn<Fields>("fields");
    // Converts the path to QString so the row matches the column type.
    const auto row = [](const char* name, const char* path, Call call, Fields fields) {
        QTest::newRow(name) << QString::fromLatin1(path) << call << fields;
    };
    row("share info", "/api/share/info", [](QObject* c, HttpCallback d) { share::info(41, c, d); },
        {{"share_id", "41"}});
    row("share love check", "/api/share/love_check", [](QObject* c, HttpCallback d) { share::loveCheck(41, c, d); },
        {{"share_id", "41"}});
    row("share love", "/api/share/love", [](QObject* c, HttpCallback d) { share::love(41, 2, c, d); },
        {{"share_id", "41"}, {"type", "2"}});
    row("share delete", "/api/share/delete", [](QObject* c, HttpCallback d) { share::remove(41, c, d); },
        {{"share_id", "41"}});
    row("share downloads", "/api/share/add_download_num",
        [](QObject* c, HttpCallback d) { share::addDownloadNum(41, c, d); }, {{"share_id", "41"}});
    row("share2 info", "/api/share2/info", [](QObject* c, HttpCallback d) { share2::info(42, c, d); },
        {{"share2_id", "42"}});
    row("share2 love check", "/api/share2/love_check",
        [](QObject* c, HttpCallback d) { share2::loveCheck(42, c, d); }, {{"share2_id", "42"}});
    row("share2 love", "/api/share2/love", [](QObject* c, HttpCallback d) { share2::love(42, 1, c, d); },
        {{"share2_id", "42"}, {"type", "1"}});
    row("share2 delete", "/api/share2/delete", [](QObject* c, HttpCallback d) { share2::remove(42, c, d); },
        {{"share2_id", "42"}});
    row("share2 downloads", "/api/share2/add_download_num",
        [](QObject* c, HttpCallback d) { share2::addDownloadNum(42, c, d); }, {{"share2_id", "42"}});
    row("macro info", "/api/macro/info", [](QObject* c, HttpCallback d) { macro::info(43, c, d); },
        {{"share_id", "43"}});
    row("macro love check", "/api/macro/love_check", [](QObject* c, HttpCallback d) { macro::loveCheck(43, c, d); },
        {{"share_id", "43"}});
    row("macro love", "/api/macro/love", [](QObject* c, HttpCallback d) { macro::love(43, 1, c, d); },
        {{"share_id", "43"}, {"type", "1"}});
    row("macro delete", "/api/macro/delete", [](QObject* c, HttpCallback d) { macro::remove(43, c, d); },
        {{"share_id", "43"}});
}

void TestShareRequests::idCallsUseTheirFamilysField()
{
    QFETCH(QString, path);
    QFETCH(Call, call);
    QFETCH(Fields, fields);
    const FakeRequest sent = sendAndWait(path, call);
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.fields, fields);
}

// Each record call must post exactly its record's toJson bytes as application/json to its own
// path; a 200 reply without content counts as success.
void TestShareRequests::recordCallsPostJsonToTheirPaths()
{
    struct Row {
        QString path;
        QByteArray body;
        RecordCall call;
    };
    share::SaveReq a;
    a.title = "a";
    share::Update1Req b;
    b.shareId = 1;
    share::Update2Req c;
    c.shareId = 2;
    share2::SaveReq d;
    d.title = "d";
    share2::Update1Req e;
    e.share2Id = 3;
    share2::Update2Req f;
    f.share2Id = 4;
    macro::SaveReq g;
    g.categoryId = 5;
    macro::Update1Req h;
    h.shareId = 6;
    // Every lambda holds its own copy of the record it sends.
    const QList<Row> rows = {
        {"/api/share/save", a.toJson().toJson(), [a](QObject* o, ShareCallDone k) { httpShareSave(a, o, k); }},
        {"/api/share/update1", b.toJson().toJson(), [b](QObject* o, ShareCallDone k) { httpShareUpdate1(b, o, k); }},
        {"/api/share/update2", c.toJson().toJson(), [c](QObject* o, ShareCallDone k) { httpShareUpdate2(c, o, k); }},
        {"/api/share2/save", d.toJson().toJson(), [d](QObject* o, ShareCallDone k) { httpShare2Save(d, o, k); }},
        {"/api/share2/update1", e.toJson().toJson(), [e](QObject* o, ShareCallDone k) { httpShare2Update1(e, o, k); }},
        {"/api/share2/update2", f.toJson().toJson(), [f](QObject* o, ShareCallDone k) { httpShare2Update2(f, o, k); }},
        {"/api/macro/save", g.toJson().toJson(), [g](QObject* o, ShareCallDone k) { httpMacroSave(g, o, k); }},
        {"/api/macro/update1", h.toJson().toJson(), [h](QObject* o, ShareCallDone k) { httpMacroUpdate1(h, o, k); }},
    };
    // A new context per row, and each row's handler is registered just before its call.
    for (const Row& row : rows) {
        service().on("POST", row.path, requestEnvelope(200, QJsonValue()));
        QObject context;
        std::optional<ShareCallResult> result;
        row.call(&context, [&](const ShareCallResult& r) { result = r; });
        QTRY_VERIFY2(result.has_value(), qPrintable(row.path));
        QVERIFY2(!result->failed && result->code == 200, qPrintable(row.path));
        const FakeRequest sent = service().requestsTo(row.path).last();
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.body, row.body);
    }
}

// A 200 succeeds whatever the content; 500 and 1001 are passed back as codes without failing, and
// only 1001 raises a notice, one starting with a prefix followed by the server's msg.
void TestShareRequests::recordCallsGiveTheCode_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("200, null content") << requestEnvelope(200, QJsonValue(QJsonValue::Null)) << false << 200 << QStringList();
    QTest::newRow("200, no content") << requestEnvelope(200, QJsonValue()) << false << 200 << QStringList();
    QTest::newRow("200, a list") << requestEnvelope(200, QJsonArray{1}) << false << 200 << QStringList();
    QTest::newRow("refused below 999") << requestEnvelope(500, QJsonValue(), "忙") << false << 500 << QStringList();
    QTest::newRow("refused above 998") << requestEnvelope(1001, QJsonValue(), "标题重复") << false << 1001
                                       << QStringList{"操作失败:标题重复"};
    // A code sent as a string counts as a failure with code 0 and no notice.
    QTest::newRow("code not a number") << FakeReply::json(QByteArray(R"({"code":"200","msg":""})")) << true << 0
                                       << QStringList();
    // The API client refuses a body that is not JSON as it refuses a failed transfer.
    QTest::newRow("not JSON") << FakeReply::json(QByteArray("<html>")) << true << 0 << QStringList{"API网络错误:"};
    // A JSON array body fails without a notice, unlike a body that is not JSON.
    QTest::newRow("not an object") << FakeReply::json(QByteArray("[200]")) << true << 0 << QStringList();
    // An HTTP 502 fails like a broken body, with a network notice.
    QTest::newRow("transport") << FakeReply::withStatus(502) << true << 0 << QStringList{"API网络错误:"};
}

// The spy is set up before the call so that notices raised by it are caught.
void TestShareRequests::recordCallsGiveTheCode()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, failed);
    QFETCH(int, code);
    QFETCH(QStringList, notices);
    service().on("POST", "/api/share2/update1", reply);
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QObject context;
    std::optional<ShareCallResult> result;
    share2::Update1Req record;
    record.share2Id = 1;
    httpShare2Update1(record, &context, [&](const ShareCallResult& r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(result->failed, failed);
    QCOMPARE(result->code, code);
    // Every failure must carry an error text.
    if (failed)
        QVERIFY(!result->error.isEmpty());
    // Retried, because notices can arrive after the result callback; each text only has to start
    // with the expected prefix.
    QTRY_COMPARE(errors.size(), notices.size());
    for (int i = 0; i < notices.size(); ++i)
        QVERIFY2(requestTexts(errors).at(i).startsWith(notices.at(i)), qPrintable(requestTexts(errors).join('|')));
}

// Only a string holding a JSON array of strings yields keys, duplicates and order kept; an actual
// JSON array, numbers, an object, broken text, empty text or an absent key all give an empty list.
void TestShareRequests::keyListsAreDecodedFromText_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("keys") << QJsonValue(R"(["a/1.jpg","b.jpg","a/1.jpg"])") << QStringList{"a/1.jpg", "b.jpg", "a/1.jpg"};
    QTest::newRow("empty list") << QJsonValue("[]") << QStringList();
    QTest::newRow("empty text") << QJsonValue("") << QStringList();
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringList();
    QTest::newRow("a real list") << QJsonValue(QJsonArray{"a"}) << QStringList();
    QTest::newRow("numbers") << QJsonValue("[1,2]") << QStringList();
    QTest::newRow("an object") << QJsonValue(R"({"a":"b"})") << QStringList();
    QTest::newRow("broken") << QJsonValue(R"(["a")") << QStringList();
}

void TestShareRequests::keyListsAreDecodedFromText()
{
    QFETCH(QJsonValue, value);
    QFETCH(QStringList, keys);
    QJsonObject record;
    // The key is left out for the absent row, so a missing field is tested and not a null one.
    if (!value.isUndefined())
        record.insert("delta_images", value);
    QCOMPARE(decodeKeyList(record, "delta_images"), keys);
}

namespace {

// Waits up to five seconds for the cache to answer and gives nullopt on timeout; the context lives
// only for this wait.
std::optional<CategoryListResult> askCategories(CategoryListCache& cache)
{
    QObject context;
    std::optional<CategoryListResult> result;
    cache.get(&context, [&](const CategoryListResult& r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
        return std::nullopt;
    return result;
}

// Handlers are registered with a leading slash, while the caches below are built with the same
// path without one.
const QString kCategories = QStringLiteral("/api/test/categories");

// Ids count from 1 in the order given, so two calls with the same names give equal arrays for the
// comparisons.
QJsonArray categories(std::initializer_list<const char*> names)
{
    QJsonArray list;
    int id = 1;
    for (const char* name : names)
        list.append(QJsonObject{{"id", id++}, {"name", QString::fromUtf8(name)}, {"icon", "icons/x.png"}});
    return list;
}

} // namespace

// The first ask posts an empty body; after a 200 with a list the second answer comes from the
// cache, so only one request is made.
void TestShareRequests::categoriesFilledBy200AreNotAskedAgain()
{
    service().on("POST", kCategories, requestEnvelope(200, categories({"界面", "战斗"})));
    CategoryListCache cache("api/test/categories");
    const auto first = askCategories(cache);
    QVERIFY(first && !first->failed);
    QCOMPARE(first->list, categories({"界面", "战斗"}));
    QVERIFY(service().requestsTo(kCategories).at(0).body.isEmpty());
    const auto second = askCategories(cache);
    QVERIFY(second);
    QCOMPARE(second->list, first->list);
    QCOMPARE(service().requestCountTo(kCategories), 1);
}

// A refused reply is not a failure but leaves the cache unfilled with an empty list, so the next
// ask fetches again; once filled, a third ask sends nothing.
void TestShareRequests::categoriesRefusedAreAskedAgain()
{
    service().onSequence("POST", kCategories, {requestEnvelope(500, QJsonValue(), "忙"), requestEnvelope(200, categories({"宏"}))});
    CategoryListCache cache("api/test/categories");
    const auto first = askCategories(cache);
    QVERIFY(first && !first->failed);
    QVERIFY(first->list.isEmpty());
    QVERIFY(!cache.isFilled());
    const auto second = askCategories(cache);
    QVERIFY(second);
    QCOMPARE(second->list, categories({"宏"}));
    QCOMPARE(service().requestCountTo(kCategories), 2);
    askCategories(cache);
    QCOMPARE(service().requestCountTo(kCategories), 2);
}

// Content that is not a list gives an empty, non-failed result plus a notice, and the cache is
// asked again on the next call.
void TestShareRequests::categoriesUnreadableRaiseNoticeAndAreAskedAgain()
{
    // Filled once, then (a fresh cache) a wrong shape must not wipe what a later good reply gives.
    service().onSequence("POST", kCategories,
                         {FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"id":1}})")),
                          requestEnvelope(200, categories({"a"}))});
    CategoryListCache cache("api/test/categories");
    QSignalSpy errors(&errAlert(), &Notice::notified);
    const auto first = askCategories(cache);
    QVERIFY(first && !first->failed);
    QVERIFY(first->list.isEmpty());
    QTRY_COMPARE(requestTexts(errors), QStringList{"content is not a list"});
    const auto second = askCategories(cache);
    QCOMPARE(second->list, categories({"a"}));
    QCOMPARE(service().requestCountTo(kCategories), 2);
}

// A transport failure is reported as failed with an error text and leaves the cache unfilled, so
// the next ask fetches again.
void TestShareRequests::categoriesTransportFailureIsAskedAgain()
{
    service().onSequence("POST", kCategories, {FakeReply::withStatus(503), requestEnvelope(200, categories({"a"}))});
    CategoryListCache cache("api/test/categories");
    const auto first = askCategories(cache);
    QVERIFY(first && first->failed);
    QVERIFY(!first->error.isEmpty());
    const auto second = askCategories(cache);
    QVERIFY(second && !second->failed);
    QCOMPARE(second->list, categories({"a"}));
}

// The reply is held back 200 ms so that both asks happen while the first request is still open.
void TestShareRequests::categoriesAskedTwiceAtOnceShareOneRequest()
{
    service().on("POST", kCategories, requestEnvelope(200, categories({"a", "b"})).delayed(200));
    CategoryListCache cache("api/test/categories");
    QList<int> sizes;
    {
        // The first asker goes away before the answer: the second still hears it.
        QObject gone;
        // Had this callback run after its context was destroyed, a negative size would have been
        // added to the list.
        cache.get(&gone, [&](const CategoryListResult& r) { sizes << -int(r.list.size()); });
    }
    QObject context;
    cache.get(&context, [&](const CategoryListResult& r) { sizes << int(r.list.size()); });
    // Exactly one entry, 2, shows the first callback was dropped and the second was served by the
    // same single request.
    QTRY_COMPARE(sizes, QList<int>{2});
    QCOMPARE(service().requestCountTo(kCategories), 1);
}

// The two category wrappers use different paths and are answered independently.
void TestShareRequests::categoryListsUseTheirPaths()
{
    service().on("POST", "/api/share_category/list", requestEnvelope(200, categories({"插件"})));
    service().on("POST", "/api/macro/category_list", requestEnvelope(200, categories({"宏1", "宏2"})));
    QObject context;
    std::optional<CategoryListResult> addons, macros;
    shareCategoryList(&context, [&](const CategoryListResult& r) { addons = r; });
    macroCategoryList(&context, [&](const CategoryListResult& r) { macros = r; });
    QTRY_VERIFY(addons && macros);
    QCOMPARE(addons->list, categories({"插件"}));
    QCOMPARE(macros->list, categories({"宏1", "宏2"}));
}

// No window is needed, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestShareRequests)
#include "tst_share_requests.moc"
