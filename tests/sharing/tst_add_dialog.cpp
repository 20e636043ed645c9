// The configuration publish dialog against a fake service: the backups it offers, the order
// of its checks, a whole publish with its save body field by field, refused and failed
// saves, the backup list failing in its two ways, and the wheel over the picker's tabs.

#include "dialog_harness.h"
#include "save_checks.h"

#include "core/account/backup_list_mark.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "sharing/add_dialog.h"
#include "support/share_record.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/picture_grid.h"
#include "sharing/share_image_upload.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "support/wheel.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/file_pickers.h"
#include "ui/menu_flyout.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Paths the fake hosts answer: the backup list, the upload signing and the share save; tests count
// and read requests by them.
const QString kList = QStringLiteral("/api/backup/list");
const QString kSign = QStringLiteral("/api/backup/upload_sign");
const QString kSave = QStringLiteral("/api/share/save");
// Must match the time key ShareImageUpload derives from the fixed clock set in initTestCase, since
// keyOf is compared against keys the signer builds from each request's timeKey.
const QString kTimeKey = QStringLiteral("2026_12_15_03_04_05");
// Long enough to pass both title length checks; used wherever the title is not what is under test.
const QString kGoodTitle = QStringLiteral("团队副本的界面配置");

// Stored key of an uploaded file name, in the same shape sign() returns; e.g. keyOf("2.jpg") is
// the first grid picture when one description image took 1.jpg.
QString keyOf(const QString& name)
{
    return QStringLiteral("static0407/%1/%2").arg(kTimeKey, name);
}

// Plain infos; publishes shows that types 1, 4 and 5 land on the add-on, texture and font tabs.
QJsonObject item(int id, int type, const QString& name)
{
    return QJsonObject{{"id", id}, {"type", type}, {"name", name}};
}

// Characters are infos of type 3; the dialog lists them apart from the ticks, and the chosen one's
// id is sent as wtf_char_id.
QJsonObject character(int id, const QString& name)
{
    return QJsonObject{{"id", id}, {"type", 3}, {"username", "ACC1"}, {"server_name", "金色平原"}, {"char_name", name}};
}

// Three backups of the current type (9) and one of another type. The first offers
// everything; the second only account and character settings; the third has no name.
QJsonArray backups()
{
    // Backup 12 has an empty name and 13 has none at all; both are shown by their place among the
    // type-9 backups, 2 and 3, once backup 44 of type 4 is left out.
    return QJsonArray{
        QJsonObject{{"id", 11}, {"name", "团队副本"}, {"client_version_id", 9},
                    {"infos", QJsonArray{item(101, 1, "DBM"), item(102, 1, "Bagnon"), item(103, 2, "ACC1"),
                                         character(104, "张三"), item(105, 4, "MyTex"), item(106, 5, "fzxh.ttf")}}},
        QJsonObject{{"id", 44}, {"name", "别的版本"}, {"client_version_id", 4}, {"infos", QJsonArray{item(401, 1, "X")}}},
        QJsonObject{{"id", 12}, {"name", ""}, {"client_version_id", 9},
                    {"infos", QJsonArray{character(201, "李四"), item(202, 2, "ACC2"), item(203, 6, "ACC2")}}},
        QJsonObject{{"id", 13}, {"client_version_id", 9}, {"infos", QJsonArray{item(301, 1, "WeakAuras"), character(302, "王五")}}},
    };
}

// Signs every name under keyOf(name).
FakeReply sign(const QString& base, const FakeRequest& request)
{
    // Answers every {key, timeKey} in the request array with a presigned URL on this host's
    // /bucket/ storage and the awsKey static0407/<timeKey>/<key>, which is where the test later
    // reads the stored object.
    QJsonArray reply;
    for (const QJsonValue& v : QJsonDocument::fromJson(request.body).array()) {
        const QString key = v.toObject().value("key").toString();
        const QString awsKey = QStringLiteral("static0407/%1/%2").arg(v.toObject().value("timeKey").toString(), key);
        reply.append(QJsonObject{{"preSignURL", base + "/bucket/" + awsKey + "?X-Amz-Signature=ab12"},
                                 {"key", key},
                                 {"awsKey", awsKey},
                                 {"md5_root", 0}});
    }
    return FakeReply::json(envelope(reply));
}

// Only the multi-file pick answers anything, returning whatever a test stored in answer;
// single-file and folder picks report nothing chosen.
struct FakePickers : FilePickers {
    QStringList answer;
    void openFile(QWidget*, const FileTypeGroup&, PickHandler done) override { done({}); }
    void openFolder(QWidget*, const QString&, PickHandler done) override { done({}); }
    void openFiles(QWidget*, const FileTypeGroup&, MultiPickHandler done) override { done(answer); }
};

