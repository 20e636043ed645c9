// The backup service calls against a fake service: what goes on the wire, how replies are
// read, the list cache, and that signed addresses stay out of the log and the console.

#include "core/l10n/l10n.h"
#include "net_fixture.h"
#include "support/console_capture.h"

#include "core/account/backup_list_mark.h"
#include "core/net/storage_calls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Signed address returned by the fake replies. The last test expects its path part to reach the
// console, but no text containing "X-Amz" in either the console or the log.
const QString kSigned = QStringLiteral(
    "http://storage.example/b/2026/a.tbz?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AK%2F20261214"
    "&X-Amz-Signature=feedc0ffee1234");

// Builds a reply envelope as compact JSON. It always has code and msg, and has content only when
// the value is not undefined. For example, envelope(QJsonValue::Undefined, 300) gives code 300, an
// empty msg and no content key.
QByteArray envelope(const QJsonValue& content, int code = 200, const QString& msg = {})
{
    QJsonObject o{{"code", code}, {"msg", msg}};
    if (!content.isUndefined())
        o.insert("content", content);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One backup list row with the three fields the tests read: id, name and client_version_id.
QJsonObject row(int id, int clientVersionId, const QString& name)
{
    return QJsonObject{{"id", id}, {"name", name}, {"client_version_id", clientVersionId}};
}

// Runs backupList to its end.
BackupListResult list(int clientVersionId = 0)
{
    std::optional<BackupListResult> result;
    QObject context;
    backupList(&context, [&](const BackupListResult& r) { result = r; }, clientVersionId);
    // qWaitFor spins the event loop for up to 8000 ms. If no callback arrives, a failed result
    // with "no answer" is returned, so a silent call fails the comparisons instead of hanging the
    // test.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 8000))
        return BackupListResult{true, QStringLiteral("no answer"), {}};
    return *result;
}

// Collects each row's name in reply order. Rows are reached through pointers, and the rename test
// expects edits made through one returned list to show up in later calls.
QStringList names(const BackupRows& rows)
{
    QStringList n;
    for (const auto& r : rows)
        n << r->value("name").toString();
    return n;
}

} // namespace

// Every slot runs against a fresh pair of fake hosts with the list mark set, both arranged by
// init.
class TestNetBackupCalls : public QObject {
    Q_OBJECT

private slots:
    void init();
    void requestsCarryThePathQueryAndBodyBytes_data();
    void requestsCarryThePathQueryAndBodyBytes();
    void anEmptySignListSendsNothing();
    void everyReplyFieldIsRequiredWithItsType_data();
    void everyReplyFieldIsRequiredWithItsType();
    void saveSucceedsOnlyWithCode200_data();
    void saveSucceedsOnlyWithCode200();
    void listIsFetchedOnlyWhileMarked();
    void listFiltersByClientVersion();
    void aWrongShapedListKeepsTheOldRowsAndTheMark();
    void aFailedListRequestFailsAndKeepsTheMark();
    void namesWrittenIntoRowsStayUntilTheNextFetch();
    void signedAddressesStayOutOfTheLogAndTheConsole();

private:
    // Replaced before each test, so routes and request counts from one test do not carry into the
    // next.
    std::unique_ptr<TwoHosts> m_hosts;
};

void TestNetBackupCalls::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Marks the list so the first backupList call of each test fetches, instead of reusing rows
    // cached by an earlier test.
    setBackupListDirty(true);
}

// Each row gives the call (0 sign, 1 save, 2 addresses), the full request target with any query,
// and the exact body bytes. The sign row holds non-ASCII text, a space, '+', '/', '=' and an
// escaped quote, and all of these must reach the wire as written.
void TestNetBackupCalls::requestsCarryThePathQueryAndBodyBytes_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("sign") << 0 << QByteArray("/api/backup/upload_sign")
                          << QByteArray(R"([{"timeKey":"t1","key":"插件/a b","md5":"x+/="},)"
                                        R"({"timeKey":"t2","key":"k\"2","md5":"m2"}])");
    QTest::newRow("save") << 1 << QByteArray("/api/backup/save")
                          << QByteArray(R"({"client_version_id":7,"infos":[{"type":2,"aws_key":"u/1.tbz",)"
                                        R"("name":"WTF","server_name":"","username":"acc","char_name":"","version":"1"}]})");
    // The addresses call adds a query to its path, and the target check below compares that query
    // in full.
    QTest::newRow("addresses") << 2 << QByteArray("/api/backup/get_aws_download_url?open_zorvu_aws_proxy=0")
                               << QByteArray(R"([{"aws_key":"u/1.tbz"},{"aws_key":"u/2.tbz"}])");
}

