// The macro publish dialog against a fake service: drawn before the categories come, the
// order of its checks with titles counted as a reader sees them, pasted pictures named in
// document order, the save body byte for byte, and the closings and failures that must
// neither call back nor lose the entries.

#include "dialog_harness.h"
#include "save_checks.h"

#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "macro_fixture.h"
#include "share2_fixture.h"
#include "sharing/macro_add_dialog.h"
#include "sharing/share_image_upload.h"
#include "support/share_record.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/buttons.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"
#include "ui/quill_text.h"
#include "ui/toggle_button_group.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCursor>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

const QString kMacroAddSave = QStringLiteral("/api/macro/save");
// Used wherever a test needs a title that passes the checks.
const QString kMacroAddTitle = QStringLiteral("盗贼一键打断输出宏");

QStringList macroAddLabels(const QWidget* root)
{
    // Gathers every label's text so the drawn dialog can be checked by what it says.
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Pastes a picture of this colour where the editor's cursor is put.
void macroAddPaste(QuillEdit* editor, QTextCursor::MoveOperation where, const QColor& colour)
{
    QuillText* text = editor->textArea();
    QTextCursor cursor = text->textCursor();
    // The cursor is moved before each paste, so a picture's place in the document can differ from
    // the order of pasting.
    cursor.movePosition(where);
    text->setTextCursor(cursor);
    auto* mime = new QMimeData;
    mime->setImageData(QImage::fromData(pngBytes(40, 30, colour)));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    text->paste();
}

} // namespace

// Each test gets fresh hosts and a harness window. initTestCase fixes the upload clock once for
// the whole run.
class TestMacroAddDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First: the category list, once taken, is kept for the whole run.
    void withoutCategoriesAPublishStopsAtTheCategory();
    void drawnAtOnceWithWhatItOffers();
    void checksInOrder_data();
    void checksInOrder();
    void withoutPicturesSavesAtOnce();
    void pastedPicturesAreNamedInDocumentOrder();
    void closingAndFailedSavesNeverCallBack_data();
    void closingAndFailedSavesNeverCallBack();

private:
    FakeService& service() { return m_hosts->primary; }
    // Opened, with the categories answered.
    macro::AddDialog* open();
    QJsonObject savedBody() const;

    std::unique_ptr<TwoHosts> m_hosts;
    // Holds the window, the recorder passed to each dialog, the error and success notice lists,
    // and the callback values each test checks.
    DialogHarness m_ui;
};

void TestMacroAddDialog::initTestCase()
{
    // A fixed clock makes the upload time key predictable; pastedPicturesAreNamedInDocumentOrder
    // compares it.
    ShareImageUpload::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(9, 10, 11)); });
}

void TestMacroAddDialog::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    service().enableStorage(kBucketPath);
    // By default every test gets the category list and a successful save. Tests override these
    // routes where needed.
    service().on("POST", kMacroCategoryPath, FakeReply::json(envelope(macroCategories())));
    service().on("POST", kMacroAddSave, FakeReply::json(envelope(QJsonValue())));
    service().onRequest("POST", kUploadSign, signEveryUpload(service().baseUrl()));
    // Appears as "client_version_id":3 in the save body that withoutPicturesSavesAtOnce compares
    // byte for byte.
    setCurrentClientVersionType(3);
    QVERIFY(m_ui.start());
}

void TestMacroAddDialog::cleanup()
{
    m_ui.stop();
    m_hosts.reset();
    // Removes the temporary images that pasted pictures leave behind.
    QDir(getTemImageDir()).removeRecursively();
}

macro::AddDialog* TestMacroAddDialog::open()
{
    return openLoaded(new macro::AddDialog(m_ui.window.get(), m_ui.recorder()));
}

QJsonObject TestMacroAddDialog::savedBody() const
{
    const QList<FakeRequest> requests = m_hosts->primary.requestsTo(kMacroAddSave);
    // Parses the first save request, or gives an empty object if none was sent.
    return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.first().body).object();
}