// A non-array value reads as an empty list, so a missing field fails the comparison instead of
// crashing.
QList<qint64> ids(const QJsonValue& array)
{
    QList<qint64> list;
    for (const QJsonValue& v : array.toArray())
        list << v.toInteger();
    return list;
}

QStringList strings(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& v : array.toArray())
        list << v.toString();
    return list;
}

// Each flag is two code points and four UTF-16 units, so flags(5) is five visible symbols but
// twenty QChars.
QString flags(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("\U0001F1E8\U0001F1F3");
    return s;
}

// What the user sees and typed, to compare before and after a failed press.
struct Entries {
    int backupId;
    int characterId;
    QStringList pictures;
    QString title;
    QString description;
    // Checked state of every tick in add-on, texture, font order; empty while no backup is chosen
    // and no content picker exists.
    QList<bool> ticks;
    int shareType;
    bool operator==(const Entries&) const = default;
};

} // namespace

// Each test gets fresh fake hosts, a new temp folder and a started harness from init, and cleanup
// undoes all three.
class TestAddDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offersTheBackupsOfTheCurrentType();
    void anotherBackupKeepsTicksAndClearsTheCharacter();
    void theWheelOverThePickersTabsScrollsTheDialog();
    void checksInOrder_data();
    void checksInOrder();
    void publishes_data();
    void publishes();
    void aFailedSaveKeepsTheDialog_data();
    void aFailedSaveKeepsTheDialog();
    void aListThatFailedInTransportIsAskedAgainOnOpening();
    void aListThatCannotBePreparedLeavesNothingToChoose();
    void theCrossClosesWithoutAWord();
    void aPictureGoneBeforePublishingKeepsTheDialog();
    void theOwnerGoingAwayMidPublishCallsNothing();

private:
    share::AddDialog* open();
    void choose(share::AddDialog* dialog, const QString& text);
    void addPictures(share::AddDialog* dialog, const QList<QColor>& colours);
    QString pasted(const QString& name, const QColor& colour);
    Entries entries(share::AddDialog* dialog) const;
    QJsonObject saveBody(int index = 0) const;

    std::unique_ptr<TwoHosts> m_hosts;
    DialogHarness m_ui;
    std::unique_ptr<QTemporaryDir> m_dir;
    FakePickers m_pickers;
    // Keeps counting across tests; it only makes each written picture's file name distinct.
    int m_pictureCount = 0;
};

void TestAddDialog::initTestCase()
{
    // Loads the Chinese strings the notices and labels are compared against.
    S::load(QLocale(QLocale::Chinese, QLocale::China));
    // A fixed clock makes every upload key fall under kTimeKey.
    ShareImageUpload::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(3, 4, 5)); });
    // Routes the dialog's file picks to m_pickers, whose answer addPictures fills before clicking.
    setFilePickers(&m_pickers);
}

void TestAddDialog::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Uploaded objects are kept under /bucket/, where publishes reads them back with object().
    m_hosts->primary.enableStorage(QStringLiteral("/bucket/"));
    // Captures the host's base so the signed URLs point back at this same fake host.
    m_hosts->primary.onRequest("POST", kSign, [base = m_hosts->primary.baseUrl()](const FakeRequest& r) { return sign(base, r); });
    m_hosts->primary.on("POST", kList, FakeReply::json(envelope(backups())));
    m_hosts->primary.on("POST", kSave, FakeReply::json(envelope(QJsonValue())));
    setBackupListDirty(true);
    // Backups whose client_version_id is 9 are the ones the dialog offers.
    setCurrentClientVersionType(9);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_ui.start(QSize(1280, 960)));
}

void TestAddDialog::cleanup()
{
    m_ui.stop();
    m_hosts.reset();
    m_dir.reset();
    // Pasted description images live in the shared temp image folder, not m_dir, so they are
    // removed here.
    QDir(getTemImageDir()).removeRecursively();
}

share::AddDialog* TestAddDialog::open()
{
    // Opens on the harness window with its recorder as the publish callback, whose results tests
    // read from m_ui.callbacks.
    return openLoaded(new share::AddDialog(m_ui.window.get(), m_ui.recorder()));
}

void TestAddDialog::choose(share::AddDialog* dialog, const QString& text)
{
    ComboBox* box = dialog->backupBox();
    box->click();
    // Entries are only read once the popup is open; the text must match exactly, and a missing
    // entry fails the test.
    QTRY_VERIFY(box->popup()->isOpen());
    for (QAction* a : box->popup()->items())
        if (a->text() == text) {
            box->popup()->activate(a);
            return;
        }
    QFAIL(qPrintable("no entry " + text));
}