void TestNetBackupCalls::requestsCarryThePathQueryAndBodyBytes()
{
    QFETCH(int, call);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    // Routes are registered by path alone, so the query is cut at the first '?'. For example,
    // "/api/backup/get_aws_download_url?open_zorvu_aws_proxy=0" becomes
    // "/api/backup/get_aws_download_url", while a target without '?' is kept whole.
    const QString path = QString::fromUtf8(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    // The reply only has to be a readable envelope, here with an empty list as content; this test
    // checks only the outgoing request.
    m_hosts->primary.on("POST", path, FakeReply::json(envelope(QJsonArray{})));

    bool answered = false;
    QObject context;
    if (call == 0) {
        httpBackupUploadSign({{"t1", QStringLiteral("插件/a b"), "x+/="}, {"t2", "k\"2", "m2"}}, &context,
                             [&](const auto&) { answered = true; });
    } else if (call == 1) {
        SaveReq record;
        record.clientVersionId = 7;
        record.infos.append({2, "u/1.tbz", "WTF", "", "acc", "", "1"});
        httpBackupSave(record, &context, [&](const SaveOutcome&) { answered = true; });
    } else {
        httpGetAwsDownloadUrl({{"u/1.tbz"}, {"u/2.tbz"}}, &context, [&](const auto&) { answered = true; });
    }
    // Waiting for the callback first ensures the request has reached the fake before its record is
    // read.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 8000);
    const auto requests = m_hosts->primary.requestsTo(path);
    // Exactly one request, so the call neither retries nor sends twice.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[0].target, target);
    QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(requests[0].body, body);
}

// An empty sign list is answered without the network: success, code 200 and an empty data list.
void TestNetBackupCalls::anEmptySignListSendsNothing()
{
    std::optional<ServiceResult<PostUploadSignResp>> result;
    QObject context;
    httpBackupUploadSign({}, &context, [&](const auto& r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QVERIFY(!result->failed);
    QCOMPARE(result->code, 200);
    QVERIFY(result->data && result->data->isEmpty());
    // The callback alone does not show that nothing was sent; the 100 ms wait lets a late request
    // arrive before the count is read.
    QTest::qWait(100);
    QCOMPARE(m_hosts->primary.requestCount(), 0);
}

// Rows pair a call (0 sign, 1 addresses, 2 slot count) with a reply and whether it must be read
// without failing. Each field must be present with its JSON type, so one bad item, such as a
// missing md5_root, fails the whole reply.
void TestNetBackupCalls::everyReplyFieldIsRequiredWithItsType_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("readable");

    const QJsonObject item{{"preSignURL", kSigned}, {"key", "k"}, {"awsKey", "u/k.tbz"}, {"md5_root", 0}};
    QJsonObject noRoot = item;
    noRoot.remove("md5_root");
    QJsonObject textRoot = item;
    textRoot.insert("md5_root", "0");
    QTest::newRow("sign: complete") << 0 << envelope(QJsonArray{item, item}) << true;
    QTest::newRow("sign: an item without md5_root") << 0 << envelope(QJsonArray{item, noRoot}) << false;
    QTest::newRow("sign: md5_root as text") << 0 << envelope(QJsonArray{textRoot}) << false;
    QTest::newRow("sign: content not a list") << 0 << envelope(item) << false;
    // A non-200 code is read without looking at content, so a reply with no content still counts
    // as readable.
    QTest::newRow("sign: code 300, nothing read") << 0 << envelope(QJsonValue(QJsonValue::Undefined), 300) << true;

    const QJsonObject address{{"aws_key", "u/k.tbz"}, {"download_url", kSigned}};
    QTest::newRow("addresses: complete") << 1 << envelope(QJsonArray{address}) << true;
    QTest::newRow("addresses: no download_url") << 1 << envelope(QJsonArray{QJsonObject{{"aws_key", "u"}}}) << false;
    QTest::newRow("addresses: aws_key a number") << 1
                                                 << envelope(QJsonArray{QJsonObject{{"aws_key", 5}, {"download_url", "x"}}})
                                                 << false;
    QTest::newRow("slots: complete") << 2 << envelope(QJsonObject{{"count", 3}}) << true;
    // 2.5 is not a whole count, so the reply is refused even though the key is present.
    QTest::newRow("slots: count a fraction") << 2 << envelope(QJsonObject{{"count", 2.5}}) << false;
    // Written by hand because envelope() always adds msg.
    QTest::newRow("slots: no msg") << 2 << QByteArray(R"({"code":200,"content":{"count":1}})") << false;
}

void TestNetBackupCalls::everyReplyFieldIsRequiredWithItsType()
{
    QFETCH(int, call);
    QFETCH(QByteArray, reply);
    QFETCH(bool, readable);
    // Indexed by the row's call number, so this order must match the call numbers in the _data
    // rows.
    const QString paths[] = {"/api/backup/upload_sign", "/api/backup/get_aws_download_url",
                             "/api/backup/check_slot_count"};
    m_hosts->primary.on("POST", paths[call], FakeReply::json(reply));

    std::optional<bool> failed;
    std::optional<int> code;
    QString detail;
    QObject context;
    // One lambda serves three result types. The slot count result has data->count, which is chosen
    // at compile time through the requires-expression, while the two list results use
    // data->size(). The detail stays empty when data is absent.
    auto note = [&](const auto& r) {
        failed = r.failed;
        code = r.code;
        if constexpr (requires { r.data->count; })
            detail = r.data ? QString::number(r.data->count) : QString();
        else
            detail = r.data ? QString::number(r.data->size()) : QString();
    };
    if (call == 0)
        httpBackupUploadSign({{"t", "k", "m"}}, &context, note);
    else if (call == 1)
        httpGetAwsDownloadUrl({{"u/k.tbz"}}, &context, note);
    else
        httpBackupCheckSlotCount(&context, note);
    QTRY_VERIFY_WITH_TIMEOUT(failed.has_value(), 8000);
    QCOMPARE(!*failed, readable);
    // A readable 200 reply must carry its items: 2 sign items, 1 address, or a count of 3.
    if (readable && *code == 200)
        QCOMPARE(detail, call == 0 ? QStringLiteral("2") : call == 1 ? QStringLiteral("1") : QStringLiteral("3"));
    // A readable reply with any other code, such as the code 300 row, must come without data.
    if (readable && *code != 200)
        QVERIFY(detail.isEmpty());
}

// Columns are the reply body, the HTTP status the fake sends, whether the save succeeds, the
// expected start of the error, and the notices expected in order. Code 500 gives its msg as the
// error with no notice. Code 1001 also raises "操作失败:" plus msg. A body without a code fails with
// "code is not an integer", and status 502 fails with the formatted status text plus a notice.
void TestNetBackupCalls::saveSucceedsOnlyWithCode200_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("200") << envelope(QJsonValue(QJsonValue::Undefined)) << 200 << true << QString() << QStringList{};
    QTest::newRow("code 500") << envelope(QJsonValue(QJsonValue::Undefined), 500, "槽位已满") << 200 << false
                              << QStringLiteral("槽位已满") << QStringList{};
    QTest::newRow("code 1001") << envelope(QJsonValue(QJsonValue::Undefined), 1001, "登录过期") << 200 << false
                               << QStringLiteral("登录过期") << QStringList{QStringLiteral("操作失败:登录过期")};
    QTest::newRow("not an envelope") << QByteArray(R"({"ok":true})") << 200 << false
                                     << QStringLiteral("code is not an integer") << QStringList{};
    // The expected text comes from the current S table's netHttpStatus with 502 filled in, so the
    // row follows whatever wording that table holds.
    QTest::newRow("status 502") << envelope(QJsonValue(QJsonValue::Undefined)) << 502 << false
                                << S::current().netHttpStatus().arg(502)
                                << QStringList{"API网络错误:" + S::current().netHttpStatus().arg(502)};
}

void TestNetBackupCalls::saveSucceedsOnlyWithCode200()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(bool, saved);
    QFETCH(QString, error);
    QFETCH(QStringList, notices);
    m_hosts->primary.on("POST", "/api/backup/save", FakeReply::json(reply, status));
    // Created before the call so that notices raised during it are recorded.
    NoticeWatch watch;
    std::optional<bool> result;
    QString why;
    QObject context;
    bool shown = false;
    // Client version 1 and no infos; only the handling of the reply matters here.
    httpBackupSave(SaveReq{1, {}}, &context, [&](const SaveOutcome& o) {
        result = o.saved;
        why = o.error;
        shown = o.shown;
    });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 8000);
    QCOMPARE(*result, saved);
    // Compared by prefix, so text after the expected part is allowed; the actual text is printed
    // on failure.
    QVERIFY2(why.startsWith(error), qPrintable(why));
    // QTRY_COMPARE keeps waiting for the notice count to match, rather than reading it once just
    // after the callback.
    QTRY_COMPARE(watch.texts().size(), notices.size());
    for (int i = 0; i < notices.size(); ++i)
        QVERIFY2(watch.texts()[i].startsWith(notices[i]), qPrintable(watch.texts()[i]));
    // The caller raises the reason only when no notice carried it yet.
    QCOMPARE(shown, !notices.isEmpty());
}