void TestMacroAddDialog::withoutCategoriesAPublishStopsAtTheCategory()
{
    // Dropped on both hosts, so the fallback cannot rescue the category fetch.
    service().on("POST", kMacroCategoryPath, FakeReply::drop());
    m_hosts->fallback.on("POST", kMacroCategoryPath, FakeReply::drop());
    QPointer<macro::AddDialog> dialog = open();
    QVERIFY(dialog);
    QVERIFY(noticeTexts(*m_ui.errors).contains("获取分类列表失败"));
    QCOMPARE(dialog->categoryGroup()->count(), 0);
    // Cleared so that only the publish attempt's notices are compared.
    m_ui.errors->clear();
    dialog->titleEdit()->setText(kMacroAddTitle);
    dialog->publishButton()->click();
    // The title is valid, so the missing category is the only notice.
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{"请选择分类"});
    QVERIFY(!dialog->progress()->isOpen());
    QVERIFY(dialog->isOpen());
    QCOMPARE(service().requestCountTo(kMacroAddSave), 0);
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestMacroAddDialog::drawnAtOnceWithWhatItOffers()
{
    // Delayed by 600 ms so the dialog can be checked before any category arrives.
    service().on("POST", kMacroCategoryPath, FakeReply::json(envelope(macroCategories())).delayed(600));
    // Built directly rather than through open(), so the test does not wait for the categories.
    QPointer<macro::AddDialog> dialog = new macro::AddDialog(m_ui.window.get(), [this](bool v) { m_ui.callbacks << v; });
    dialog->openOnce();
    // Everything but the category buttons is there before the categories come.
    QVERIFY(!dialog->isLoaded());
    QVERIFY(dialog->closeCross()->isVisible());
    QVERIFY(dialog->titleEdit()->isVisible());
    QVERIFY(dialog->publishButton()->isVisible());
    QCOMPARE(dialog->categoryGroup()->count(), 0);
    const QStringList shown = macroAddLabels(dialog);
    for (const char* text : {"发布宏分享", "宏分类", "发布规范", "1: 正文部分的第一张图片，会被当做宏封面图",
                             "2: 宏代码的部分请用代码块包含", "3: 请尽量介绍宏的使用方法。允许宣传个人联系方式", "宏介绍"})
        QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
    QCOMPARE(dialog->publishButton()->text(), "发布宏");
    QCOMPARE(dialog->titleEdit()->placeholderText(), "请输入分享名称");
    QCOMPARE(dialog->editor()->size(), QSize(800, 600));
    QVERIFY(deltaImages(dialog->editor()->getContents()).isEmpty());
    // The publish button stays inside the window, however tall the editor.
    const QRect button(dialog->publishButton()->mapTo(m_ui.window.get(), QPoint(0, 0)), dialog->publishButton()->size());
    QVERIFY(m_ui.window->rect().contains(button));

    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    QCOMPARE(dialog->categoryGroup()->names(), (QStringList{"战士", "法师", "猎人", "通用"}));
    QVERIFY(dialog->categoryGroup()->chosen().isEmpty());
    QCOMPARE(dialog->categoryId(), 0);
    dialog->categoryGroup()->button(2)->click();
    // Button 2 gives id 63 and button 0 gives 61, so ids run 61 plus the button index;
    // checksInOrder relies on this.
    QCOMPARE(dialog->categoryId(), 63);
    // A single choice that moves but cannot be cleared.
    dialog->categoryGroup()->button(2)->click();
    QCOMPARE(dialog->categoryGroup()->chosen(), QList<int>{2});
    dialog->categoryGroup()->button(0)->click();
    QCOMPARE(dialog->categoryGroup()->chosen(), QList<int>{0});
    QCOMPARE(dialog->categoryId(), 61);
    // One category request for the whole dialog.
    QCOMPARE(service().requestCountTo(kMacroCategoryPath), 1);
    QVERIFY(m_ui.errors->isEmpty());
}

void TestMacroAddDialog::checksInOrder_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("category");   // the button pressed, -1 for none
    QTest::addColumn<QString>("notice");  // "" publishes

    // One user-perceived character each, of several code points.
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString flag = QStringLiteral("🇨🇳");
    // Both checks fail here, and only the title notice is given: the title is checked before the
    // category.
    QTest::newRow("4 characters, no category") << "四个字符" << -1 << "标题最少为5个字符";
    QTest::newRow("a good title, no category") << kMacroAddTitle << -1 << "请选择分类";
    QTest::newRow("empty title, a category") << "" << 1 << "标题最少为5个字符";
    QTest::newRow("4 families") << family.repeated(4) << 1 << "标题最少为5个字符";
    QTest::newRow("5 families") << family.repeated(5) << 1 << "";
    // 70 graphemes is still accepted.
    QTest::newRow("70 flags") << flag.repeated(70) << 3 << "";
    // 71 flags with no category gives the length notice, not the category one.
    QTest::newRow("71 flags, no category") << flag.repeated(71) << -1 << "标题最大的长度是70";
    QTest::newRow("71 characters") << QString(71, QChar(u'宏')) << 0 << "标题最大的长度是70";
    // Two blanks on each side plus one character make 5, so blanks count and the title is not
    // trimmed.
    QTest::newRow("5 characters with blanks, not trimmed") << "  宏  " << 0 << "";
}