void TestAddDialog::addPictures(share::AddDialog* dialog, const QList<QColor>& colours)
{
    QStringList paths;
    for (const QColor& colour : colours) {
        // Each picture gets a new numbered 64x48 PNG, so repeated calls never overwrite an earlier
        // file the grid still holds.
        const QString path = m_dir->filePath(QStringLiteral("shot%1.png").arg(++m_pictureCount));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pngBytes(64, 48, colour)) > 0);
        paths << path;
    }
    m_pickers.answer = paths;
    // The pick tile is gone once five pictures are in, so this check fails instead of
    // dereferencing null.
    QVERIFY(dialog->pictureGrid()->pickTile());
    dialog->pictureGrid()->pickTile()->click();
}

QString TestAddDialog::pasted(const QString& name, const QColor& colour)
{
    QDir().mkpath(getTemImageDir());
    const QString path = getTemImageDir() + QLatin1Char('/') + name;
    QFile f(path);
    // An 8x8 PNG in the folder the editor's pasted images use; an empty path if the write failed.
    return f.open(QIODevice::WriteOnly) && f.write(pngBytes(8, 8, colour)) > 0 ? path : QString();
}

Entries TestAddDialog::entries(share::AddDialog* dialog) const
{
    Entries e{dialog->chosenBackupId(), dialog->characterId(), {}, dialog->titleEdit()->text(),
              dialog->editor()->deltaJson(), {}, dialog->shareType()};
    for (const PickerImage& p : dialog->pictures()->images())
        e.pictures << p.path;
    // Ticks are gathered only while a content picker exists, which needs a chosen backup.
    if (share::AddDialogTabBar* picker = dialog->contentPicker())
        for (share::AddDialogTabBar::Tab tab : {share::AddDialogTabBar::Addons, share::AddDialogTabBar::Textures, share::AddDialogTabBar::Fonts})
            for (CheckBox* b : picker->ticks(tab))
                e.ticks << b->isChecked();
    return e;
}

QJsonObject TestAddDialog::saveBody(int index) const
{
    const QList<FakeRequest> saves = m_hosts->primary.requestsTo(kSave);
    // An index past the last save gives an empty object, so a missing save fails on its field
    // comparisons.
    return index < saves.size() ? QJsonDocument::fromJson(saves[index].body).object() : QJsonObject();
}

void TestAddDialog::offersTheBackupsOfTheCurrentType()
{
    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    QVERIFY(dialog->isOpen());
    ComboBox* box = dialog->backupBox();
    // In the service's order; a backup without a name reads by its place among them.
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    // Backup 44 of type 4 is left out.
    QCOMPARE(shown, (QStringList{"团队副本", "云端备份2", "云端备份3"}));
    // No backup is preselected, so nothing shows and no content picker exists yet.
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->displayText(), QString());
    QVERIFY(!dialog->contentPicker());
    QCOMPARE(dialog->countLine()->text(),
             QStringLiteral("(0/5) 展示图片数量上限为5张，多张图片长按拖动修改顺序，推荐分辨率为1920 x 1680"));
    QCOMPARE(dialog->privateButton()->text(), QStringLiteral(" 私密分享"));
    QCOMPARE(dialog->publicButton()->text(), QStringLiteral(" 公开分享"));
    QVERIFY(dialog->privateButton()->isChecked());
    // Private is the default and reads as share type 1; public is 2, as publishes checks.
    QCOMPARE(dialog->shareType(), 1);
    QCOMPARE(dialog->titleEdit()->placeholderText(), "请输入分享标题");
    QCOMPARE(deltaImages(dialog->editor()->getContents()), QStringList());
    QVERIFY(dialog->titleEdit()->text().isEmpty());
    // Opening asked for the list exactly once.
    QCOMPARE(m_hosts->primary.requestCountTo(kList), 1);

    // Seven pictures picked, one of them text: five kept, no "+", and the count follows.
    QStringList seven;
    for (int i = 0; i < 7; ++i) {
        // Index 2 is a text file, leaving six pictures, of which the grid keeps five.
        const QString path = m_dir->filePath(i == 2 ? QStringLiteral("readme.txt") : QStringLiteral("p%1.png").arg(i));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pngBytes(20, 20)) > 0);
        seven << path;
    }
    m_pickers.answer = seven;
    dialog->pictureGrid()->pickTile()->click();
    QCOMPARE(dialog->pictures()->images().size(), 5);
    QVERIFY(dialog->countLine()->text().startsWith("(5/5) "));
    // At the cap of five the + tile disappears; removing one picture brings it back.
    QVERIFY(!dialog->pictureGrid()->pickTile());
    dialog->pictureGrid()->pictureTiles()[0]->findChild<QToolButton*>("removePicture")->click();
    QVERIFY(dialog->countLine()->text().startsWith("(4/5) "));
    QVERIFY(dialog->pictureGrid()->pickTile());
    QCOMPARE(dialog->pictureGrid()->pickTile()->text(), "+");
}

