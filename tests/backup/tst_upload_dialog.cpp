// The upload dialog end to end against a fake service: a scanned fixture game folder is
// packed, signed, uploaded into the service's storage and saved; the size limit, the ticks,
// the signing replies, failed uploads and saves, cancels, and names that two items share.

#include "ui/backup_group_table.h"
#include "backup/upload_dialog.h"
#include "core/net/api_client.h"
#include "core/archive/tar_bz2.h"
#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "support/console_capture.h"
#include "support/game_folder.h"
#include "support/two_hosts.h"
#include "support/upload_scan.h"
#include "core/notifier.h"
#include "ui/app_theme.h"
#include "ui/combo_box.h"
#include "ui/flyout.h"
#include "ui/info_bar.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Endpoint that signs archive names and returns upload addresses.
const QString kSign = QStringLiteral("/api/backup/upload_sign");
// Endpoint that records a finished upload. Each successful run must call it exactly once.
const QString kSave = QStringLiteral("/api/backup/save");
// The fixed clock from initTestCase, written with underscores. Every signed name and every stored
// key carries it.
const QString kTimeKey = QStringLiteral("2026_12_14_21_05_09");
// The query part the fake signer appends to each address. Tests check that it reaches every PUT
// and stays out of both the log and the console.
const QByteArray kSignature = "X-Amz-Signature=5ec2e7f00d";

// Wraps content in the service's {code, msg, content} reply as compact JSON. Failing replies pass
// code 500 and their own message.
QByteArray uploadEnvelope(const QJsonValue& content, int code = 200, const QString& msg = QStringLiteral("ok"))
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}, {"content", content}}).toJson(QJsonDocument::Compact);
}

// How the fake service signs: every item answered under "u1/<time key>/<key>", with an
// address into its storage; some items held back, some marked as stored already.
struct Signer {
    // Base URL of the fake host, so the addresses point back into its own storage.
    QString base;
    QStringList withheld;     // keys left out of the first reply
    bool secondEmpty = false; // a lone re-signing gets an empty list
    QStringList stored;       // keys answered with md5_root 0

    // Builds base/bucket/<awsKey percent-encoded with '/' kept>?signature. For example,
    // "u1/T/addons_大脚插件.tbz" keeps its slashes while the non-ASCII name is encoded.
    QJsonObject item(const QString& key, const QString& awsKey, int md5Root = 1) const
    {
        const QString url = base + QStringLiteral("/bucket/")
                            + QString::fromLatin1(QUrl::toPercentEncoding(awsKey, "/")) + QLatin1Char('?')
                            + QString::fromLatin1(kSignature);
        return QJsonObject{{"preSignURL", url}, {"key", key}, {"awsKey", awsKey}, {"md5_root", md5Root}};
    }

    // Decides the reply for one signing request from the withheld, secondEmpty and stored
    // settings.
    FakeReply operator()(const FakeRequest& request) const
    {
        const QJsonArray asked = QJsonDocument::fromJson(request.body).array();
        QJsonArray reply;
        // A lone request has exactly one item, with an empty md5 and a withheld key, which is how
        // the dialog's re-signing of a missing item looks.
        const bool lone = asked.size() == 1 && asked[0].toObject().value("md5").toString().isEmpty()
                          && withheld.contains(asked[0].toObject().value("key").toString());
        if (lone && secondEmpty)
            return FakeReply::json(uploadEnvelope(QJsonArray{}));
        // Counts repeats of a key within one request. The second occurrence of "x.tbz" becomes
        // "u1/T/2-x.tbz", so shared names still get distinct stored keys.
        QHash<QString, int> seen;
        for (const QJsonValue& v : asked) {
            const QJsonObject o = v.toObject();
            const QString key = o.value("key").toString();
            // Withheld keys are left out of the first reply, which forces the dialog to ask again.
            if (!lone && withheld.contains(key))
                continue;
            const int n = ++seen[key];
            const QString awsKey = QStringLiteral("u1/%1/%2%3").arg(o.value("timeKey").toString(), n > 1 ? QStringLiteral("%1-").arg(n) : QString(), key);
            // The lone answer names another key: the dialog takes the first item whatever it says.
            reply.append(item(lone ? QStringLiteral("other") : key, awsKey,
                              stored.contains(key) ? 0 : 1));
        }
        return FakeReply::json(uploadEnvelope(reply));
    }
};

// One info of a save record. text() joins the seven fields with '|', so one QCOMPARE checks them
// all, for example "1|u1/T/addons_Bagnon.tbz|Bagnon||||9.1".
struct Info {
    int type;
    QString awsKey, name, serverName, username, charName, version;
    QString text() const
    {
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7").arg(type).arg(awsKey, name, serverName, username, charName, version);
    }
};

// Parses a save request body. The client version comes back as -1 when the field is absent, and it
// is only written when a pointer is given.
QList<Info> infosOf(const QByteArray& body, int* clientVersion = nullptr)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    if (clientVersion)
        *clientVersion = o.value("client_version_id").toInt(-1);
    QList<Info> infos;
    for (const QJsonValue& v : o.value("infos").toArray()) {
        const QJsonObject i = v.toObject();
        infos.append({i.value("type").toInt(), i.value("aws_key").toString(), i.value("name").toString(),
                      i.value("server_name").toString(), i.value("username").toString(),
                      i.value("char_name").toString(), i.value("version").toString()});
    }
    return infos;
}