void TestMacroAddDialog::checksInOrder()
{
    QFETCH(QString, title);
    QFETCH(int, category);
    QFETCH(QString, notice);
    QPointer<macro::AddDialog> dialog = open();
    QVERIFY(dialog);
    dialog->titleEdit()->setText(title);
    if (category >= 0)
        dialog->categoryGroup()->button(category)->click();
    dialog->publishButton()->click();
    if (notice.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.callbacks, QList<bool>{true}, 20000);
        QCOMPARE(savedBody().value("title").toString(), title);
        // For example, button 3 gives 61 + 3 = 64.
        QCOMPARE(savedBody().value("category_id").toInteger(), 61 + category);
        QCOMPARE(noticeTexts(*m_ui.errors), QStringList());
        return;
    }
    // Only the first failed check speaks; nothing is sent and the entries stay.
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{notice});
    QVERIFY(dialog->isOpen());
    QVERIFY(!dialog->progress()->isOpen());
    QCOMPARE(dialog->titleEdit()->text(), title);
    QCOMPARE(dialog->categoryId(), category < 0 ? 0 : 61 + category);
    QCOMPARE(service().requestCountTo(kMacroAddSave), 0);
    // No upload signing either, so a failed check stops before any network call.
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestMacroAddDialog::withoutPicturesSavesAtOnce()
{
    QPointer<macro::AddDialog> dialog = open();
    QVERIFY(dialog);
    // Quotes and markup in the title test how the save body escapes them.
    dialog->titleEdit()->setText(QStringLiteral("\"打断\" & <b>宏</b>"));
    dialog->categoryGroup()->button(3)->click();
    dialog->editor()->setDeltaJson(QStringLiteral(
        R"([{"insert":"按住即可\n/cast 脚踢"},{"insert":"\n","attributes":{"code-block":true}}])"));
    publishPressedTwice(dialog.data(), m_ui);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    // Two presses still produce exactly one save.
    QCOMPARE(service().requestCountTo(kMacroAddSave), 1);
    const FakeRequest save = service().requestsTo(kMacroAddSave).first();
    QCOMPARE(save.header("content-type"), "application/json");
    // Fields are in a fixed order. Quotes are escaped, markup is kept as is, delta_json is sent as
    // an escaped string, delta_images is empty, and button 3 gives category 64.
    QCOMPARE(save.body,
             QByteArray("{\"client_version_id\":3,\"title\":\"\\\"打断\\\" & <b>宏</b>\",\"delta_json\":"
                        "\"[{\\\"insert\\\":\\\"按住即可\\\\n/cast 脚踢\\\"},{\\\"insert\\\":\\\"\\\\n\\\","
                        "\\\"attributes\\\":{\\\"code-block\\\":true}}]\",\"delta_images\":[],\"category_id\":64}"));
}