void TestAddDialog::anotherBackupKeepsTicksAndClearsTheCharacter()
{
    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    choose(dialog, "团队副本");
    QCOMPARE(dialog->chosenBackupId(), 11);
    share::AddDialogTabBar* picker = dialog->contentPicker();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    // The second add-on of backup 11 is id 102, which the save below carries.
    picker->ticks(share::AddDialogTabBar::Addons)[1]->click();
    picker->characters()[0]->click();
    QCOMPARE(dialog->characterId(), 104);

    choose(dialog, "云端备份3");
    QCOMPARE(dialog->chosenBackupId(), 13);
    // Switching backups reuses the same picker and refills it with backup 13's single add-on,
    // unticked, while the character resets to 0.
    QCOMPARE(dialog->contentPicker(), picker);
    QCOMPARE(picker->row()->value("id").toInt(), 13);
    QCOMPARE(dialog->characterId(), 0);
    QCOMPARE(picker->ticks(share::AddDialogTabBar::Addons).size(), 1);
    QVERIFY(!picker->ticks(share::AddDialogTabBar::Addons)[0]->isChecked());

    choose(dialog, "团队副本");
    QCOMPARE(dialog->chosenBackupId(), 11);
    QCOMPARE(dialog->characterId(), 0);
    QCOMPARE(picker->characterId(), 0);
    QVERIFY(!picker->characters()[0]->isChecked());
    // Back on backup 11, its earlier tick returns but its character stays cleared; the tab reads
    // ticked over total.
    QCOMPARE((QList<bool>{picker->ticks(share::AddDialogTabBar::Addons)[0]->isChecked(),
                          picker->ticks(share::AddDialogTabBar::Addons)[1]->isChecked()}),
             (QList<bool>{false, true}));
    QCOMPARE(picker->tabText(share::AddDialogTabBar::Addons), "插件 1/2");

    // The cleared character is what a publish sends.
    addPictures(dialog, {Qt::red});
    dialog->titleEdit()->setText(kGoodTitle);
    dialog->publishButton()->click();
    QVERIFY(m_hosts->primary.waitForRequestsTo(kSave, 1, 20000));
    // The save sends 0 for the cleared character and only the remembered tick.
    QCOMPARE(saveBody().value("wtf_char_id").toInteger(), 0);
    QCOMPARE(ids(saveBody().value("backup_infos")), QList<qint64>{102});
}

// Scrolling the dialog with the wheel goes on over the content picker's tabs and leaves
// them as they were.
void TestAddDialog::theWheelOverThePickersTabsScrollsTheDialog()
{
    // The smaller window makes the dialog body taller than its scroll area, so it can scroll.
    m_ui.window->resize(1200, 800);
    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    choose(dialog, "团队副本");
    share::AddDialogTabBar* picker = dialog->contentPicker();
    QVERIFY(picker);
    QTabBar* tabs = picker->tabBar();
    auto* body = dialog->findChild<QScrollArea*>(QStringLiteral("shareAddBody"));
    QVERIFY(body);
    // Waits for layout, which decides whether the body overflows.
    QTRY_VERIFY(tabs->isVisible() && body->verticalScrollBar()->maximum() > 0);
    // Brings the tabs into view while leaving room to scroll further, which the next check
    // requires.
    body->ensureWidgetVisible(tabs);
    QScrollBar* scroll = body->verticalScrollBar();
    const int before = scroll->value();
    QVERIFY(before < scroll->maximum());
    QCOMPARE(tabs->currentIndex(), int(share::AddDialogTabBar::Addons));

    // One wheel notch at the centre of the current tab: the tab must not change and the body must
    // scroll.
    turnWheel(tabs, tabs->tabRect(tabs->currentIndex()).center(), 1);
    QCOMPARE(tabs->currentIndex(), int(share::AddDialogTabBar::Addons));
    QVERIFY(scroll->value() > before);
}