// Reduces each info to "type:username", or to "type:name" when there is no username. An account
// item gives "2:ACC1" and an add-on gives "1:Bagnon".
QStringList kindsOf(const QList<Info>& infos)
{
    QStringList kinds;
    for (const Info& i : infos)
        kinds << QStringLiteral("%1:%2").arg(i.type).arg(i.username.isEmpty() ? i.name : i.username);
    return kinds;
}

// Unpacks an archive's bytes and lists its files with their contents.
QMap<QString, QByteArray> unpacked(const QByteArray& archive)
{
    QMap<QString, QByteArray> files;
    QTemporaryDir dir;
    QFile f(dir.filePath("a.tbz"));
    // A failed write or unpack returns an empty map, so the caller's comparison fails instead of
    // the test crashing. Map keys are paths relative to the archive root.
    if (!f.open(QIODevice::WriteOnly))
        return files;
    f.write(archive);
    f.close();
    if (!extractTarBz2ToDIr(f.fileName(), dir.filePath("out")).ok)
        return files;
    QDir out(dir.filePath("out"));
    QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile in(path);
        if (in.open(QIODevice::ReadOnly))
            files.insert(out.relativeFilePath(path), in.readAll());
    }
    return files;
}

QString logText()
{
    // Pending lines are flushed first so the file holds everything logged so far. An unreadable
    // file yields an empty string. Callers look only at the part after logBefore.
    logging::flushPending();
    QFile file(logging::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestUploadDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aScannedFolderEndsInStorageAndOneSavedRecord();
    void theSizeLimit_data();
    void theSizeLimit();
    void ticksDecideSizesAndContent_data();
    void ticksDecideSizesAndContent();
    void nothingTickedReturnsToIdleAtOnce();
    void signingReplies_data();
    void signingReplies();
    void aFailedUploadEndsWithoutASave();
    void aRefusedSaveShowsItsMessageAndCallsNothing();
    void aStartThatCannotPrepareShowsTheError();
    void everyWayOutCountsAsCancel_data();
    void everyWayOutCountsAsCancel();
    void cancelDuringPackingAndARunRightAfter();
    void namesSharedByTwoItemsStopTheUploadUntilOneIsLeftOut();
    void screenshots();

private:
    UploadContent scan() const { return scanForUpload(m_game->root()); }
    // The callback appends the dialog's saved flag to the caller's list, one entry per report.
    UploadDialog* open(UploadContent content, QList<bool>* calls);
    QList<FakeRequest> signRequests() const { return m_hosts->primary.requestsTo(kSign); }
    // Every PUT the primary host received, in arrival order, including failed ones.
    QList<FakeRequest> puts() const;

    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<GameFolder> m_game;
    std::unique_ptr<QWidget> m_window;
    // The default signer installed by init. Tests that need other replies install their own
    // handler.
    Signer m_signer;
};

void TestUploadDialog::initTestCase()
{
    // A fixed clock makes the time key predictable, so stored keys can be compared exactly.
    UploadController::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(21, 5, 9)); });
    setCurrentClientVersionType(ClientType::V112);
}

void TestUploadDialog::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Storage under /bucket/ keeps the bytes of each PUT, which object() reads back for the
    // content checks.
    m_hosts->primary.enableStorage(QStringLiteral("/bucket/"));
    m_signer = Signer{m_hosts->primary.baseUrl(), {}, false, {}};
    // The lambda captures a copy of m_signer made here. Later changes to m_signer do not reach it,
    // which is why signingReplies installs its own handler.
    m_hosts->primary.onRequest("POST", kSign, [signer = m_signer](const FakeRequest& r) { return signer(r); });
    m_hosts->primary.on("POST", kSave, FakeReply::json(uploadEnvelope(QJsonValue())));

    m_game = std::make_unique<GameFolder>();
    // Two add-ons, two accounts each with one character, ACC1's saved variables, ACC2's macro
    // cache, one texture and one font. Scanned, this gives the eight archives the first test
    // counts.
    m_game->addon(QStringLiteral("Bagnon"), GameFolder::toc({{"Version", "9.1"}}))
        .addon(QStringLiteral("大脚插件"), GameFolder::toc({{"Version", "2.0"}}))
        .account(QStringLiteral("ACC1"))
        .character(QStringLiteral("ACC1"), QStringLiteral("金色平原"), QStringLiteral("张三"))
        .savedVariables(QStringLiteral("ACC1"), QStringLiteral("Bagnon.lua"), "Bagnon = {}")
        .account(QStringLiteral("ACC2"))
        .character(QStringLiteral("ACC2"), QStringLiteral("影之哀伤"), QStringLiteral("李四"))
        .file(QStringLiteral("WTF/Account/ACC2/macros-cache.txt"), "MACRO 1")
        .texture(QStringLiteral("MyTex"))
        .font(QStringLiteral("fzxh.ttf"), "font bytes");
    Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
}

void TestUploadDialog::cleanup()
{
    // The window goes first, closing any open dialog, before the host and the folder it was using
    // are removed.
    m_window.reset();
    m_hosts.reset();
    m_game.reset();
}

UploadDialog* TestUploadDialog::open(UploadContent content, QList<bool>* calls)
{
    return UploadDialog::showFor(m_window.get(), [calls](bool saved) { calls->append(saved); }, std::move(content));
}

QList<FakeRequest> TestUploadDialog::puts() const
{
    QList<FakeRequest> list;
    for (const FakeRequest& r : m_hosts->primary.requests())
        if (r.method == "PUT")
            list << r;
    return list;
}