void TestMacroAddDialog::pastedPicturesAreNamedInDocumentOrder()
{
    QPointer<macro::AddDialog> dialog = open();
    QVERIFY(dialog);
    dialog->titleEdit()->setText(kMacroAddTitle);
    dialog->categoryGroup()->button(1)->click();
    dialog->editor()->setDeltaJson(QStringLiteral(R"([{"insert":"用法\n"}])"));
    // Pasted last, but first in the document: it is "1.jpg".
    macroAddPaste(dialog->editor(), QTextCursor::End, Qt::yellow);
    macroAddPaste(dialog->editor(), QTextCursor::Start, Qt::blue);
    QCOMPARE(deltaImages(dialog->editor()->getContents()).size(), 2);

    dialog->publishButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.callbacks, QList<bool>{true}, 20000);
    // One signing request covers both pictures.
    QCOMPARE(service().requestCountTo(kUploadSign), 1);
    const QJsonArray signing = QJsonDocument::fromJson(service().requestsTo(kUploadSign).at(0).body).array();
    QStringList names;
    for (const QJsonValue& v : signing) {
        names << v.toObject().value("key").toString();
        QCOMPARE(v.toObject().value("timeKey").toString(), "2026_12_15_09_10_11");
    }
    QCOMPARE(names, (QStringList{"1.jpg", "2.jpg"}));
    const auto colourOf = [this](const QString& name) {
        // Reads the uploaded object from the bucket under "static0407/new/", or yields an invalid
        // colour if it is absent.
        const std::optional<QByteArray> bytes = service().object(kBucketPath + "static0407/new/" + name);
        return bytes ? QImage::fromData(*bytes).pixelColor(20, 15) : QColor();
    };
    // 1.jpg is blue, the picture pasted at the start. 2.jpg has high red and low blue, matching
    // the yellow pasted at the end.
    QVERIFY(colourOf("1.jpg").blue() > 200 && colourOf("1.jpg").red() < 60);
    QVERIFY(colourOf("2.jpg").red() > 200 && colourOf("2.jpg").blue() < 60);

    const QJsonObject saved = savedBody();
    const QStringList keys{"static0407/new/1.jpg", "static0407/new/2.jpg"};
    QStringList sent;
    for (const QJsonValue& v : saved.value("delta_images").toArray())
        sent << v.toString();
    // The keys in delta_images follow document order and match the embeds inside delta_json.
    QCOMPARE(sent, keys);
    const auto delta = parseDelta(saved.value("delta_json").toString());
    QVERIFY(delta);
    QCOMPARE(deltaImages(*delta), keys);
    QVERIFY(saved.value("delta_json").toString().contains("用法"));
    // Button 1 gives 61 + 1 = 62.
    QCOMPARE(saved.value("category_id").toInteger(), 62);
}

void TestMacroAddDialog::closingAndFailedSavesNeverCallBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("close cross") << "cross" << QStringList();
    // The code goes into the reply's envelope via envelope(..., how.toInt()), so 500 and 1001 are
    // both refusals by the service.
    QTest::newRow("refused") << "500" << QStringList{"操作失败:m"};
    QTest::newRow("refused with the service's notice") << "1001" << QStringList{"操作失败:m"};
    // A transport failure shows no notice.
    QTest::newRow("failed in transport") << "drop" << QStringList();
}

void TestMacroAddDialog::closingAndFailedSavesNeverCallBack()
{
    QFETCH(QString, how);
    QFETCH(QStringList, notices);
    if (how == "drop") {
        // Dropped on both hosts, so retrying on the fallback cannot save.
        answerOnBoth(*m_hosts, kMacroAddSave, FakeReply::drop());
    } else if (how != "cross") {
        service().on("POST", kMacroAddSave, FakeReply::json(envelope(QJsonValue(), how.toInt())));
    }
    QPointer<macro::AddDialog> dialog = open();
    QVERIFY(dialog);
    dialog->titleEdit()->setText(kMacroAddTitle);
    dialog->categoryGroup()->button(2)->click();
    if (how == "cross") {
        checkCrossClosesUnsaved(dialog, service(), {kMacroAddSave}, m_ui);
        QVERIFY(m_ui.errors->isEmpty());
        QVERIFY(m_ui.successes->isEmpty());
        return;
    }
    dialog->publishButton()->click();
    // Waits until the save is actually sent before checking that the failure kept the entries.
    QVERIFY(service().waitForRequestsTo(kMacroAddSave, 1, 20000));
    checkFailedSaveKept(dialog.data(), m_ui, notices);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(dialog->titleEdit()->text(), kMacroAddTitle);
    // Button 2 stays chosen: 61 + 2 = 63.
    QCOMPARE(dialog->categoryId(), 63);

    // Pressing again with the service willing publishes the same entries, once.
    answerOnBoth(*m_hosts, kMacroAddSave, FakeReply::json(envelope(QJsonValue())));
    // Clears the old requests, so savedBody reads the retry's body rather than the failed one's.
    service().clearRequests();
    dialog->publishButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.callbacks, QList<bool>{true}, 20000);
    QCOMPARE(savedBody().value("category_id").toInteger(), 63);
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"发布成功"});
}

QTEST_MAIN(TestMacroAddDialog)
#include "tst_macro_add_dialog.moc"