void TestAddDialog::checksInOrder_data()
{
    QTest::addColumn<QString>("backup");        // "" none
    QTest::addColumn<bool>("tick");             // the first add-on of the first backup
    QTest::addColumn<bool>("character");        // the backup's first character
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("descriptionImages");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notice");        // "" passes every check

    const QString noBackup = QStringLiteral("请选择云端备份");
    const QString nothingTicked = QStringLiteral("请选择云端备份,并且勾选其中任意内容进行分享");
    const QString noPicture = QStringLiteral("请上传展示图片，最少上传一张");
    const QString tooShort = QStringLiteral("标题最少为5个字符");
    const QString tooLong = QStringLiteral("标题最大的长度是70");
    // A missing backup is reported first, even when every later entry is valid.
    QTest::newRow("nothing entered") << "" << false << false << 0 << 0 << "" << noBackup;
    QTest::newRow("all but a backup") << "" << false << false << 2 << 1 << kGoodTitle << noBackup;
    // A chosen character alone does not count as content; backup 12 offers only account and
    // character settings, so it fails here.
    QTest::newRow("nothing ticked") << "团队副本" << false << true << 2 << 0 << kGoodTitle << nothingTicked;
    QTest::newRow("only account and character settings") << "云端备份2" << false << true << 2 << 0 << kGoodTitle << nothingTicked;
    // Pictures are checked before the title, and description images do not count as pictures.
    QTest::newRow("no picture, description images") << "团队副本" << true << true << 0 << 2 << kGoodTitle << noPicture;
    QTest::newRow("no picture and no title") << "团队副本" << true << false << 0 << 0 << "" << noPicture;
    QTest::newRow("4 characters") << "团队副本" << true << false << 1 << 0 << "四个字符" << tooShort;
    // Twenty UTF-16 units, well within both title bounds, so the row passes.
    QTest::newRow("five flags") << "团队副本" << true << false << 1 << 0 << flags(5) << "";
    // Whitespace is not trimmed before counting, so five spaces pass.
    QTest::newRow("five spaces") << "团队副本" << true << false << 1 << 0 << "     " << "";
    // 70 is the longest title accepted and 71 the shortest refused.
    QTest::newRow("70 characters") << "团队副本" << true << false << 1 << 1 << QString(70, QChar(u'配')) << "";
    QTest::newRow("71 characters") << "团队副本" << true << false << 1 << 0 << QString(71, QChar(u'配')) << tooLong;
}

void TestAddDialog::checksInOrder()
{
    QFETCH(QString, backup);
    QFETCH(bool, tick);
    QFETCH(bool, character);
    QFETCH(int, pictures);
    QFETCH(int, descriptionImages);
    QFETCH(QString, title);
    QFETCH(QString, notice);

    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    if (!backup.isEmpty()) {
        choose(dialog, backup);
        if (tick)
            dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons)[0]->click();
        if (character)
            dialog->contentPicker()->characters()[0]->click();
    }
    QList<QColor> colours;
    for (int i = 0; i < pictures; ++i)
        colours << QColor::fromHsv(i * 60, 200, 200);
    if (pictures)
        addPictures(dialog, colours);
    QJsonArray description;
    // Each description image follows a text insert and points at a file in the pasted-image
    // folder.
    for (int i = 0; i < descriptionImages; ++i) {
        description.append(QJsonObject{{"insert", QStringLiteral("图%1").arg(i)}});
        description.append(QJsonObject{{"insert", QJsonObject{{"image", pasted(QStringLiteral("d%1.jpg").arg(i), Qt::blue)}}}});
    }
    description.append(QJsonObject{{"insert", "\n"}});
    dialog->editor()->setDeltaJson(QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact)));
    dialog->titleEdit()->setText(title);
    // Snapshot taken before pressing, to show that a refused press changes nothing.
    const Entries before = entries(dialog);

    dialog->publishButton()->click();
    // An empty notice means every check passes, so the title is sent unchanged and the callback
    // reports true with no error.
    if (notice.isEmpty()) {
        QVERIFY(m_hosts->primary.waitForRequestsTo(kSave, 1, 20000));
        QCOMPARE(saveBody().value("title").toString(), title);
        QTRY_COMPARE(m_ui.callbacks, QList<bool>{true});
        QCOMPARE(noticeTexts(*m_ui.errors), QStringList());
        return;
    }
    // Only the first failed check speaks, and nothing else happens.
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{notice});
    // The dialog stays open without progress, and neither signing nor saving was requested.
    QVERIFY(dialog->isOpen());
    QVERIFY(!dialog->progress()->isOpen());
    QVERIFY(entries(dialog) == before);
    QCOMPARE(m_hosts->primary.requestCountTo(kSign), 0);
    QCOMPARE(m_hosts->primary.requestCountTo(kSave), 0);
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestAddDialog::publishes_data()
{
    QTest::addColumn<bool>("withCharacter");
    QTest::addColumn<bool>("makePublic");
    QTest::newRow("public, with a character") << true << true;
    QTest::newRow("private, no character") << false << false;
}