void TestNetBackupCalls::listIsFetchedOnlyWhileMarked()
{
    m_hosts->primary.on("POST", "/api/backup/list", FakeReply::json(envelope(QJsonArray{row(1, 1, "a")})));
    // The first call fetches because init set the mark, and it clears the mark. The second
    // identical call is served from the cache, which the count of 1 below confirms.
    QCOMPARE(names(list().rows), QStringList{"a"});
    QVERIFY(!backupListDirty());
    QCOMPARE(names(list().rows), QStringList{"a"});
    QCOMPARE(m_hosts->primary.requestCountTo("/api/backup/list"), 1);

    // A mark set (sign-in, refresh, delete) makes the next call fetch; a readable reply of
    // any code replaces the rows.
    m_hosts->primary.on("POST", "/api/backup/list", FakeReply::json(envelope(QJsonValue(QJsonValue::Undefined), 400)));
    setBackupListDirty(true);
    QVERIFY(list().rows.isEmpty());
    // A count of 2 shows that setting the mark made this call go out.
    QCOMPARE(m_hosts->primary.requestCountTo("/api/backup/list"), 2);
    QVERIFY(!backupListDirty());

    // Calls made together while marked share one fetch.
    m_hosts->primary.on("POST", "/api/backup/list",
                        FakeReply::json(envelope(QJsonArray{row(2, 1, "b")})).delayed(200));
    setBackupListDirty(true);
    int answers = 0;
    QObject context;
    for (int i = 0; i < 3; ++i)
        backupList(&context, [&](const BackupListResult& r) { answers += r.rows.size(); });
    // Each of the three callbacks sees the single row "b", so answers reaches 3.
    QTRY_COMPARE_WITH_TIMEOUT(answers, 3, 8000);
    // The total of 3 is the two earlier fetches plus one fetch shared by all three calls.
    QCOMPARE(m_hosts->primary.requestCountTo("/api/backup/list"), 3);
}