void TestUploadDialog::aScannedFolderEndsInStorageAndOneSavedRecord()
{
    // The console is captured from the very start, so any signed address printed during the run is
    // caught.
    ConsoleCapture console;
    const QString logBefore = logText();
    QList<bool> calls;
    UploadDialog* dialog = open(scan(), &calls);
    QPointer<UploadDialog> guard(dialog);
    QCOMPARE(dialog->table()->countLabel(1)->text(), QStringLiteral("2/2"));
    QCOMPARE(dialog->table()->statusLabel(0)->text(), QStringLiteral("等待上传"));
    QCOMPARE(dialog->startButton()->text(), QStringLiteral("开始上传"));

    dialog->startButton()->click();
    // The start button is disabled immediately after the click, before any reply arrives.
    QVERIFY(!dialog->startButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(calls, QList<bool>{true}, 30000);
    QTRY_VERIFY(!guard);

    // One signing call, every archive under its name with the time key and, for the
    // add-ons, textures and fonts, a digest.
    QCOMPARE(signRequests().size(), 1);
    const QJsonArray asked = QJsonDocument::fromJson(signRequests()[0].body).array();
    QStringList keys;
    for (const QJsonValue& v : asked) {
        const QJsonObject o = v.toObject();
        QCOMPARE(o.value("timeKey").toString(), kTimeKey);
        const QString key = o.value("key").toString();
        keys << key;
        // Character and account archives, whose keys start with wtf_, are signed with an empty
        // md5. All other archives carry one of 24 characters.
        QCOMPARE(o.value("md5").toString().size(), key.startsWith("wtf_") ? 0 : 24);
    }
    // Eight archives: two add-ons, ACC1's saved variables, two characters, ACC2's macro cache, one
    // texture and one font.
    QCOMPARE(keys.size(), 8);
    QVERIFY(keys.contains(QStringLiteral("addons_大脚插件.tbz")));
    QVERIFY(keys.contains(QStringLiteral("wtf_ACC1_金色平原_张三.tbz")));

    // The record: one info per archive in the order signed, each naming its stored key.
    QCOMPARE(m_hosts->primary.requestCountTo(kSave), 1);
    int clientVersion = 0;
    const QList<Info> infos = infosOf(m_hosts->primary.requestsTo(kSave)[0].body, &clientVersion);
    QCOMPARE(clientVersion, 1);
    QCOMPARE(infos.size(), keys.size());
    QStringList expected;
    // The record follows the signing order: info i is stored under u1/<time key>/<signed key i>.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(infos[i].awsKey, QStringLiteral("u1/%1/%2").arg(kTimeKey, keys[i]));
    // Looks up an info by the position of its signed key, so the checks below do not depend on
    // order.
    const auto info = [&](const QString& key) {
        return infos[keys.indexOf(key)].text();
    };
    const QString prefix = QStringLiteral("u1/") + kTimeKey + QLatin1Char('/');
    QCOMPARE(info("addons_Bagnon.tbz"), QStringLiteral("1|%1addons_Bagnon.tbz|Bagnon||||9.1").arg(prefix));
    QCOMPARE(info("addons_大脚插件.tbz"), QStringLiteral("1|%1addons_大脚插件.tbz|大脚插件||||2.0").arg(prefix));
    QCOMPARE(info("wtf_ACC1_SavedVariables.tbz"), QStringLiteral("2|%1wtf_ACC1_SavedVariables.tbz|||ACC1||").arg(prefix));
    // A character's info uses the character as name and char_name, the realm as server_name and
    // the account as username.
    QCOMPARE(info("wtf_ACC1_金色平原_张三.tbz"),
             QStringLiteral("3|%1wtf_ACC1_金色平原_张三.tbz|张三|金色平原|ACC1|张三|").arg(prefix));
    QCOMPARE(info("wtf_ACC2_macros_cache.tbz"), QStringLiteral("6|%1wtf_ACC2_macros_cache.tbz|||ACC2||").arg(prefix));
    QCOMPARE(info("wtf_ACC2_影之哀伤_李四.tbz"),
             QStringLiteral("3|%1wtf_ACC2_影之哀伤_李四.tbz|李四|影之哀伤|ACC2|李四|").arg(prefix));
    QCOMPARE(info("textures_MyTex.tbz"), QStringLiteral("4|%1textures_MyTex.tbz|MyTex||||").arg(prefix));
    QCOMPARE(info("fonts_fzxh.ttf.tbz"), QStringLiteral("5|%1fonts_fzxh.ttf.tbz|fzxh.ttf||||").arg(prefix));
    // Kinds in the order of the groups.
    QList<int> order;
    for (const Info& i : infos)
        order << (i.type == 1 ? 0 : i.type == 4 ? 2 : i.type == 5 ? 3 : 1);
    QVERIFY(std::is_sorted(order.begin(), order.end()));

    // Every archive in storage, with the content of its source.
    QCOMPARE(puts().size(), 8);
    // Every PUT is sent as bzip2 and to a signed address.
    for (const FakeRequest& put : puts()) {
        QCOMPARE(put.header("Content-Type"), QByteArray("application/x-bzip2"));
        QVERIFY(put.target.contains(kSignature));
    }
    // Each archive holds its source's files relative to the folder that was packed. The character
    // archive, for example, contains only AddOns.txt.
    QCOMPARE(unpacked(*m_hosts->primary.object("/bucket/" + prefix + "wtf_ACC1_金色平原_张三.tbz")),
             (QMap<QString, QByteArray>{{"AddOns.txt", "x"}}));
    QCOMPARE(unpacked(*m_hosts->primary.object("/bucket/" + prefix + "wtf_ACC2_macros_cache.tbz")),
             (QMap<QString, QByteArray>{{"macros-cache.txt", "MACRO 1"}}));
    QCOMPARE(unpacked(*m_hosts->primary.object("/bucket/" + prefix + "fonts_fzxh.ttf.tbz")),
             (QMap<QString, QByteArray>{{"fzxh.ttf", "font bytes"}}));
    QCOMPARE(unpacked(*m_hosts->primary.object("/bucket/" + prefix + "addons_大脚插件.tbz")).keys(),
             (QStringList{"大脚插件.lua", "大脚插件.toc"}));

    // The success bar at the top of the window; signed addresses reach neither log nor console.
    const auto bars = m_window->findChildren<InfoBar*>();
    // The success bar must carry the upload-done title and be closable.
    QVERIFY(std::any_of(bars.begin(), bars.end(), [](InfoBar* b) {
        return b->title() == QStringLiteral("上传完成") && b->isClosable();
    }));
    // Only the log lines written during this test are searched.
    QVERIFY(!logText().mid(logBefore.size()).contains(QString::fromLatin1(kSignature)));
    QVERIFY(!console.text().contains(kSignature));
}

void TestUploadDialog::theSizeLimit_data()
{
    QTest::addColumn<qint64>("extra");
    QTest::addColumn<bool>("refused");
    // Extra 0 puts the four groups at exactly the limit, which is allowed. Extra 1 puts them one
    // byte over, which is refused.
    QTest::newRow("exactly 1500 MiB") << qint64(0) << false;
    QTest::newRow("one byte more") << qint64(1) << true;
}

void TestUploadDialog::theSizeLimit()
{
    QFETCH(qint64, extra);
    QFETCH(bool, refused);
    UploadContent content = scan();
    // Chooses the add-on size so that the four groups sum to kMaxTotal + extra. The label reads
    // 1500.00 MB in both rows, because one byte does not show after rounding.
    content.addonsSize = UploadController::kMaxTotal + extra - content.texturesSize - content.fontsSize
                         - content.wtf.accounts[0].size - content.wtf.accounts[1].size;
    QSignalSpy notices(&errAlert(), &Notice::notified);
    QList<bool> calls;
    UploadDialog* dialog = open(content, &calls);
    QCOMPARE(dialog->totalLabel()->text(), QStringLiteral("总计:  1500.00 MB"));

    dialog->startButton()->click();
    // A refused start raises one notice, leaves the dialog idle and sends nothing, checked after a
    // 100 ms pause.
    if (refused) {
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("无法上传，总大小不可大于1500M"));
        QVERIFY(dialog->startButton()->isEnabled());
        QCOMPARE(dialog->startButton()->text(), QStringLiteral("开始上传"));
        QVERIFY(!dialog->controller()->isBusy());
        QTest::qWait(100);
        QCOMPARE(m_hosts->primary.requestCount(), 0);
        // The fonts row off, the next press runs once.
        dialog->table()->tick(3)->click();
        QCOMPARE(dialog->table()->sizeLabel(3)->text(), QStringLiteral("0.00 MB"));
        dialog->startButton()->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(calls, QList<bool>{true}, 30000);
    QCOMPARE(signRequests().size(), 1);
    QCOMPARE(m_hosts->primary.requestCountTo(kSave), 1);
    const QStringList kinds = kindsOf(infosOf(m_hosts->primary.requestsTo(kSave)[0].body));
    // The font appears in the saved record only when nothing was refused.
    QCOMPARE(kinds.contains(QStringLiteral("5:fzxh.ttf")), !refused);
}

void TestUploadDialog::ticksDecideSizesAndContent_data()
{
    QTest::addColumn<int>("groupOff");      // -1: none
    QTest::addColumn<QString>("accountOff"); // "" none
    // The account row's count, written as ticked/total.
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("kinds");

    const QStringList all{"1:Bagnon", "1:大脚插件", "2:ACC1", "3:ACC1", "6:ACC2", "3:ACC2", "4:MyTex", "5:fzxh.ttf"};
    // With sizes of 1 MiB for add-ons, 3 + 5 MiB for the accounts, 0.5 MiB for textures and 0.25
    // MiB for fonts, the total is 9.75 MB.
    QTest::newRow("everything") << -1 << QString() << "2/2" << QStringList{"1.00 MB", "8.00 MB", "0.50 MB", "0.25 MB"}
                                << "9.75 MB" << all;
    QTest::newRow("add-ons off") << 0 << QString() << "2/2" << QStringList{"0.00 MB", "8.00 MB", "0.50 MB", "0.25 MB"}
                                 << "8.75 MB" << QStringList{"2:ACC1", "3:ACC1", "6:ACC2", "3:ACC2", "4:MyTex", "5:fzxh.ttf"};
    // Unticking ACC2 leaves 3 MiB in the account row, so the total becomes 1 + 3 + 0.5 + 0.25 =
    // 4.75 MB.
    QTest::newRow("one account unticked") << -1 << QStringLiteral("ACC2") << "1/2"
                                          << QStringList{"1.00 MB", "3.00 MB", "0.50 MB", "0.25 MB"} << "4.75 MB"
                                          << QStringList{"1:Bagnon", "1:大脚插件", "2:ACC1", "3:ACC1", "4:MyTex", "5:fzxh.ttf"};
    // ACC1 is unticked and then the whole account row is turned off. The row shows 0.00 MB, the
    // total is 1.75 MB, and no account kinds remain.
    QTest::newRow("account settings off") << 1 << QStringLiteral("ACC1") << "1/2"
                                          << QStringList{"1.00 MB", "0.00 MB", "0.50 MB", "0.25 MB"} << "1.75 MB"
                                          << QStringList{"1:Bagnon", "1:大脚插件", "4:MyTex", "5:fzxh.ttf"};
}

void TestUploadDialog::ticksDecideSizesAndContent()
{
    QFETCH(int, groupOff);
    QFETCH(QString, accountOff);
    QFETCH(QString, count);
    QFETCH(QStringList, sizes);
    QFETCH(QString, total);
    QFETCH(QStringList, kinds);
    UploadContent content = scan();
    // 1 << 20 bytes shows as 1.00 MB, 1 << 19 as 0.50 MB and 1 << 18 as 0.25 MB.
    content.addonsSize = 1 << 20;
    content.texturesSize = 1 << 19;
    content.fontsSize = 1 << 18;
    QCOMPARE(content.wtf.accounts.size(), 2);
    for (WtfAccount& a : content.wtf.accounts)
        a.size = a.name == "ACC1" ? 3 << 20 : 5 << 20;
    QList<bool> calls;
    UploadDialog* dialog = open(content, &calls);
    BackupGroupTable* table = dialog->table();

    if (!accountOff.isEmpty()) {
        // Through the bubble's own ticks.
        table->listButton(1)->click();
        QTRY_VERIFY(table->listFlyout() && table->listFlyout()->isVisible());
        const int index = table->listTexts().indexOf(accountOff);
        QVERIFY(index >= 0);
        QSignalSpy counter(&wtfCounter(), &IntNotifier::valueChanged);
        table->listTicks().at(index)->click();
        // Each tick in the flyout raises wtfCounter exactly once.
        QCOMPARE(counter.size(), 1);
        QVERIFY(!table->listTicks().at(index)->isChecked());
        table->listFlyout()->dismiss();
    }
    if (groupOff >= 0)
        table->tick(groupOff)->click();
    QCOMPARE(table->countLabel(1)->text(), count);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(table->sizeLabel(row)->text(), sizes[row]);
    QCOMPARE(dialog->totalLabel()->text(), QStringLiteral("总计:  ") + total);

    dialog->startButton()->click();
    // An unticked group's status becomes empty once the run starts.
    if (groupOff >= 0)
        QTRY_COMPARE(table->statusLabel(groupOff)->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls, QList<bool>{true}, 30000);
    QStringList got = kindsOf(infosOf(m_hosts->primary.requestsTo(kSave)[0].body));
    // Add-ons and accounts come in the order the folder lists them.
    std::sort(got.begin(), got.end());
    std::sort(kinds.begin(), kinds.end());
    QCOMPARE(got, kinds);
}

void TestUploadDialog::nothingTickedReturnsToIdleAtOnce()
{
    QSignalSpy notices(&errAlert(), &Notice::notified);
    QList<bool> calls;
    UploadContent content = scan();
    content.fontsSize = 0;   // a ticked group of size 0 counts as empty
    UploadDialog* dialog = open(content, &calls);
    // Unticks rows 0 to 2. Fonts stays ticked but with size 0, so nothing is left to upload.
    for (int row = 0; row < 3; ++row)
        dialog->table()->tick(row)->click();
    dialog->startButton()->click();
    // The packing text appears synchronously on the click. The controller then returns to idle
    // without a request, a notice or a callback.
    QCOMPARE(dialog->startButton()->text(), QStringLiteral("压缩中..."));
    QTRY_VERIFY(dialog->startButton()->isEnabled());
    QCOMPARE(dialog->startButton()->text(), QStringLiteral("开始上传"));
    QCOMPARE(dialog->table()->statusLabel(3)->text(), QString());
    QTest::qWait(100);
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QCOMPARE(notices.size(), 0);
    QVERIFY(calls.isEmpty());
}

void TestUploadDialog::signingReplies_data()
{
    QTest::addColumn<QStringList>("withheld");
    QTest::addColumn<bool>("secondEmpty");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<int>("signCalls");
    QTest::addColumn<int>("putCount");
    QTest::addColumn<QString>("notice");

    // Row 1 is unticked in the test, leaving two add-ons, one texture and one font, so four
    // uploads make a full run.
    QTest::newRow("one reply for all") << QStringList{} << false << QStringList{} << false << 1 << 4 << QString();
    QTest::newRow("a missing item is signed again alone")
        << QStringList{"fonts_fzxh.ttf.tbz"} << false << QStringList{} << false << 2 << 4 << QString();
    // The re-signing gets an empty list, so the upload stops with the credential notice and
    // nothing is sent.
    QTest::newRow("still missing") << QStringList{"textures_MyTex.tbz"} << true << QStringList{} << false << 2 << 0
                                   << QStringLiteral("上传凭证获取失败，请重试");
    // A 500 signing reply ends the run after one call, with no upload and no notice.
    QTest::newRow("no result") << QStringList{} << false << QStringList{} << true << 1 << 0 << QString();
    // Bagnon is answered as already stored, so only three PUTs go out while the record still lists
    // all four archives.
    QTest::newRow("stored already") << QStringList{} << false << QStringList{"addons_Bagnon.tbz"} << false << 1 << 3
                                    << QString();
}

void TestUploadDialog::signingReplies()
{
    QFETCH(QStringList, withheld);
    QFETCH(bool, secondEmpty);
    QFETCH(QStringList, stored);
    QFETCH(bool, failing);
    QFETCH(int, signCalls);
    QFETCH(int, putCount);
    QFETCH(QString, notice);
    Signer signer{m_hosts->primary.baseUrl(), withheld, secondEmpty, stored};
    // Replaces init's handler for this test. When failing is set, every signing call gets a 500
    // envelope.
    m_hosts->primary.onRequest("POST", kSign, [signer, failing](const FakeRequest& r) {
        return failing ? FakeReply::json(uploadEnvelope(QJsonValue(), 500, QStringLiteral("签名失败"))) : signer(r);
    });
    QSignalSpy notices(&errAlert(), &Notice::notified);
    QList<bool> calls;
    UploadDialog* dialog = open(scan(), &calls);
    dialog->table()->tick(1)->click();   // add-ons, textures and fonts: four archives
    dialog->startButton()->click();

    // The run completes only when no notice is expected and signing does not fail.
    const bool completes = notice.isEmpty() && !failing;
    if (completes) {
        QTRY_COMPARE_WITH_TIMEOUT(calls, QList<bool>{true}, 30000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(signRequests().size(), signCalls, 30000);
        // The last reply handled (its notice raised, if any), then a moment in which nothing
        // more may happen.
        QTRY_VERIFY_WITH_TIMEOUT(getApiDio().activeCalls() == 0, 30000);
        if (!notice.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 30000);
        QTest::qWait(300);
        QVERIFY(calls.isEmpty());
        // After a failed signing the start button stays disabled: the dialog does not return to
        // idle.
        QVERIFY(!dialog->startButton()->isEnabled());
        QCOMPARE(m_hosts->primary.requestCountTo(kSave), 0);
    }
    QCOMPARE(signRequests().size(), signCalls);
    QCOMPARE(puts().size(), putCount);
    // The second signing call carries exactly one item, the withheld key with the time key and an
    // empty md5, which is what Signer treats as lone.
    if (signCalls == 2) {
        const QJsonArray again = QJsonDocument::fromJson(signRequests()[1].body).array();
        QCOMPARE(again.size(), 1);
        QCOMPARE(again[0].toObject(), (QJsonObject{{"timeKey", kTimeKey}, {"key", withheld[0]}, {"md5", ""}}));
    }
    QStringList texts;
    for (const auto& n : notices)
        texts << n[0].toString();
    QCOMPARE(texts, notice.isEmpty() ? QStringList{} : QStringList{notice});
    if (completes) {
        const QList<Info> infos = infosOf(m_hosts->primary.requestsTo(kSave)[0].body);
        QCOMPARE(infos.size(), 4);
        for (const Info& i : infos) {
            QVERIFY(!i.awsKey.isEmpty());
            // What was never sent is still in the record.
            if (!stored.isEmpty() && i.name == "Bagnon")
                QVERIFY(!m_hosts->primary.object("/bucket/" + i.awsKey));
            else
                QVERIFY2(m_hosts->primary.object("/bucket/" + i.awsKey), qPrintable(i.awsKey));
        }
    }
}

void TestUploadDialog::aFailedUploadEndsWithoutASave()
{
    // Only the texture's PUT fails. The other uploads go through normally.
    m_hosts->primary.on("PUT", "/bucket/u1/" + kTimeKey + "/textures_MyTex.tbz", FakeReply::withStatus(500));
    QSignalSpy notices(&errAlert(), &Notice::notified);
    QList<bool> calls;
    UploadDialog* dialog = open(scan(), &calls);
    dialog->startButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->startButton()->text(), QStringLiteral("上传失败"), 30000);
    QTRY_COMPARE(notices.size(), 1);
    QCOMPARE(notices[0][0].toString(), QStringLiteral("上传文件失败，请关闭页面后重试"));
    // The other uploads end; none of them leads to a save.
    QTRY_COMPARE_WITH_TIMEOUT(puts().size(), 7 + 4, 10000);
    QTest::qWait(300);
    QCOMPARE(m_hosts->primary.requestCountTo(kSave), 0);
    QVERIFY(calls.isEmpty());
    // The controller stops, start stays disabled and cancel is the only way out.
    QVERIFY(dialog->controller()->isStopped());
    QVERIFY(!dialog->startButton()->isEnabled());
    QVERIFY(dialog->cancelButton()->isEnabled());
}

void TestUploadDialog::aRefusedSaveShowsItsMessageAndCallsNothing()
{
    // The service's own message must reach the user unchanged.
    m_hosts->primary.on("POST", kSave, FakeReply::json(uploadEnvelope(QJsonValue(), 500, QStringLiteral("槽位已满"))));
    QSignalSpy notices(&errAlert(), &Notice::notified);
    QList<bool> calls;
    UploadDialog* dialog = open(scan(), &calls);
    QPointer<UploadDialog> guard(dialog);
    dialog->startButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 30000);
    QCOMPARE(notices[0][0].toString(), QStringLiteral("槽位已满"));
    // The dialog stays in the confirming state, with only cancel usable, and reports nothing until
    // the user cancels.
    QCOMPARE(dialog->startButton()->text(), QStringLiteral("数据确认中"));
    QVERIFY(!dialog->startButton()->isEnabled());
    QVERIFY(dialog->cancelButton()->isEnabled());
    QTest::qWait(200);
    QVERIFY(calls.isEmpty());
    QVERIFY(guard && dialog->isOpen());
    dialog->cancelButton()->click();
    // Cancelling after the refused save reports false exactly once.
    QCOMPARE(calls, QList<bool>{false});
}