void TestAddDialog::publishes()
{
    QFETCH(bool, withCharacter);
    QFETCH(bool, makePublic);
    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    choose(dialog, "团队副本");
    share::AddDialogTabBar* picker = dialog->contentPicker();
    // Ticked out of list order: the ids go in list order.
    picker->ticks(share::AddDialogTabBar::Textures)[0]->click();
    // Ticks go texture 105, add-on 102, then add-on 101; the save lists 101, 102, 105.
    picker->ticks(share::AddDialogTabBar::Addons)[1]->click();
    picker->ticks(share::AddDialogTabBar::Addons)[0]->click();
    if (withCharacter)
        picker->characters()[0]->click();

    addPictures(dialog, {Qt::red, Qt::green, Qt::blue});
    // Blue first, as a drag would put it.
    dialog->pictures()->move(2, 0);
    // Pasted image for the description; its path is replaced by a stored key in delta_json.
    const QString image = pasted(QStringLiteral("pasted.jpg"), Qt::yellow);
    dialog->editor()->setDeltaJson(QStringLiteral(R"([{"insert":"用法\n"},{"insert":{"image":"%1"}},{"insert":"\n"}])").arg(image));
    // Leading spaces and markup are sent as typed.
    const QString title = QStringLiteral("  团队副本 & <b>配置</b>");
    dialog->titleEdit()->setText(title);
    if (makePublic)
        dialog->publicButton()->click();

    // The counts of one sign and one save below are what remain after two presses.
    publishPressedTwice(dialog, m_ui);
    if (QTest::currentTestFailed())
        return;

    // One signing request: the description image first, then the pictures in grid order.
    QCOMPARE(m_hosts->primary.requestCountTo(kSign), 1);
    QCOMPARE(m_hosts->primary.requestCountTo(kSave), 1);
    const QJsonObject body = saveBody();
    // Exactly nine fields, each of them checked below.
    QCOMPARE(body.keys().size(), 9);
    QCOMPARE(body.value("client_version_id").toInt(), 9);
    QCOMPARE(ids(body.value("backup_infos")), (QList<qint64>{101, 102, 105}));
    // The description image took 1.jpg, so the three pictures are 2 to 4.
    QCOMPARE(strings(body.value("images")), (QStringList{keyOf("2.jpg"), keyOf("3.jpg"), keyOf("4.jpg")}));
    QCOMPARE(body.value("title").toString(), title);
    QCOMPARE(strings(body.value("delta_images")), QStringList{keyOf("1.jpg")});
    const QJsonArray delta = QJsonDocument::fromJson(body.value("delta_json").toString().toUtf8()).array();
    QCOMPARE(delta.at(1).toObject().value("insert").toObject().value("image").toString(), keyOf("1.jpg"));
    QCOMPARE(body.value("share_type").toInt(), makePublic ? 2 : 1);
    QCOMPARE(body.value("backup_id").toInt(), 11);
    // 0 means no character, as in anotherBackupKeepsTicksAndClearsTheCharacter.
    QCOMPARE(body.value("wtf_char_id").toInteger(), withCharacter ? 104 : 0);

    // The stored pictures are the grid's, in its order.
    const QList<QColor> expected{Qt::blue, Qt::red, Qt::green};
    for (int i = 0; i < 3; ++i) {
        const auto bytes = m_hosts->primary.object(QStringLiteral("/bucket/") + keyOf(QStringLiteral("%1.jpg").arg(i + 2)));
        QVERIFY(bytes);
        // JPEG is lossy, so the centre pixel only has to be within 40 of the expected colour on
        // each channel.
        const QImage stored = QImage::fromData(*bytes, "JPEG");
        const QColor c = stored.pixelColor(stored.width() / 2, stored.height() / 2);
        QVERIFY2(qAbs(c.red() - expected[i].red()) < 40 && qAbs(c.green() - expected[i].green()) < 40
                     && qAbs(c.blue() - expected[i].blue()) < 40,
                 qPrintable(c.name()));
    }
}

void TestAddDialog::aFailedSaveKeepsTheDialog_data()
{
    addPublishFaultRows();
}