// One fetch serves every filter, applied to the cached rows in reply order. Filter 5 keeps rows 1
// and 3, filter 1 keeps row 2, filter 0 keeps all three, and filter 3 matches nothing.
void TestNetBackupCalls::listFiltersByClientVersion()
{
    m_hosts->primary.on("POST", "/api/backup/list",
                        FakeReply::json(envelope(QJsonArray{row(1, 5, "five-a"), row(2, 1, "one"), row(3, 5, "five-b")})));
    QCOMPARE(names(list(5).rows), (QStringList{"five-a", "five-b"}));
    QCOMPARE(names(list(1).rows), QStringList{"one"});
    QCOMPARE(names(list(0).rows), (QStringList{"five-a", "one", "five-b"}));
    QVERIFY(list(3).rows.isEmpty());
    QCOMPARE(m_hosts->primary.requestCountTo("/api/backup/list"), 1);
}

// A code 200 reply whose content is an object rather than a list does not fail the call. It serves
// the old rows, leaves the mark set and raises the notice "content is not a list".
void TestNetBackupCalls::aWrongShapedListKeepsTheOldRowsAndTheMark()
{
    m_hosts->primary.on("POST", "/api/backup/list", FakeReply::json(envelope(QJsonArray{row(1, 1, "old")})));
    QCOMPARE(names(list().rows), QStringList{"old"});

    m_hosts->primary.on("POST", "/api/backup/list", FakeReply::json(envelope(QJsonObject{{"rows", 1}})));
    setBackupListDirty(true);
    NoticeWatch watch;
    const BackupListResult r = list();
    QVERIFY(!r.failed);
    QCOMPARE(names(r.rows), QStringList{"old"});
    QVERIFY(backupListDirty());
    QTRY_COMPARE(watch.texts(), QStringList{"content is not a list"});

    // Still marked: the next call asks again.
    m_hosts->primary.on("POST", "/api/backup/list", FakeReply::json(envelope(QJsonArray{row(2, 1, "new")})));
    QCOMPARE(names(list().rows), QStringList{"new"});
    QVERIFY(!backupListDirty());
}

