/*
 * Qt Test suite that drives the rich-text editor QuillEdit and the read-only QuillView through
 * Delta JSON. Documents go in as JSON text, change through toolbar buttons, keys, mouse clicks and
 * the clipboard, and are compared as JSON written by deltaToJson. initTestCase installs a fake
 * image loader and a fake web opener that record each request in member lists, so later tests can
 * check which URLs were fetched or opened; cleanupTestCase removes both hooks. Log output is
 * checked by reading the log file from a saved byte offset, and picture state is read through
 * QuillDocument picture ids.
 */
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/text/delta.h"
#include "ui/app_theme.h"
#include "ui/file_pickers.h"
#include "ui/menu_flyout.h"
#include "ui/quill_document.h"
#include "ui/quill_edit.h"
#include "ui/quill_view.h"
#include "ui/web_link.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTimer>
#include <QToolButton>

using namespace zorvu;

namespace {

// Serialises with the same writer that builds the expected values, so every comparison is between
// two deltaToJson outputs and never against hand-typed spacing or key order.
QString json(const Delta& delta)
{
    return deltaToJson(delta);
}

// The expected document in the writer's form, without normalising it.
QString expectedJson(const QString& text)
{
    // An expectation that does not parse becomes a marker string no real output can equal, so a
    // mistyped row fails visibly instead of being compared with an empty document.
    const auto delta = parseDelta(text);
    return delta ? deltaToJson(*delta) : QStringLiteral("<not a document: ") + text + QLatin1Char('>');
}

// Encodes the image into memory in the named format; the buffer writes straight into bytes, so
// after save returns, bytes hold the whole encoded file, later turned into base64 embed data.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Solid-colour pictures of distinct sizes let later checks tell which source a loaded picture came
// from by its dimensions alone.
QImage filled(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Builds a one-line document: the text "x", an image embed carrying the given value, then the
// final newline.
QString imageDoc(const QString& value)
{
    // The value is JSON-escaped by wrapping it in a one-element array, writing it compactly and
    // cutting off the brackets: a value of a"b becomes ["a\"b"], then "a\"b" including its quotes,
    // ready to drop in as %1.
    return QStringLiteral(R"([{"insert":"x"},{"insert":{"image":%1}},{"insert":"\n"}])")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
}

// Log entries written since `before` bytes of the log file.
int logEntriesSince(qint64 before)
{
    // Pending entries are flushed first so everything written by the action under check is on disk
    // before reading.
    logging::flushPending();
    QFile log(logging::logFilePath());
    // A log file that cannot be opened counts as no entries.
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    // Skips the bytes that existed before the action, so only entries written since are counted.
    log.seek(before);
    // Each entry is counted by one corner character; the count is only as exact as the assumption
    // that each entry holds that character once.
    return int(QString::fromUtf8(log.readAll()).count(QStringLiteral("┌")));
}

// Log size in bytes after a flush; taken before an action and passed to logEntriesSince afterwards
// to bracket it.
qint64 logSize()
{
    logging::flushPending();
    return QFileInfo(logging::logFilePath()).size();
}

QuillDocument::Picture pictureOf(const QuillDocument* doc, const QString& value)
{
    // Scans ids 1 to 99 and returns the first picture whose value matches; ids from 100 up are
    // never looked at, and a default Picture comes back when nothing matches.
    for (int id = 1; id < 100; ++id) {
        if (doc->picture(id).value == value)
            return doc->picture(id);
    }
    return {};
}

// Pastes as the keyboard does, through the clipboard.
void paste(QuillEdit& edit, QMimeData* mime)
{
    // QClipboard takes ownership of the mime data, which is why callers allocate it with new and
    // never delete it.
    QApplication::clipboard()->setMimeData(mime);
    // Goes through the text area's own paste slot, which reads the clipboard, so the same insert
    // path as the keyboard shortcut runs.
    edit.textArea()->paste();
}

// FilePickers stub: both open dialogs answer with an empty result at once, and the save dialog
// records the suggested name and answers with a preset path.
struct SavePicker : FilePickers {
    // Path handed back by saveFile; set by the test before the dialog is triggered.
    QString answer;
    // Name the code under check suggested to the save dialog, kept for comparison.
    QString suggested;
    void openFile(QWidget*, const FileTypeGroup&, PickHandler done) override { done({}); }
    void openFolder(QWidget*, const QString&, PickHandler done) override { done({}); }
    void saveFile(QWidget*, const QString& name, const FileTypeGroup&, PickHandler done) override
    {
        suggested = name;
        // The callback runs synchronously, so a save started from a menu finishes before the menu
        // call returns.
        done(answer);
    }
};

} // namespace

// Test object run by QTEST_MAIN; each private slot is one test, and slots ending in _data supply
// rows for the slot of the same name.
class TestQuill : public QObject {
    Q_OBJECT

private:
    // Path of a 120 x 60 JPEG written into the cache image folder, used as an allowed local
    // picture.
    QString m_cachedPicture;
    // Base64 text of an 80 x 40 PNG, used as an inline picture value.
    QString m_base64;
    // URLs the fake web opener was asked to open; tests clear it before clicking.
    QList<QUrl> m_opened;
    // URLs the fake image loader was asked for, in request order.
    QStringList m_webRequests;

private slots:
    void initTestCase()
    {
        m_cachedPicture = getCacheImageDir() + QStringLiteral("/share/pic.jpg");
        // The share subfolder may not exist yet, and saving the JPEG needs it.
        QDir().mkpath(QFileInfo(m_cachedPicture).path());
        QVERIFY(filled(120, 60, Qt::blue).save(m_cachedPicture, "JPG"));
        m_base64 = QString::fromLatin1(encoded(filled(80, 40, Qt::green), "PNG").toBase64());
        // The fake loader answers on a later event-loop turn, as a network fetch would; with
        // context as the timer's receiver, the answer is dropped if that object is destroyed
        // first.
        setQuillImageLoader([this](const QUrl& url, QObject* context, std::function<void(const QImage&)> done) {
            m_webRequests << url.toString();
            QTimer::singleShot(0, context, [done, url] {
                // Any path ending in .png yields a 300 x 200 red picture and everything else a
                // null image, so a .gif URL exercises the failure path.
                done(url.path().endsWith(QLatin1String(".png")) ? filled(300, 200, Qt::red) : QImage());
            });
        });
        // Records each URL and reports success, so no real browser starts.
        setWebOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }

    void cleanupTestCase()
    {
        // Both hooks capture this object, so they are cleared before it goes away.
        setQuillImageLoader(nullptr);
        setWebOpener(nullptr);
    }

    // Rows of input JSON and expected JSON; each row must survive loading into both widgets and
    // writing back.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");   // "" for the input itself
        QTest::newRow("toolbar inline attributes")
            << R"([{"insert":"a"},{"insert":"b","attributes":{"bold":true}},{"insert":"u","attributes":{"underline":true}},)"
               R"({"insert":"s","attributes":{"strike":true}},{"insert":"all","attributes":{"bold":true,"link":"https://x.org/a","strike":true,"underline":true}},)"
               R"({"insert":"\n"}])"
            << "";
        QTest::newRow("align left and center")
            << R"([{"insert":"L"},{"insert":"\n","attributes":{"align":"left"}},{"insert":"C"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"N\n"}])"
            << "";
        QTest::newRow("two-line header and the other levels")
            << R"([{"insert":"H"},{"insert":"\n","attributes":{"header":1}},{"insert":"I"},{"insert":"\n","attributes":{"header":1}},)"
               R"({"insert":"two"},{"insert":"\n","attributes":{"header":2}},{"insert":"three"},{"insert":"\n","attributes":{"header":3}}])"
            << "";
        QTest::newRow("ordered list restarting after a normal line")
            << R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}},)"
               R"({"insert":"plain\nc"},{"insert":"\n","attributes":{"list":"ordered"}}])"
            << "";
        QTest::newRow("bullet list and check list with a ticked line")
            << R"([{"insert":"b"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"todo"},{"insert":"\n","attributes":{"list":"unchecked"}},)"
               R"({"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}}])"
            << "";
        QTest::newRow("two-line code block and a quote")
            << R"([{"insert":"int a;"},{"insert":"\n","attributes":{"code-block":true}},{"insert":"  a++;"},{"insert":"\n","attributes":{"code-block":true}},)"
               R"({"insert":"said"},{"insert":"\n","attributes":{"blockquote":true}}])"
            << "";
        // Attribute values of unexpected JSON types, such as the string "2" for a header or false
        // for bold, must come back with the same type and value, not coerced.
        QTest::newRow("values keep their JSON type")
            << R"([{"insert":"x"},{"insert":"\n","attributes":{"code-block":"plain"}},{"insert":"y"},{"insert":"\n","attributes":{"header":"2"}},)"
               R"({"insert":"z","attributes":{"bold":false}},{"insert":"\n","attributes":{"list":"weird"}}])"
            << "";
        // Attributes no toolbar button sets, including a width on an image embed, are still
        // carried through unchanged.
        QTest::newRow("attributes the toolbar never writes")
            << R"([{"insert":"i","attributes":{"italic":true}},{"insert":"c","attributes":{"bold":true,"color":"#ff0000","size":"large"}},)"
               R"({"insert":"n"},{"insert":"\n","attributes":{"indent":1,"list":"bullet"}},{"insert":"r"},{"insert":"\n","attributes":{"align":"right","direction":"rtl"}},)"
               R"({"insert":{"image":"https://img.example/w.png"},"attributes":{"width":"200"}},{"insert":"\n"}])"
            << "";
        // Embeds other than images, including one with an object value and inline attributes,
        // round-trip as given.
        QTest::newRow("video, formula and an unknown embed")
            << R"([{"insert":{"video":"https://v.example/1"}},{"insert":{"formula":"e=mc^2"}},{"insert":{"mention":{"id":7,"name":"a"}},"attributes":{"bold":true}},{"insert":"\n"}])"
            << "";
        // Unicode escapes in the C++ literal include U+2028 and U+FFFC, which QTextDocument itself
        // uses as a line separator and an object marker, plus a JSON-escaped carriage return; all
        // must come back as ordinary text.
        QTest::newRow("special characters stay text")
            << "[{\"insert\":\"a\u00a0b\u2028c\ufffcd\U0001F600e\\rf\u2029g\\n\"}]" << "";
        // A CRLF pair is written back as a single LF.
        QTest::newRow("CRLF comes back as LF")
            << R"([{"insert":"a\r\nb\r\n"}])" << R"([{"insert":"a\nb\n"}])";
        // Neighbouring runs with equal attributes merge: ab and cd both bold become abcd, and
        // unformatted e and f with its newline become one run.
        QTest::newRow("split runs come back joined")
            << R"([{"insert":"ab","attributes":{"bold":true}},{"insert":"cd","attributes":{"bold":true}},{"insert":"e"},{"insert":"f\n"}])"
            << R"([{"insert":"abcd","attributes":{"bold":true}},{"insert":"ef\n"}])";
        // A document without a closing newline gets one added with no attributes.
        QTest::newRow("missing final line added")
            << R"([{"insert":"a","attributes":{"bold":true}}])" << R"([{"insert":"a","attributes":{"bold":true}},{"insert":"\n"}])";
        // Line attributes on a text run and inline ones on a newline are kept where they were
        // written.
        QTest::newRow("line attributes on text and inline ones on a line end")
            << R"([{"insert":"h","attributes":{"header":1}},{"insert":"\n","attributes":{"bold":true}}])" << "";
        // Two embeds with the same value stay two separate embeds.
        QTest::newRow("same embed twice") << R"([{"insert":{"image":"x"}},{"insert":{"image":"x"}},{"insert":"\n"}])" << "";
    }

    void roundTrip()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // An empty expected value means the input itself must come back.
        const QString want = expectedJson(expected.isEmpty() ? input : expected);
        QuillEdit edit(input);
        QCOMPARE(json(edit.getContents()), want);
        // The viewer must give exactly the same JSON as the editor for the same input.
        QuillView view(input);
        QCOMPARE(json(view.quillDocument()->contents()), want);
    }

    void imagesRoundTrip()
    {
        // Three pictures in document order: a JSON-escaped cache path, a web URL served by the
        // fake loader, and raw base64 PNG data; the picture ids read below follow that order, 1 to
        // 3.
        const QString input = QStringLiteral(R"([{"insert":{"image":%1}},{"insert":{"image":"https://img.example/a.png"}},)"
                                             R"({"insert":{"image":"%2"}},{"insert":"\n"}])")
                                  .arg(QString::fromUtf8(QJsonDocument(QJsonArray{m_cachedPicture}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                                       m_base64);
        QuillView view(input);
        // Picture 2 comes from the fake loader on a later event-loop turn, so the check retries
        // until it is shown.
        QTRY_COMPARE(view.quillDocument()->picture(2).state, QuillDocument::PictureState::Shown);
        // Contents keep the original embed values, not the decoded pictures.
        QCOMPARE(json(view.quillDocument()->contents()), expectedJson(input));
        const auto local = view.quillDocument()->picture(1);
        QCOMPARE(local.state, QuillDocument::PictureState::Shown);
        QCOMPARE(local.image.size(), QSize(120, 60));
        const auto base64 = view.quillDocument()->picture(3);
        // The base64 flag marks the picture as read from inline data; its 80 x 40 size shows it
        // was decoded from m_base64.
        QVERIFY(base64.base64);
        QCOMPARE(base64.image.size(), QSize(80, 40));
    }

    void displayFollowsTheDocument()
    {
        // Ordered a and b, plain, ordered c, a checked line, a level-2 heading, a quote and a
        // centred line.
        QuillView view(QStringLiteral(
            R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}},)"
            R"({"insert":"plain\nc"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"t"},{"insert":"\n","attributes":{"list":"checked"}},)"
            R"({"insert":"H"},{"insert":"\n","attributes":{"header":2}},{"insert":"q"},{"insert":"\n","attributes":{"blockquote":true}},)"
            R"({"insert":"m"},{"insert":"\n","attributes":{"align":"center"}}])"));
        QTextDocument* doc = view.document();
        // Eight blocks: a, b, plain, c, t, H, q and m; the delta's closing newline ends m and adds
        // no empty block.
        QCOMPARE(doc->blockCount(), 8);
        const QTextBlock a = doc->findBlockByNumber(0);
        QVERIFY(a.textList());
        QCOMPARE(a.textList(), doc->findBlockByNumber(1).textList());
        QCOMPARE(doc->findBlockByNumber(2).textList(), nullptr);
        // Numbering starts again after the normal line.
        QVERIFY(doc->findBlockByNumber(3).textList() != a.textList());
        // Item number 0 means c starts a fresh list at its first item rather than continuing as
        // the third.
        QCOMPARE(doc->findBlockByNumber(3).textList()->itemNumber(doc->findBlockByNumber(3)), 0);
        QCOMPARE(doc->findBlockByNumber(4).blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
        QCOMPARE(doc->findBlockByNumber(5).blockFormat().headingLevel(), 2);
        QCOMPARE(doc->findBlockByNumber(6).blockFormat().intProperty(QTextFormat::BlockQuoteLevel), 1);
        // Only horizontal bits are compared, since the alignment value may also carry vertical
        // flags.
        QCOMPARE(doc->findBlockByNumber(7).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // Headings show at their size over the document's own formats.
        const QTextBlock heading = doc->findBlockByNumber(5);
        QVERIFY(!heading.layout()->formats().isEmpty());
        // The 28 px size sits in the layout's extra formats of the level-2 heading, not in the
        // block's own character formats.
        QCOMPARE(heading.layout()->formats().first().format.intProperty(QTextFormat::FontPixelSize), 28);
    }

    // Inputs that are not a usable document: not an array, an empty array, non-object elements, a
    // retain operation, or an insert that is neither text nor an embed.
    void rejections_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("empty text") << "";
        QTest::newRow("object") << "{}";
        QTest::newRow("null") << "null";
        QTest::newRow("empty list") << "[]";
        QTest::newRow("number element") << "[1]";
        QTest::newRow("retain") << R"([{"retain":2}])";
        QTest::newRow("insert of a number") << R"([{"insert":3}])";
    }

    // Both widgets fall back to a document holding just a newline; the editor stays quiet and
    // shows its placeholder, while the viewer writes exactly one log entry and neither pops a
    // notice.
    void rejections()
    {
        QFETCH(QString, input);
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QSignalSpy successes(&successAlert(), &Notice::notified);
        // The empty document written in deltaToJson's own form, for comparison with both widgets.
        const QString empty = expectedJson(QStringLiteral(R"([{"insert":"\n"}])"));

        qint64 before = logSize();
        QuillEdit edit(input);
        QCOMPARE(json(edit.getContents()), empty);
        QVERIFY(edit.textArea()->document()->isEmpty());
        QVERIFY(!edit.textArea()->placeholderText().isEmpty());
        // The editor writes no log entry for a rejected input.
        QCOMPARE(logEntriesSince(before), 0);

        before = logSize();
        QuillView view(input);
        QCOMPARE(json(view.quillDocument()->contents()), empty);
        // The viewer writes exactly one log entry for the same input.
        QCOMPARE(logEntriesSince(before), 1);

        // Queued notice signals get a turn to arrive before the spies are counted, so a late
        // notice would still be caught.
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 0);
        QCOMPARE(successes.count(), 0);
    }

    void toolbarWritesAttributes()
    {
        // A line edit next to the editor takes focus first, so the bold click can be shown to hand
        // the keyboard back to the text.
        QWidget window;
        auto* other = new QLineEdit(&window);
        auto* editor = new QuillEdit(QStringLiteral(R"([{"insert":"one two\nline\n"}])"), {}, &window);
        QuillEdit& edit = *editor;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(other);
        column->addWidget(editor);
        window.resize(800, 600);
        window.show();
        other->setFocus();
        QCOMPARE(window.focusWidget(), other);
        QTextCursor cursor = edit.textArea()->textCursor();
        cursor.setPosition(0);
        // Selects positions 0 to 3, the word one.
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        edit.textArea()->setTextCursor(cursor);
        edit.toolButton(QStringLiteral("bold"))->click();
        // The text has the keyboard again after a button.
        QCOMPARE(window.focusWidget(), edit.textArea());

        // one two plus its newline is 8 characters, so position 9 falls just after the l of line.
        cursor.setPosition(9);   // inside "line"
        edit.textArea()->setTextCursor(cursor);
        edit.toolButton(QStringLiteral("paragraph"))->click();
        QTRY_VERIFY(edit.paragraphMenu()->isVisible());
        // The third paragraph menu entry, which the comparison below shows to be heading level 2.
        edit.paragraphMenu()->activate(edit.paragraphMenu()->items().at(2));
        QCOMPARE(json(edit.getContents()),
                 expectedJson(QStringLiteral(R"([{"insert":"one","attributes":{"bold":true}},{"insert":" two\nline"},)"
                                             R"({"insert":"\n","attributes":{"header":2}}])")));
        // The paragraph button's label follows the style of the line holding the cursor.
        QCOMPARE(edit.toolButton(QStringLiteral("paragraph"))->text(), QStringLiteral("标题 2"));

        // Undo takes the heading back, redo brings it again.
        edit.toolButton(QStringLiteral("undo"))->click();
        QVERIFY(!json(edit.getContents()).contains(QStringLiteral("header")));
        edit.toolButton(QStringLiteral("redo"))->click();
        QVERIFY(json(edit.getContents()).contains(QStringLiteral("\"header\":2")));

        // Enter at the end of the heading starts a normal line.
        edit.textArea()->moveCursor(QTextCursor::End);
        // Return at the end of the heading opens a line without the header attribute, so next is
        // written as plain text.
        QTest::keyClick(edit.textArea(), Qt::Key_Return);
        QTest::keyClicks(edit.textArea(), QStringLiteral("next"));
        QCOMPARE(json(edit.getContents()),
                 expectedJson(QStringLiteral(R"([{"insert":"one","attributes":{"bold":true}},{"insert":" two\nline"},)"
                                             R"({"insert":"\n","attributes":{"header":2}},{"insert":"next\n"}])")));
    }

    void checkListTicksOnClick()
    {
        QuillEdit edit(QStringLiteral(R"([{"insert":"task\n"}])"));
        edit.resize(800, 600);
        edit.show();
        // Layout and marker positions are only reliable once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // The check button turns the current line into an unchecked list item.
        edit.toolButton(QStringLiteral("check"))->click();
        QCOMPARE(json(edit.getContents()),
                 expectedJson(QStringLiteral(R"([{"insert":"task"},{"insert":"\n","attributes":{"list":"unchecked"}}])")));

        // Find the box left of the text and click it.
        QTextEdit* text = edit.textArea();
        QAbstractTextDocumentLayout* layout = text->document()->documentLayout();
        const QRectF line = layout->blockBoundingRect(text->document()->firstBlock());
        QPointF box;
        // Walks right 1 px at a time along the line's vertical centre, up to 80 px, and keeps the
        // first point where the layout reports a list marker.
        for (qreal x = line.left(); x < line.left() + 80 && box.isNull(); x += 1) {
            const QPointF p(x, line.center().y());
            if (layout->blockWithMarkerAt(p).isValid())
                box = p;
        }
        QVERIFY(!box.isNull());
        // A click on the box turns unchecked into checked.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, box.toPoint());
        QCOMPARE(json(edit.getContents()),
                 expectedJson(QStringLiteral(R"([{"insert":"task"},{"insert":"\n","attributes":{"list":"checked"}}])")));

        // The button again ends the list.
        edit.toolButton(QStringLiteral("check"))->click();
        QCOMPARE(json(edit.getContents()), expectedJson(QStringLiteral(R"([{"insert":"task\n"}])")));
    }

    void linkButtonAndShiftEnter()
    {
        QuillEdit edit(QStringLiteral(R"([{"insert":"see here\n"}])"));
        QTextCursor cursor = edit.textArea()->textCursor();
        // Selects positions 4 to 8, the word here.
        cursor.setPosition(4);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        edit.textArea()->setTextCursor(cursor);
        // A bare host and path is stored exactly as typed; no scheme is added to the link
        // attribute.
        edit.applyLink(QStringLiteral("example.org/a"));
        QCOMPARE(json(edit.getContents()),
                 expectedJson(QStringLiteral(R"([{"insert":"see "},{"insert":"here","attributes":{"link":"example.org/a"}},{"insert":"\n"}])")));
        cursor.setPosition(1);
        edit.textArea()->setTextCursor(cursor);
        // Shift+Return must give a real second line, so the document has two blocks and the JSON
        // never carries a U+2028 soft break.
        QTest::keyClick(edit.textArea(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(edit.textArea()->document()->blockCount(), 2);
        QVERIFY(!json(edit.getContents()).contains(QChar(0x2028)));
    }

    void pastedScreenshotBecomesAJpegEmbed()
    {
        QuillEdit edit(QStringLiteral(R"([{"insert":"ab\n"}])"));
        QTextCursor cursor = edit.textArea()->textCursor();
        // The assertions below show the selected a is kept and the picture lands between a and b.
        cursor.setPosition(0);
        cursor.setPosition(1, QTextCursor::KeepAnchor);
        edit.textArea()->setTextCursor(cursor);
        auto* mime = new QMimeData;
        // 3000 x 2000 comes back as 1920 x 1280, both sides times 0.64, so the 3:2 shape holds.
        mime->setImageData(filled(3000, 2000, QColor(200, 120, 40)));
        paste(edit, mime);

        const Delta delta = edit.getContents();
        QCOMPARE(delta.size(), 3);
        QCOMPARE(delta.at(0).text(), QStringLiteral("a"));
        QCOMPARE(delta.at(1).embedKind(), QStringLiteral("image"));
        const QString path = delta.at(1).embedValue().toString();
        // Pasted pictures are written as JPEG files into the temp image folder and the embed
        // stores that file path.
        QCOMPARE(QFileInfo(path).dir().canonicalPath(), QDir(getTemImageDir()).canonicalPath());
        QVERIFY(path.endsWith(QLatin1String(".jpg")));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(1920, 1280));
        // The written file must not exceed the editor's limit on pasted picture size.
        QVERIFY(QFileInfo(path).size() <= QuillEdit::kPastedImageLimit);
        QCOMPARE(delta.at(2).text(), QStringLiteral("b\n"));
        // The pasted picture shows in the editor.
        QCOMPARE(pictureOf(edit.textArea()->quillDocument(), path).state, QuillDocument::PictureState::Shown);
    }

    void pasteTakesPlainTextFirst_data()
    {
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<bool>("withHtml");
        QTest::newRow("text and image") << true << false;
        QTest::newRow("html") << false << true;
    }

    // When plain text is on the clipboard, it is inserted literally, markup included, while image
    // data and HTML with its img source are ignored.
    void pasteTakesPlainTextFirst()
    {
        QFETCH(bool, withImage);
        QFETCH(bool, withHtml);
        // An empty array is a rejected input, so the editor starts with just a newline and the
        // pasted text becomes the whole document.
        QuillEdit edit(QStringLiteral("[]"));
        const QStringList before = QDir(getTemImageDir()).entryList(QDir::Files);
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("plain <b>text</b>"));
        if (withImage)
            mime->setImageData(filled(50, 50, Qt::red));
        if (withHtml)
            mime->setHtml(QStringLiteral("<b>bold</b><img src=\"file:///etc/hosts\">"));
        paste(edit, mime);
        QCOMPARE(json(edit.getContents()), expectedJson(QStringLiteral(R"([{"insert":"plain <b>text</b>\n"}])")));
        // Nothing is written to the temp image folder, since the image data was never used.
        QCOMPARE(QDir(getTemImageDir()).entryList(QDir::Files), before);
    }

    void undecodableImageInsertsNothing()
    {
        QuillEdit edit(QStringLiteral(R"([{"insert":"a\n"}])"));
        const qint64 before = logSize();
        auto* mime = new QMimeData;
        // Bytes labelled as PNG that do not decode as one.
        mime->setData(QStringLiteral("image/png"), QByteArray("not a picture"));
        paste(edit, mime);
        QCOMPARE(json(edit.getContents()), expectedJson(QStringLiteral(R"([{"insert":"a\n"}])")));
        // The failed decode leaves the document untouched and writes one log entry.
        QCOMPARE(logEntriesSince(before), 1);
        // The decoding helper reports bad bytes as no result rather than an empty picture.
        QCOMPARE(QuillEdit::_onImagePaste(QByteArray("nope")), std::nullopt);
    }

    void editorReloadsOnlyANewText()
    {
        const QString first = QStringLiteral(R"([{"insert":"first\n"}])");
        QList<double> heights;
        // The callback receives the content height; each call is recorded to count reloads.
        QuillEdit edit(first, [&heights](double h) { heights << h; });
        edit.resize(700, 500);
        edit.show();
        // The first height report arrives some time after show, so the count is retried until it
        // reaches one.
        QTRY_COMPARE(heights.size(), 1);
        QTest::keyClicks(edit.textArea(), QStringLiteral("typed "));
        // Handing back the JSON the editor was built from is ignored, so the typed text survives
        // and no height is reported.
        edit.setDeltaJson(first);
        QVERIFY(json(edit.getContents()).contains(QStringLiteral("typed")));
        QCOMPARE(heights.size(), 1);
        // A different text replaces the contents and reports a height at once.
        edit.setDeltaJson(QStringLiteral(R"([{"insert":"second\n"}])"));
        QCOMPARE(json(edit.getContents()), expectedJson(QStringLiteral(R"([{"insert":"second\n"}])")));
        QCOMPARE(heights.size(), 2);
        // Loading a new text clears the undo history.
        QVERIFY(!edit.textArea()->document()->isUndoAvailable());
    }

    // An edit dialog loads the editor once with pictures still on their way; each one that
    // arrives (or fails) is read again in place, and what the user typed meanwhile stays.
    void latePicturesSwapInPlace()
    {
        const QString late = getCacheImageDir() + QStringLiteral("/share/late.jpg");
        const QString failing = getCacheImageDir() + QStringLiteral("/share/never.jpg");
        // The late picture's file is removed so both of its embeds start out missing.
        QFile::remove(late);
        // Order: late picture, a and newline, failing picture, late again, the cached picture,
        // final newline.
        const QString document = QStringLiteral(R"([{"insert":{"image":%1}},{"insert":"a\n"},{"insert":{"image":%2}},)"
                                                R"({"insert":{"image":%1}},{"insert":{"image":%3}},{"insert":"\n"}])")
                                     .arg(QString::fromUtf8(QJsonDocument(QJsonArray{late}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                                          QString::fromUtf8(QJsonDocument(QJsonArray{failing}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                                          QString::fromUtf8(QJsonDocument(QJsonArray{m_cachedPicture}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
        QuillEdit edit(document);
        edit.resize(700, 500);
        edit.show();
        QuillDocument* doc = edit.textArea()->quillDocument();
        // Collects the states of all pictures with the given value, scanning ids 1 to 99.
        const auto statesOf = [doc](const QString& value) {
            QList<QuillDocument::PictureState> states;
            for (int id = 1; id < 100; ++id) {
                if (doc->picture(id).value == value)
                    states << doc->picture(id).state;
            }
            return states;
        };
        using S = QuillDocument::PictureState;
        // The late file is absent, so both of its embeds start as missing.
        QCOMPARE(statesOf(late), (QList<S>{S::Missing, S::Missing}));
        edit.setPicturesLoading(late);
        edit.setPicturesLoading(failing);
        edit.setPicturesLoading(m_cachedPicture);   // already shown: stays shown
        QCOMPARE(statesOf(late), (QList<S>{S::Loading, S::Loading}));
        QCOMPARE(statesOf(failing), QList<S>{S::Loading});
        QCOMPARE(statesOf(m_cachedPicture), QList<S>{S::Shown});

        // The user types while the pictures are on their way.
        QTextCursor cursor = edit.textArea()->textCursor();
        cursor.movePosition(QTextCursor::Start);
        // The first picture takes one position and a another, so position 2 is just after a and
        // typing there yields atyped.
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
        edit.textArea()->setTextCursor(cursor);
        QTest::keyClicks(edit.textArea(), QStringLiteral("typed"));
        const QString typed = json(edit.getContents());
        QVERIFY(typed.contains(QStringLiteral("atyped")));
        // Cursor, undo depth and modified flag are saved to prove the reload below leaves them
        // alone.
        const int position = edit.textArea()->textCursor().position();
        const int undoSteps = doc->availableUndoSteps();
        QVERIFY(undoSteps > 0);
        QVERIFY(doc->isModified());

        QDir().mkpath(QFileInfo(late).path());
        // The late file now exists at 64 x 32; the failing path is never written.
        QVERIFY(filled(64, 32, Qt::red).save(late, "JPG"));
        edit.reloadPictures(late);
        edit.reloadPictures(failing);
        QCOMPARE(statesOf(late), (QList<S>{S::Shown, S::Shown}));
        QCOMPARE(pictureOf(doc, late).image.size(), QSize(64, 32));
        // A reload of a file that still does not exist ends in missing rather than staying in
        // loading.
        QCOMPARE(statesOf(failing), QList<S>{S::Missing});
        QCOMPARE(statesOf(m_cachedPicture), QList<S>{S::Shown});
        // Nothing of the document, the cursor or the history moved.
        QCOMPARE(json(edit.getContents()), typed);
        QCOMPARE(edit.textArea()->textCursor().position(), position);
        QCOMPARE(doc->availableUndoSteps(), undoSteps);
        QVERIFY(doc->isModified());
        // The laid-out picture takes its real size.
        QTRY_VERIFY(doc->documentLayout()->documentSize().height() >= 32);
        // Undo removes the typing, while both late pictures stay shown: the reload never entered
        // the undo history.
        edit.textArea()->undo();
        QVERIFY(!json(edit.getContents()).contains(QStringLiteral("typed")));
        QCOMPARE(statesOf(late), (QList<S>{S::Shown, S::Shown}));

        QFile::remove(late);
    }

    void viewerHeightCallback()
    {
        QList<double> heights;
        const QString one = QStringLiteral(R"([{"insert":"one\n"}])");
        QuillView view(one, [&heights](double h) { heights << h; });
        view.resize(600, 300);
        // No height is reported before the widget is shown.
        QCOMPARE(heights.size(), 0);
        view.show();
        QTRY_COMPARE(heights.size(), 1);
        // One line of text reports more than 18 px.
        QVERIFY(heights.first() > 18);
        // The same JSON again causes no new report, even after pending events run.
        view.setDeltaJson(one);
        QCoreApplication::processEvents();
        QCOMPARE(heights.size(), 1);
        view.setDeltaJson(QStringLiteral(R"([{"insert":"one\ntwo\nthree\nfour\n"}])"));
        // A different text reports its height at once, before any event processing.
        QCOMPARE(heights.size(), 2);
        // Four lines report more than twice the height of one.
        QVERIFY(heights.at(1) > heights.at(0) * 2);
        QCoreApplication::processEvents();
        QCOMPARE(heights.size(), 2);
    }

    // Rows of link value and the URL expected to reach the opener; refused links open nothing.
    void viewerOpensLinks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("opened");   // "" when refused
        // A bare host and path is opened with https added, keeping the query as given.
        QTest::newRow("bare host and path") << "example.org/page?a=1" << "https://example.org/page?a=1";
        QTest::newRow("host with port") << "example.org:8080/x" << "https://example.org:8080/x";
        QTest::newRow("http unchanged") << "http://example.org/x" << "http://example.org/x";
        QTest::newRow("https unchanged") << "https://example.org/" << "https://example.org/";
        // Schemes other than http and https are refused.
        QTest::newRow("javascript refused") << "javascript:alert(1)" << "";
        QTest::newRow("file refused") << "file:///etc/hosts" << "";
    }

    void viewerOpensLinks()
    {
        QFETCH(QString, href);
        QFETCH(QString, opened);
        QuillView view(QStringLiteral(R"([{"insert":"go","attributes":{"link":%1}},{"insert":"\n"}])")
                           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{href}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        m_opened.clear();
        const qint64 before = logSize();
        const QRectF line = view.document()->documentLayout()->blockBoundingRect(view.document()->firstBlock());
        // 8 px into the first line lands on the linked word go.
        const QPoint onLink = QPointF(line.left() + 8, line.center().y()).toPoint();
        // Confirms the point really is on the anchor before clicking.
        QVERIFY(!view.anchorAt(onLink).isEmpty());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
        if (opened.isEmpty()) {
            QVERIFY(m_opened.isEmpty());
            // A refused link opens nothing and writes one log entry.
            QCOMPARE(logEntriesSince(before), 1);
        } else {
            QCOMPARE(m_opened, QList<QUrl>{QUrl(opened)});
        }
    }

    // Plain clicks in the editor only place the cursor; with Control held the link opens, a bare
    // host gaining https.
    void editorOpensLinksOnlyWithControl()
    {
        QuillEdit edit(QStringLiteral(R"([{"insert":"go","attributes":{"link":"example.org"}},{"insert":"\n"}])"));
        edit.resize(400, 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        m_opened.clear();
        QTextEdit* text = edit.textArea();
        const QRectF line = text->document()->documentLayout()->blockBoundingRect(text->document()->firstBlock());
        const QPoint onLink = QPointF(line.left() + 8, line.center().y()).toPoint();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, onLink);
        QVERIFY(m_opened.isEmpty());
        QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org"))});
    }

    // Rows of picture value and whether it may be shown; only the cache folder's own files are
    // allowed.
    void localImagesOnlyFromOurFolders_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shown");
        QTest::newRow("system file") << "/etc/hosts" << false;
        QTest::newRow("relative climb") << "../x.jpg" << false;
        QTest::newRow("network share") << "\\\\host\\x.png" << false;
        QTest::newRow("slashed network share") << "//host/x.png" << false;
        // Starts inside the cache folder but climbs out through parent steps, so it must be
        // refused too.
        QTest::newRow("climb out of the cache") << (getCacheImageDir() + QStringLiteral("/../../../etc/hosts")) << false;
        QTest::newRow("cache folder") << m_cachedPicture << true;
    }

    void localImagesOnlyFromOurFolders()
    {
        QFETCH(QString, value);
        QFETCH(bool, shown);
        QuillView view(imageDoc(value));
        const auto picture = view.quillDocument()->picture(1);
        QCOMPARE(picture.state, shown ? QuillDocument::PictureState::Shown : QuillDocument::PictureState::Missing);
        // The path check and the viewer agree: an allowed path is returned non-empty, a refused
        // one empty.
        QCOMPARE(quill::allowedLocalImagePath(value).isEmpty(), !shown);
    }

    void linkInsideTheCacheLeadingOutIsRefused()
    {
        const QString link = getCacheImageDir() + QStringLiteral("/out.jpg");
        QFile::remove(link);
        // A symbolic link inside the cache folder pointing outside it must be refused even though
        // its own path lies in the folder.
        QVERIFY(QFile::link(QStringLiteral("/etc/hosts"), link));
        QCOMPARE(quill::allowedLocalImagePath(link), QString());
        QFile::remove(link);
    }

    void webImagesThroughTheLoader()
    {
        m_webRequests.clear();
        QuillView view(imageDoc(QStringLiteral("https://img.example/a.png")));
        // The fake loader answers on a later event-loop turn, so right after construction the
        // picture is still loading.
        QCOMPARE(view.quillDocument()->picture(1).state, QuillDocument::PictureState::Loading);
        QTRY_COMPARE(view.quillDocument()->picture(1).state, QuillDocument::PictureState::Shown);
        // Exactly one request is made, with the URL as written.
        QCOMPARE(m_webRequests, QStringList{QStringLiteral("https://img.example/a.png")});
        // The fake loader returns a null image for the gif, so the picture ends missing.
        QuillView failed(imageDoc(QStringLiteral("http://img.example/broken.gif")));
        QTRY_COMPARE(failed.quillDocument()->picture(1).state, QuillDocument::PictureState::Missing);
    }

    void imagesScaleToTheWidth()
    {
        // 300 x 200 in a line 168 wide.
        QuillView view(QStringLiteral("[{\"insert\":{\"image\":\"https:/" "/img.example/a.png\"}},{\"insert\":\"\\n\"}]"));
        view.resize(200, 400);
        view.show();
        QTRY_COMPARE(view.quillDocument()->picture(1).state, QuillDocument::PictureState::Shown);
        const QTextBlock block = view.document()->firstBlock();
        QTRY_COMPARE(block.layout()->lineCount(), 1);
        // The picture must fit in one line no wider than the text width.
        QVERIFY(block.layout()->lineAt(0).naturalTextWidth() <= view.document()->textWidth());
        // The block ends up less tall than the picture's 200 px.
        QTRY_VERIFY(view.document()->documentLayout()->blockBoundingRect(block).height() < 200);
    }

    void clickOnAPictureOffersSaveAndZoom()
    {
        SavePicker picker;
        // Installs the stub globally; it is cleared at the end so later tests see no stub.
        setFilePickers(&picker);
        QTemporaryDir out;
        picker.answer = out.filePath(QStringLiteral("saved.jpg"));
        // A cached file picture on the first line and a base64 picture on the second.
        const QString doc = QStringLiteral(R"([{"insert":{"image":%1}},{"insert":"\n"},{"insert":{"image":"%2"}},{"insert":"\n"}])")
                                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{m_cachedPicture}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                                     m_base64);
        QuillView view(doc);
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QAbstractTextDocumentLayout* layout = view.document()->documentLayout();
        const QRectF second = layout->blockBoundingRect(view.document()->findBlockByNumber(1));
        const QPoint onBase64 = QPointF(second.left() + 30, second.center().y()).toPoint();
        // 30 px into the second line is on the base64 picture.
        QCOMPARE(view.embedAt(onBase64).stringProperty(quill::EmbedKind), QStringLiteral("image"));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onBase64);
        // A base64 picture opens no menu.
        QVERIFY(!view.imageMenu());

        const QRectF first = layout->blockBoundingRect(view.document()->firstBlock());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPointF(first.left() + 30, first.center().y()).toPoint());
        // A picture backed by an allowed file opens a menu.
        QVERIFY(view.imageMenu());
        QStringList entries;
        for (QAction* item : view.imageMenu()->items())
            entries << item->text();
        // Exactly two entries, in this order.
        QCOMPARE(entries, (QStringList{QStringLiteral("Save"), QStringLiteral("Zoom")}));
        view.imageMenu()->activate(view.imageMenu()->items().first());
        // Save suggests the file's own name.
        QCOMPARE(picker.suggested, QStringLiteral("pic.jpg"));
        QFile saved(picker.answer);
        QFile source(m_cachedPicture);
        QVERIFY(saved.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        // The saved file is a byte-for-byte copy of the source.
        QCOMPARE(saved.readAll(), source.readAll());
        setFilePickers(nullptr);
    }

    // The editor and the viewer side by side with a rich document, at the two window sizes
    // the program runs at; the pictures stay in the build folder for a look.
    void screenshots()
    {
        // Applies the system accent and a zh-language theme so the shots match the program's look.
        AppTheme::captureSystemAccent();
        AppTheme theme(QString(), QStringLiteral("zh"));
        theme.apply(*qApp);
        QImage photo(640, 360, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, 360);
        sky.setColorAt(0, QColor(40, 90, 160));
        sky.setColorAt(1, QColor(230, 160, 90));
        // A vertical gradient with a dark polygon over it, so the saved JPEG shows a recognisable
        // picture.
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor(30, 40, 30));
        painter.drawPolygon(QPolygon({QPoint(0, 360), QPoint(200, 180), QPoint(360, 300), QPoint(480, 150), QPoint(640, 360)}));
        painter.end();
        const QString photoPath = getCacheImageDir() + QStringLiteral("/share/landscape.jpg");
        QVERIFY(photo.save(photoPath, "JPG"));
        // A document using every block style, each inline style, a link, the landscape picture
        // centred, and several non-image embeds.
        const QString doc = QStringLiteral(
            R"([{"insert":"插件配置说明"},{"insert":"\n","attributes":{"header":1}},)"
            R"({"insert":"这是一份"},{"insert":"完整的","attributes":{"bold":true}},{"insert":"界面配置，包含"},{"insert":"动作条","attributes":{"underline":true}},)"
            R"({"insert":"和"},{"insert":"旧版框架","attributes":{"strike":true}},{"insert":"。详见 "},{"insert":"example.org/doc","attributes":{"link":"example.org/doc"}},{"insert":"\n"},)"
            R"({"insert":"安装步骤"},{"insert":"\n","attributes":{"header":2}},)"
            R"({"insert":"关闭游戏"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"点击安装"},{"insert":"\n","attributes":{"list":"ordered"}},)"
            R"({"insert":"重新进入游戏"},{"insert":"\n","attributes":{"list":"ordered"}},)"
            R"({"insert":"备份旧的 WTF 文件夹"},{"insert":"\n","attributes":{"list":"checked"}},{"insert":"检查插件版本"},{"insert":"\n","attributes":{"list":"unchecked"}},)"
            R"({"insert":"/reload"},{"insert":"\n","attributes":{"code-block":true}},{"insert":"/console scriptErrors 1"},{"insert":"\n","attributes":{"code-block":true}},)"
            R"({"insert":"不要在战斗中修改设置。"},{"insert":"\n","attributes":{"blockquote":true}},)"
            R"({"insert":"截图"},{"insert":"\n","attributes":{"header":3}},{"insert":{"image":%1}},{"insert":"\n","attributes":{"align":"center"}},)"
            R"({"insert":"视频："},{"insert":{"video":"https://video.example.org/v/123"}},{"insert":"  公式："},{"insert":{"formula":"dps = dmg / t"}},{"insert":"  其他："},{"insert":{"poll":1}},{"insert":"\n"},)"
            R"({"insert":"列表"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"结束\n"}])")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{photoPath}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
        // Each size gets a fresh window with the editor and viewer sharing the width equally.
        for (const QSize size : {QSize(1920, 1080), QSize(1200, 800)}) {
            QWidget window;
            window.setAutoFillBackground(true);
            auto* row = new QHBoxLayout(&window);
            row->setContentsMargins(24, 24, 24, 24);
            row->setSpacing(24);
            auto* edit = new QuillEdit(doc, {}, &window);
            auto* view = new QuillView(doc, {}, &window);
            row->addWidget(edit, 1);
            row->addWidget(view, 1);
            window.resize(size);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The viewer gets its real width only after layout, so the grab waits for it.
            QTRY_VERIFY(view->viewport()->width() > 100);
            // Every toolbar button stays inside the editor: the row wraps when it runs out.
            for (QToolButton* button : edit->toolbar()->findChildren<QToolButton*>())
                QVERIFY(edit->toolbar()->rect().contains(button->geometry()));
            // The whole window is grabbed and saved under the build folder, one file per size.
            const QImage shot = window.grab().toImage();
            const QString path = QStringLiteral(ZORVU_BUILD_DIR "/quill_%1x%2.png").arg(size.width()).arg(size.height());
            QVERIFY(shot.save(path));
        }
    }
};

// QTEST_MAIN sets up the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestQuill)
#include "tst_quill.moc"