void TestAddDialog::aFailedSaveKeepsTheDialog()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, notices);
    // The fault is set on both hosts so the fallback cannot rescue the save.
    answerOnBoth(*m_hosts, kSave, publishFaultReply(fault));

    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    choose(dialog, "团队副本");
    // Font 106, character 104 and public: the retry must send these unchanged.
    dialog->contentPicker()->ticks(share::AddDialogTabBar::Fonts)[0]->click();
    dialog->contentPicker()->characters()[0]->click();
    addPictures(dialog, {Qt::red, Qt::green});
    dialog->titleEdit()->setText(kGoodTitle);
    dialog->publicButton()->click();
    const Entries before = entries(dialog);

    dialog->publishButton()->click();
    QVERIFY(m_hosts->primary.waitForRequestsTo(kSave, 1, 20000));
    checkFailedSaveKept(dialog, m_ui, notices);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(entries(dialog) == before);

    // Pressing again with the service willing publishes the same entries.
    answerOnBoth(*m_hosts, kSave, FakeReply::json(envelope(QJsonValue())));
    // Cleared so saveBody() reads the retry, not the refused save.
    m_hosts->primary.clearRequests();
    dialog->publishButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.callbacks, QList<bool>{true}, 20000);
    const QJsonObject body = saveBody();
    QCOMPARE(ids(body.value("backup_infos")), QList<qint64>{106});
    QCOMPARE(body.value("wtf_char_id").toInteger(), 104);
    QCOMPARE(body.value("share_type").toInt(), 2);
    // The retry's pictures are again 1.jpg and 2.jpg.
    QCOMPARE(strings(body.value("images")), (QStringList{keyOf("1.jpg"), keyOf("2.jpg")}));
}

void TestAddDialog::aListThatFailedInTransportIsAskedAgainOnOpening()
{
    // 502 on both hosts makes the first load fail in transport.
    m_hosts->primary.on("POST", kList, FakeReply::withStatus(502));
    m_hosts->fallback.on("POST", kList, FakeReply::withStatus(502));
    // Built and opened by hand, since the list is meant to fail loading.
    auto* dialog = new share::AddDialog(m_ui.window.get(), [this](bool v) { m_ui.callbacks << v; });
    dialog->openOnce();
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui.errors->isEmpty(), 20000);
    QVERIFY(!dialog->isLoaded());
    QCOMPARE(dialog->backupBox()->count(), 0);
    const int asked = m_hosts->primary.requestCountTo(kList) + m_hosts->fallback.requestCountTo(kList);
    // At least one request; the count is kept rather than fixed, as a transport failure may reach
    // both hosts.
    QVERIFY(asked >= 1);

    // Nothing more is asked until the drop-down is opened.
    dialog->publishButton()->click();
    // Publishing without a backup gives the usual notice and asks for no list.
    QCOMPARE(noticeTexts(*m_ui.errors).last(), "请选择云端备份");
    QCOMPARE(m_hosts->primary.requestCountTo(kList) + m_hosts->fallback.requestCountTo(kList), asked);

    m_hosts->primary.on("POST", kList, FakeReply::json(envelope(backups())));
    m_hosts->fallback.on("POST", kList, FakeReply::json(envelope(backups())));
    // Opening the drop-down after a transport failure asks for the list again.
    dialog->backupBox()->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    // Three entries once loaded, with the type-4 backup still left out.
    QCOMPARE(dialog->backupBox()->count(), 3);
    // The click that asked again sees the list.
    QTRY_VERIFY(dialog->backupBox()->popup()->isOpen());
    // The third entry is backup 13.
    dialog->backupBox()->popup()->activate(dialog->backupBox()->popup()->items().at(2));
    QCOMPARE(dialog->chosenBackupId(), 13);
    // Loaded once: opening again asks nothing.
    const int afterLoad = m_hosts->primary.requestCountTo(kList) + m_hosts->fallback.requestCountTo(kList);
    dialog->backupBox()->click();
    QCOMPARE(m_hosts->primary.requestCountTo(kList) + m_hosts->fallback.requestCountTo(kList), afterLoad);
}

void TestAddDialog::aListThatCannotBePreparedLeavesNothingToChoose()
{
    QJsonArray rows = backups();
    // An id given as a string spoils the whole list: nothing is offered, the error is shown once,
    // and opening the drop-down asks nothing more.
    rows.append(QJsonObject{{"id", "14"}, {"name", "坏的"}, {"client_version_id", 9}, {"infos", QJsonArray{}}});
    m_hosts->primary.on("POST", kList, FakeReply::json(envelope(rows)));
    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{"获取备份列表失败"});
    QCOMPARE(dialog->backupBox()->count(), 0);
    dialog->backupBox()->click();
    QCOMPARE(m_hosts->primary.requestCountTo(kList), 1);
    dialog->publishButton()->click();
    QCOMPARE(noticeTexts(*m_ui.errors).last(), "请选择云端备份");
}