void TestNetBackupCalls::aFailedListRequestFailsAndKeepsTheMark()
{
    m_hosts->primary.on("POST", "/api/backup/list", FakeReply::json(envelope(QJsonArray{row(1, 1, "old")})));
    QCOMPARE(names(list().rows), QStringList{"old"});
    // The landed client fails a body that is not JSON, as it fails a refused status.
    m_hosts->primary.on("POST", "/api/backup/list", FakeReply::bytes("<html>busy</html>", "text/html"));
    setBackupListDirty(true);
    const BackupListResult r = list();
    // A body that is not JSON fails the call with an error text, unlike the wrong-shaped reply
    // above.
    QVERIFY(r.failed);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(backupListDirty());
    // The failed fetch leaves the cached rows as they were.
    QCOMPARE(names(cachedBackupList()), QStringList{"old"});
}

// Rows fetched with filter 5 are edited through their pointers. A later call with filter 0 still
// sees the new name and the added "_open" flag without a fetch. Only a marked fetch rebuilds the
// rows from the reply.
void TestNetBackupCalls::namesWrittenIntoRowsStayUntilTheNextFetch()
{
    m_hosts->primary.on("POST", "/api/backup/list", FakeReply::json(envelope(QJsonArray{row(1, 5, "a"), row(2, 5, "b")})));
    BackupRows rows = list(5).rows;
    rows[1]->insert("name", "renamed");
    rows[0]->insert("_open", true);
    const BackupRows again = list().rows;
    QCOMPARE(names(again), (QStringList{"a", "renamed"}));
    QVERIFY(again[0]->value("_open").toBool());
    QCOMPARE(m_hosts->primary.requestCountTo("/api/backup/list"), 1);

    setBackupListDirty(true);
    QCOMPARE(names(list().rows), (QStringList{"a", "b"}));
}

// Each of the three calls must hand the full signed address, query included, to its caller. Only
// the path part may reach the console, and no "X-Amz" text may reach either the console or the
// log.
void TestNetBackupCalls::signedAddressesStayOutOfTheLogAndTheConsole()
{
    m_hosts->primary.on("POST", "/api/backup/upload_sign",
                        FakeReply::json(envelope(QJsonArray{QJsonObject{
                            {"preSignURL", kSigned}, {"key", "k"}, {"awsKey", "u/k.tbz"}, {"md5_root", 1}}})));
    m_hosts->primary.on("POST", "/api/backup/get_aws_download_url",
                        FakeReply::json(envelope(QJsonArray{QJsonObject{{"aws_key", "u/k.tbz"}, {"download_url", kSigned}}})));
    m_hosts->primary.on("POST", "/api/backup/get_aws_download_url_single",
                        FakeReply::json(envelope(QJsonObject{{"aws_key", "u/k.tbz"}, {"download_url", kSigned}})));
    ConsoleCapture console;
    int answers = 0;
    QString single;
    QObject context;
    httpBackupUploadSign({{"t", "k", "m"}}, &context, [&](const auto& r) {
        // Adds 1 when the first item carries the signed address. QList::value(0) on an empty list
        // gives a default item, which adds 0.
        answers += r.data && r.data->value(0).preSignURL == kSigned;
    });
    httpGetAwsDownloadUrl({{"u/k.tbz"}}, &context, [&](const auto& r) {
        answers += r.data && r.data->value(0).downloadUrl == kSigned;
    });
    httpGetAwsDownloadUrlSingle("u/k.tbz", &context, [&](std::optional<QString> url) {
        single = url.value_or(QString());
        ++answers;
    });
    QTRY_COMPARE_WITH_TIMEOUT(answers, 3, 8000);
    QCOMPARE(single, kSigned);
    const QByteArray out = console.text();
    // Restored before the checks, so that their failure messages reach the real console and not
    // the capture.
    console.restore();
    QVERIFY2(out.contains("http://storage.example/b/2026/a.tbz"), out.constData());
    QVERIFY(!out.contains("X-Amz"));
    QVERIFY(!logText().contains("X-Amz"));
}

QTEST_GUILESS_MAIN(TestNetBackupCalls)
#include "tst_net_backup_calls.moc"