void TestUploadDialog::aStartThatCannotPrepareShowsTheError()
{
    // A file where the type's temporary folder goes: it cannot be made.
    const QString typeDir = QDir::tempPath() + "/zorvu/1";
    QVERIFY(QDir(typeDir).removeRecursively());
    QDir().mkpath(QDir::tempPath() + "/zorvu");
    QFile blocker(typeDir);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString logBefore = logText();
    QSignalSpy notices(&errAlert(), &Notice::notified);
    QList<bool> calls;
    UploadDialog* dialog = open(scan(), &calls);
    dialog->startButton()->click();
    QTRY_COMPARE(notices.size(), 1);
    QVERIFY(!notices[0][0].toString().isEmpty());
    // The failure must also be written to the log, among the lines logged since the test began.
    QTRY_VERIFY(logText().mid(logBefore.size()).contains(QStringLiteral("恢复备份错误")));
    // Removes the blocker so later tests can create the folder. The QVERIFY also proves the
    // blocker was still there.
    QVERIFY(QFile::remove(typeDir));
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY(dialog->isOpen());
    QVERIFY(calls.isEmpty());
}

void TestUploadDialog::everyWayOutCountsAsCancel_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("cancel button") << 0;
    QTest::newRow("escape") << 1;
    QTest::newRow("page destroyed") << 2;
}