void TestAddDialog::theCrossClosesWithoutAWord()
{
    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    QPointer<share::AddDialog> alive(dialog);
    choose(dialog, "团队副本");
    dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons)[0]->click();
    addPictures(dialog, {Qt::red});
    dialog->titleEdit()->setText(kGoodTitle);
    // Closing by the cross after filling everything in signs, saves, reports and calls back
    // nothing.
    QVERIFY(dialog->closeCross()->isVisible());
    dialog->closeCross()->click();
    QTRY_VERIFY(alive.isNull());
    QVERIFY(m_ui.callbacks.isEmpty());
    QCOMPARE(m_hosts->primary.requestCountTo(kSign) + m_hosts->primary.requestCountTo(kSave), 0);
    QVERIFY(m_ui.errors->isEmpty());
    QVERIFY(m_ui.successes->isEmpty());
}

void TestAddDialog::aPictureGoneBeforePublishingKeepsTheDialog()
{
    share::AddDialog* dialog = open();
    QVERIFY(dialog);
    choose(dialog, "团队副本");
    dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons)[0]->click();
    addPictures(dialog, {Qt::red, Qt::green});
    dialog->titleEdit()->setText(kGoodTitle);
    // The second picture is deleted behind the dialog's back.
    const QString gone = dialog->pictures()->images()[1].path;
    // Deleted after being added, so the grid still lists it when publish is pressed.
    QVERIFY(QFile::remove(gone));
    const Entries before = entries(dialog);

    dialog->publishButton()->click();
    // Waits for the progress to close, which happens once the missing file stops the publish.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->progress()->isOpen(), 20000);
    QVERIFY(dialog->isOpen());
    QVERIFY(entries(dialog) == before);
    // One error naming the missing file, and nothing was signed or saved.
    QCOMPARE(m_ui.errors->size(), 1);
    QVERIFY2(m_ui.errors->at(0).at(0).toString().contains(QFileInfo(gone).fileName()), qPrintable(m_ui.errors->at(0).at(0).toString()));
    QCOMPARE(m_hosts->primary.requestCountTo(kSign) + m_hosts->primary.requestCountTo(kSave), 0);
    QVERIFY(m_ui.callbacks.isEmpty());

    // Taking the missing picture out lets the same entries go.
    dialog->pictureGrid()->pictureTiles()[1]->findChild<QToolButton*>("removePicture")->click();
    // After the missing tile is removed, the same entries publish with one picture, key 1.jpg.
    dialog->publishButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.callbacks, QList<bool>{true}, 20000);
    QCOMPARE(strings(saveBody().value("images")), QStringList{keyOf("1.jpg")});
}

void TestAddDialog::theOwnerGoingAwayMidPublishCallsNothing()
{
    // The page that opened the dialog goes (a sign-out) while the save is on its way.
    m_hosts->primary.on("POST", kSave, FakeReply::json(envelope(QJsonValue())).delayed(800));
    // The dialog gets a page of its own as parent, so deleting the page takes the dialog with it.
    auto* page = new QWidget(m_ui.window.get());
    page->setGeometry(m_ui.window->rect());
    page->show();
    auto* dialog = new share::AddDialog(page, [this](bool v) { m_ui.callbacks << v; });
    QPointer<share::AddDialog> alive(dialog);
    dialog->openOnce();
    QTRY_VERIFY(dialog->isLoaded());
    choose(dialog, "团队副本");
    dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons)[0]->click();
    addPictures(dialog, {Qt::red});
    dialog->titleEdit()->setText(kGoodTitle);
    dialog->publishButton()->click();
    // The save has arrived, but its reply is held back 800 ms.
    QVERIFY(m_hosts->primary.waitForRequestsTo(kSave, 1, 20000));
    QPointer<ProgressDialog> progress(dialog->progress());
    // Deleting the page destroys the dialog and its progress dialog, both watched through
    // QPointer.
    delete page;
    QTRY_VERIFY(alive.isNull());
    QTRY_VERIFY(progress.isNull());
    // The late reply reaches no one (on a slow machine this only proves less, never fails).
    QVERIFY(!QTest::qWaitFor([this] { return !m_ui.callbacks.isEmpty() || !m_ui.successes->isEmpty(); }, 1500));
    QVERIFY(m_ui.callbacks.isEmpty());
    QVERIFY(m_ui.successes->isEmpty());
}

QTEST_MAIN(TestAddDialog)
#include "tst_add_dialog.moc"