void TestUploadDialog::everyWayOutCountsAsCancel()
{
    QFETCH(int, way);
    QList<bool> calls;
    UploadDialog* dialog = open(scan(), &calls);
    QPointer<UploadDialog> guard(dialog);
    dialog->startButton()->click();
    // Leaves immediately after the click, before any request can go out.
    if (way == 0)
        dialog->cancelButton()->click();
    else if (way == 1)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        m_window.reset();
    // The page's end takes its listener along: nothing is told, nothing goes on.
    const QList<bool> told = way == 2 ? QList<bool>{} : QList<bool>{false};
    QCOMPARE(calls, told);
    QTRY_VERIFY(!guard);
    // After a 1.5 s wait there must still be no request and no further report, so the cancelled
    // run really stopped.
    QTest::qWait(1500);
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QCOMPARE(calls, told);
}

void TestUploadDialog::cancelDuringPackingAndARunRightAfter()
{
    // A large add-on keeps the workers busy long enough to cancel under them.
    QByteArray noise(40 << 20, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    m_game->file(QStringLiteral("Interface/AddOns/Bagnon/big.bin"), noise);
    UploadContent content = scan();
    const QString folder = getBackupTempDir();

    QList<bool> first;
    // Built with new instead of showFor, so the test owns it and deletes it at the end. Its
    // reports go to first.
    auto* dialog = new UploadDialog(m_window.get(), [&first](bool saved) { first << saved; }, content);
    dialog->open();
    // Leaves only the add-ons ticked: two packing jobs, one per add-on.
    for (int row = 1; row < 4; ++row)
        dialog->table()->tick(row)->click();
    dialog->startButton()->click();
    QTRY_COMPARE(dialog->controller()->jobs().size(), 2);
    // The two jobs exist but packing has not yet reached its final count, so the cancel lands
    // while workers are running.
    QVERIFY(dialog->startButton()->text() != QStringLiteral("压缩进度 (2/2)"));
    // A marker file in the backup temp folder shows when a run empties that folder.
    const QString sentinel = folder + "/sentinel";
    QFile(sentinel).open(QIODevice::WriteOnly);
    dialog->cancelButton()->click();
    QCOMPARE(first, QList<bool>{false});

    // The first run's workers end; at that moment the second run has not emptied the folder.
    std::optional<bool> sentinelAtEnd;
    int signsAtEnd = -1;
    // Watches the cancelled controller. When its workers report 2/2, it records whether the marker
    // still exists and how many signing calls have been made at that moment.
    connect(dialog->controller(), &UploadController::changed, this, [&] {
        if (dialog->controller()->buttonText() == QStringLiteral("压缩进度 (2/2)") && !sentinelAtEnd) {
            sentinelAtEnd = QFileInfo::exists(sentinel);
            signsAtEnd = signRequests().size();
        }
    });
    QList<bool> second;
    UploadDialog* next = open(content, &second);
    for (int row = 1; row < 4; ++row)
        next->table()->tick(row)->click();
    next->startButton()->click();
    // 50 ms after the second start, the marker must still be there.
    QTest::qWait(50);
    QVERIFY(QFileInfo::exists(sentinel));
    QTRY_VERIFY_WITH_TIMEOUT(sentinelAtEnd.has_value(), 60000);
    // When the first run's workers ended, the marker still existed and nothing had been signed
    // yet.
    QVERIFY(*sentinelAtEnd);
    QCOMPARE(signsAtEnd, 0);
    QTRY_COMPARE_WITH_TIMEOUT(second, QList<bool>{true}, 60000);
    // The second run emptied the folder before it completed.
    QVERIFY(!QFileInfo::exists(sentinel));
    // Only the second run signed and saved. The cancelled run never reached signing.
    QCOMPARE(signRequests().size(), 1);
    QCOMPARE(m_hosts->primary.requestCountTo(kSave), 1);
    QCOMPARE(first, QList<bool>{false});
    // The test owns this dialog, so it deletes it here.
    delete dialog;
}

void TestUploadDialog::namesSharedByTwoItemsStopTheUploadUntilOneIsLeftOut()
{
    m_game = std::make_unique<GameFolder>();
    // Account A_B with realm C and character D, and account A with realm B_C and character D.
    // Joined with underscores, both become wtf_A_B_C_D.tbz.
    m_game->account(QStringLiteral("A_B"))
        .character(QStringLiteral("A_B"), QStringLiteral("C"), QStringLiteral("D"), {QStringLiteral("AddOns.txt"), QStringLiteral("first.txt")})
        .account(QStringLiteral("A"))
        .character(QStringLiteral("A"), QStringLiteral("B_C"), QStringLiteral("D"), {QStringLiteral("AddOns.txt"), QStringLiteral("second.txt")});
    Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
    QSignalSpy notices(&errAlert(), &Notice::notified);
    QList<bool> calls;
    UploadDialog* dialog = open(scan(), &calls);
    dialog->startButton()->click();

    // One key for both: the service would keep one. Nothing is packed or signed, and the
    // dialog is ready for another start.
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 30000);
    const QString notice = notices.first().first().toString();
    // The notice must name both colliding folders, so the user knows which ones to leave out.
    QVERIFY2(notice.contains("WTF/Account/A_B/C/D") && notice.contains("WTF/Account/A/B_C/D"), qPrintable(notice));
    // After the notice the dialog is ready to start again, with nothing packed, signed or
    // uploaded.
    QTRY_COMPARE(dialog->startButton()->text(), QStringLiteral("开始上传"));
    QVERIFY(signRequests().isEmpty());
    QVERIFY(puts().isEmpty());
    QVERIFY(calls.isEmpty());

    // With one account left out, the other goes up alone.
    const QList<WtfAccount>& accounts = dialog->controller()->content().wtf.accounts;
    const auto a = std::find_if(accounts.cbegin(), accounts.cend(), [](const WtfAccount& acc) { return acc.name == "A"; });
    QVERIFY(a != accounts.cend());
    // Deselects account A through the controller by its index in the scanned content.
    dialog->controller()->setAccountSelected(int(a - accounts.cbegin()), false);
    dialog->startButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(calls, QList<bool>{true}, 30000);
    const QList<Info> infos = infosOf(m_hosts->primary.requestsTo(kSave)[0].body);
    QCOMPARE(infos.size(), 1);
    QCOMPARE(infos[0].username, QStringLiteral("A_B"));
    // The stored archive holds A_B's files only.
    QCOMPARE(unpacked(*m_hosts->primary.object("/bucket/" + infos[0].awsKey)).keys(),
             (QStringList{QStringLiteral("AddOns.txt"), QStringLiteral("first.txt")}));
    // The second start raises no new notice.
    QCOMPARE(notices.size(), 1);
}

void TestUploadDialog::screenshots()
{
    // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the dialog at both sizes.
    const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set ZORVU_SHOT_DIR to save screenshots");
    AppTheme::instance().apply(*qApp);
    // Thirty padded add-on names and one very long name fill the add-on list for the pictures.
    for (int i = 0; i < 30; ++i)
        m_game->addon(QStringLiteral("插件%1").arg(i, 2, 10, QLatin1Char('0')));
    m_game->addon(QStringLiteral("一个名字很长很长的插件_界面增强与背包整合_Classic"));
    for (const QSize size : {QSize(1920, 1080), QSize(1200, 800)}) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        m_window->show();
        QList<bool> calls;
        UploadContent content = scan();
        // Fixed sizes, so the labels show the same values at both window sizes.
        content.addonsSize = 123456789;
        content.texturesSize = 7340032;
        content.fontsSize = 10485760;
        UploadDialog* dialog = open(content, &calls);
        QTest::qWait(300);
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QVERIFY(m_window->grab().save(QStringLiteral("%1/upload_dialog_%2.png").arg(dir, tag)));
        dialog->table()->listButton(0)->click();
        QTest::qWait(300);
        QVERIFY(dialog->table()->listFlyout()->grab().save(QStringLiteral("%1/upload_dialog_addons_%2.png").arg(dir, tag)));
        dialog->table()->listFlyout()->dismiss();
        dialog->table()->listButton(1)->click();
        QTest::qWait(300);
        QVERIFY(dialog->table()->listFlyout()->grab().save(QStringLiteral("%1/upload_dialog_accounts_%2.png").arg(dir, tag)));
        dialog->table()->listFlyout()->dismiss();
        dialog->table()->tick(2)->click();
        // Delays the save by 500 ms, so the running picture catches the confirming state.
        m_hosts->primary.on("POST", kSave, FakeReply::json(uploadEnvelope(QJsonValue())).delayed(500));
        dialog->startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->startButton()->text(), QStringLiteral("数据确认中"), 30000);
        QVERIFY(m_window->grab().save(QStringLiteral("%1/upload_dialog_running_%2.png").arg(dir, tag)));
        QTRY_COMPARE_WITH_TIMEOUT(calls, QList<bool>{true}, 30000);
        QTest::qWait(100);
        QVERIFY(m_window->grab().save(QStringLiteral("%1/upload_dialog_done_%2.png").arg(dir, tag)));
    }
}

QTEST_MAIN(TestUploadDialog)
#include "tst_upload_dialog.moc"
