/*
 * Tests the page-building widgets with QtTest: the code card with its copy button and console text
 * area, the Expander, the subtitle and description helpers, the page counter and build/rebuild
 * cycle of scrollable pages, the 404 page, and the member-name label with its guarded web opener.
 * Where a test must step time exactly, a ManualTimerSource is installed through ScopedTimerSource
 * for that test's scope. setWebOpener swaps the browser for a lambda that records addresses, and
 * the tests that install one reset it to nullptr before they end. init runs before every test, so
 * clipboard contents and animation timing never carry over from one case to the next.
 */
#include "core/log/log.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/card_highlight.h"
#include "ui/expander.h"
#include "ui/manual_timer_source.h"
#include "ui/member_name.h"
#include "ui/page.h"
#include "ui/web_link.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextBlock>

using namespace zorvu;
using namespace std::chrono_literals;

namespace {

// A gallery-style page whose parts the tests can see.
class SamplePage : public ScrollablePage {
public:
    // Read only by buildBottomBar. The tests set it before show(), so the first build already sees
    // the chosen value.
    bool withBottomBar = false;
    // Counts calls to buildScrollable, so a test can tell whether show() or rebuild() ran the
    // build again.
    int builds = 0;

protected:
    QWidget* buildHeader() override { return new PageHeader(QStringLiteral("Colors Showcase")); }
    QList<QWidget*> buildScrollable() override
    {
        ++builds;
        // Uses the inherited subtitle and description helpers, so the column holds the same styled
        // widgets a real page would.
        QList<QWidget*> children{subtitle(QStringLiteral("Primary Colors")), description(QStringLiteral("说明"))};
        auto* tall = new QWidget;
        tall->setObjectName(QStringLiteral("tall"));
        // At a fixed 2000 px, the column is much taller than the 600 px test window, so the scroll
        // area gets a range. rebuildKeepsScrollPosition needs a maximum above 500.
        tall->setFixedHeight(2000);
        children << tall;
        return children;
    }
    QWidget* buildBottomBar() override
    {
        // Returning nullptr leaves the page without a bottom bar. scrollablePageParts then checks
        // that no "bottomBar" child exists.
        if (!withBottomBar)
            return nullptr;
        auto* bar = new QLabel(QStringLiteral("Tip:"));
        bar->setObjectName(QStringLiteral("bottomBar"));
        return bar;
    }
};

QString consoleLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// True when the centre of the cursor rectangle at the start of the last text line falls inside the
// viewport. cursorRect is given in viewport coordinates, so a line scrolled out of view lands
// outside viewport()->rect().
bool lastLineVisible(QPlainTextEdit* area)
{
    const QTextBlock last = area->document()->lastBlock().previous();   // the text ends in "\n"
    const QRectF shown = area->viewport()->rect();
    QTextCursor c(last);
    const QRect r = area->cursorRect(c);
    return shown.contains(r.center());
}

} // namespace

class TestPages : public QObject {
    Q_OBJECT
private slots:
    void init();

    void copyButtonShowsOnlyWhileOpen();
    void copyPutsTextOnClipboardAndShowsCheckMark();
    void eachPressSchedulesItsOwnReset();
    void scrollContentToDownShowsTheLastLine();
    void consoleTextStaysFastUpToTheBufferLimit();
    void cardHighlightLayoutAndDefaults();

    void expanderTogglesByHeaderButNotByTrailingControls();
    void expanderOpensUpward();

    void subtitleAndDescriptionSpacing();
    void pageCounterAndStorageKey();
    void scrollablePageParts();
    void rebuildKeepsScrollPosition();
    void page404();

    void memberName_data();
    void memberName();
    void memberNameOpensOnlyWebAddresses();
    void unopenedAddressLogsNoQuery_data();
    void unopenedAddressLogsNoQuery();
};

void TestPages::init()
{
    // With a zero duration, expand and collapse take effect at once, so checks made right after a
    // click see the final widget state.
    Expander::setAnimationDuration(0ms);
    // Clearing here stops a copy made by an earlier test from satisfying a later clipboard
    // comparison.
    QGuiApplication::clipboard()->clear();
}

void TestPages::copyButtonShowsOnlyWhileOpen()
{
    // The fourth argument starts the card collapsed, and 300 is the text area height;
    // cardHighlightLayoutAndDefaults checks that the area gets exactly this height.
    CardHighlight card(new QLabel(QStringLiteral("child")), QStringLiteral("code"), QStringLiteral("Source code"), false, 300);
    card.resize(600, 500);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QVERIFY(!card.isOpen());
    QVERIFY(!card.copyButton()->isVisible());

    // The click lands at (20, 10) inside the header. The expander flag is checked at once, but the
    // card's own isOpen is polled with QTRY_VERIFY.
    QTest::mouseClick(card.expander()->header(), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(card.expander()->isExpanded());
    QTRY_VERIFY(card.isOpen());
    QVERIFY(card.copyButton()->isVisible());
    QVERIFY(card.textArea()->isVisible());

    // A second header click collapses the card again, and the copy button and text area hide with
    // it.
    QTest::mouseClick(card.expander()->header(), Qt::LeftButton, {}, QPoint(20, 10));
    QTRY_VERIFY(!card.isOpen());
    QVERIFY(!card.copyButton()->isVisible());
    QVERIFY(!card.textArea()->isVisible());
}

void TestPages::copyPutsTextOnClipboardAndShowsCheckMark()
{
    // While scoped is alive, timers scheduled by the card go to this manual source, so the check
    // mark is reset only when the test calls advance.
    test::ManualTimerSource timers;
    ScopedTimerSource scoped(timers);
    // Mixes ASCII, CJK and a Windows path, so the clipboard comparison also covers non-ASCII
    // content.
    const QString text = QStringLiteral("Zorvu v1.0.0\nClientPath=D:/游戏/WoW.exe\n");
    CardHighlight card(new QLabel(QStringLiteral("控制台")), text, QStringLiteral("控制台"), true, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QPushButton* copy = card.copyButton();
    QVERIFY(copy->isVisible());
    QVERIFY(!copy->text().isEmpty());   // "复制" or "Copy" by the current language
    // Pins the button's metrics: at least 75 px wide and exactly 31 px tall.
    QVERIFY(copy->minimumWidth() >= 75);
    QCOMPARE(copy->height(), 31);

    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QVERIFY(card.isCopied());
    QVERIFY2(copy->text().isEmpty(), "the check mark replaces the text");
    QCOMPARE(copy->iconSize(), QSize(18, 18));

    // Advancing by exactly kCopiedDuration is enough for the reset to fire and bring back the
    // label text.
    timers.advance(CardHighlight::kCopiedDuration);
    QVERIFY(!card.isCopied());
    QVERIFY(!copy->text().isEmpty());
}

void TestPages::eachPressSchedulesItsOwnReset()
{
    test::ManualTimerSource timers;
    ScopedTimerSource scoped(timers);
    CardHighlight card(nullptr, QStringLiteral("abc"), QStringLiteral("Source code"), true, 100);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // Worked timeline: the first press at t=0 schedules a reset at t=1500 ms. The second press at
    // t=1000 adds its own reset at t=2500 and does not move the first one. The mark therefore
    // clears at 1500, only 500 ms after the second press.
    QTest::mouseClick(card.copyButton(), Qt::LeftButton);
    timers.advance(1000ms);
    QTest::mouseClick(card.copyButton(), Qt::LeftButton);
    QVERIFY(card.isCopied());
    timers.advance(499ms);
    QVERIFY(card.isCopied());
    timers.advance(1ms);   // 1500 ms after the first press
    QVERIFY2(!card.isCopied(), "the first pending reset clears the check mark");
    timers.advance(1000ms);   // the second reset finds it cleared already
    QVERIFY(!card.isCopied());
}

void TestPages::scrollContentToDownShowsTheLastLine()
{
    // 200 lines in a 150 px high area guarantee a vertical scroll range once the card is open.
    CardHighlight card(nullptr, consoleLines(200), QStringLiteral("控制台"), false, 150);
    card.resize(500, 400);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Closed: nothing to scroll.
    card.scrollContentToDown();
    QCOMPARE(card.textArea()->verticalScrollBar()->value(), 0);

    card.expander()->setExpanded(true);
    QTRY_VERIFY(card.isOpen());
    QVERIFY(card.textArea()->verticalScrollBar()->maximum() > 0);
    // Before scrolling, the last line lies below the viewport, so the later check shows that
    // scrollContentToDown did the work.
    QVERIFY(!lastLineVisible(card.textArea()));
    card.scrollContentToDown();
    QCOMPARE(card.textArea()->verticalScrollBar()->value(), card.textArea()->verticalScrollBar()->maximum());
    QVERIFY(lastLineVisible(card.textArea()));

    // New console output, then the page asks again.
    card.setText(card.text() + consoleLines(300));
    // After 300 more lines are appended the maximum grows, and a second call must reach the new
    // end.
    card.scrollContentToDown();
    QVERIFY(lastLineVisible(card.textArea()));
}

void TestPages::consoleTextStaysFastUpToTheBufferLimit()
{
    CardHighlight card(nullptr, QString(), QStringLiteral("控制台"), true, 300);
    card.resize(700, 500);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // The console grows in chunks up to its limit of 262144 characters; the card gets the
    // whole buffer every time and scrolls to its end, as the launch page does. Each update
    // must touch only the appended part of the document, or the cost grows with the buffer.
    const QString chunk = QStringLiteral("[velmo] 连接 realm 127.0.0.1:3724 成功 ...........\n");
    QString buffer;
    int updates = 0;
    qint64 touched = 0;
    qint64 removed = 0;
    // contentsChange reports (position, removed, added) for each edit. Summing the added and
    // removed counts measures how much of the document each setText rewrote.
    connect(card.textArea()->document(), &QTextDocument::contentsChange, this,
            [&](int, int charsRemoved, int charsAdded) {
                touched += charsAdded;
                removed += charsRemoved;
            });
    // Each iteration passes the full buffer, never just the chunk, and stops before the total
    // would exceed 262144 characters.
    while (buffer.size() + chunk.size() <= 262144) {
        buffer += chunk;
        card.setText(buffer);
        card.scrollContentToDown();
        ++updates;
    }
    QCOMPARE(card.textArea()->toPlainText(), buffer);
    // If every update appends only the new chunk, the added count sums to buffer.size(). The extra
    // one per update and the single removal allow a boundary character per edit. With, say, 100
    // chunks of 50 characters the bound is 5100, while rewriting the whole buffer each time would
    // add about 50·100·101/2 = 252500.
    QVERIFY2(removed <= 1 && touched <= buffer.size() + updates,
             qPrintable(QStringLiteral("%1 characters rewritten, %2 removed, for %3 characters in %4 updates")
                            .arg(touched).arg(removed).arg(buffer.size()).arg(updates)));

    // The buffer overflows and restarts: the area shows the new text only.
    card.setText(QStringLiteral("Zorvu v1.0.0\n"));
    // When the new text does not extend the shown text, the area replaces its content instead of
    // appending to it.
    QCOMPARE(card.textArea()->toPlainText(), QStringLiteral("Zorvu v1.0.0\n"));
}

void TestPages::cardHighlightLayoutAndDefaults()
{
    auto* child = new QLabel(QStringLiteral("sample"));
    // The last argument gives an explicit card background. The text is markup, so the test can
    // check that it is shown literally.
    CardHighlight card(child, QStringLiteral("<b>x</b>"), QStringLiteral("Source code"), false, 300, QColor(0x20, 0x20, 0x20));
    card.resize(600, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(card.card()->backgroundColor(), QColor(0x20, 0x20, 0x20));
    QVERIFY(card.card()->isAncestorOf(child));
    QCOMPARE(card.expander()->headerText(), QStringLiteral("Source code"));
    // The expander sits directly under the card. QRect::bottom() is top + height − 1, so "directly
    // under" means one past it.
    QCOMPARE(card.expander()->y(), card.card()->geometry().bottom() + 1);
    QCOMPARE(card.textArea()->height(), 300);
    QCOMPARE(card.textArea()->toPlainText(), QStringLiteral("<b>x</b>"));

    // With no colour argument, the card falls back to AppTheme::cardColor(). The widget need not
    // be shown to check this.
    CardHighlight plain(nullptr, QString(), QString(), false, 10);
    QCOMPARE(plain.card()->backgroundColor(), AppTheme::cardColor());
}

void TestPages::expanderTogglesByHeaderButNotByTrailingControls()
{
    auto* content = new QLabel(QStringLiteral("This text is in content"));
    Expander expander(QStringLiteral("This text is in header"), content);
    auto* trailing = new QPushButton(QStringLiteral("x"));
    // The trailing control sits in the header row. Clicks on it must neither toggle the expander
    // nor emit a signal.
    expander.setTrailing(trailing);
    expander.resize(400, 200);
    expander.show();
    QVERIFY(QTest::qWaitForWindowExposed(&expander));
    QSignalSpy spy(&expander, &Expander::expandedChanged);

    QTest::mouseClick(trailing, Qt::LeftButton);
    QVERIFY(!expander.isExpanded());
    QVERIFY(spy.isEmpty());

    // A header click at (10, 10) expands the expander, and the content is placed below the header.
    QTest::mouseClick(expander.header(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(expander.isExpanded());
    QVERIFY(content->isVisible());
    QVERIFY(content->mapTo(&expander, QPoint()).y() > expander.header()->y());

    expander.setExpanded(false);   // by code, as a switch beside it would
    QVERIFY(!content->isVisible());
    // There are two emissions: the header click (true) and setExpanded(false). The repeated
    // setExpanded(false) below emits nothing, because the state does not change.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    expander.setExpanded(false);
    QCOMPARE(spy.count(), 2);
}

void TestPages::expanderOpensUpward()
{
    auto* content = new QLabel(QStringLiteral("above"));
    Expander expander(QStringLiteral("header"), content);
    // Direction::Up places the content above the header. The check compares the mapped y of the
    // content with the header's y.
    expander.setDirection(Expander::Direction::Up);
    expander.resize(300, 200);
    expander.show();
    expander.setExpanded(true);
    // Polled, because show and expand happen here without waiting for the window to be exposed.
    QTRY_VERIFY(content->isVisible());
    QTRY_VERIFY(content->mapTo(&expander, QPoint()).y() < expander.header()->y());
}

void TestPages::subtitleAndDescriptionSpacing()
{
    // The helpers return unparented widgets, so unique_ptr owns them for the test.
    std::unique_ptr<QWidget> sub(PageMixin::subtitle(QStringLiteral("Primary Colors")));
    std::unique_ptr<QWidget> desc(PageMixin::description(QStringLiteral("The indeterminate state shows...")));
    // A subtitle has 14 px above and 2 px below it; a description has 4 px below it only.
    QCOMPARE(sub->layout()->contentsMargins(), QMargins(0, 14, 0, 2));
    QCOMPARE(desc->layout()->contentsMargins(), QMargins(0, 0, 0, 4));
    auto* subLabel = sub->findChild<QLabel*>();
    auto* descLabel = desc->findChild<QLabel*>();
    // Plain text keeps a title with markup from being interpreted.
    QCOMPARE(subLabel->textFormat(), Qt::PlainText);
    QCOMPARE(subLabel->font().pixelSize(), AppTheme::textPixelSize(TextStyle::Subtitle));
    QCOMPARE(descLabel->font().pixelSize(), AppTheme::textPixelSize(TextStyle::Body));
    QVERIFY(subLabel->font().weight() > descLabel->font().weight());

    // A row given as content takes the style too.
    auto* row = new QWidget;
    auto* inner = new QLabel(QStringLiteral("普通功能"), row);
    // The overload taking a widget applies the subtitle font to labels already inside that row.
    std::unique_ptr<QWidget> rowSub(PageMixin::subtitle(row));
    QCOMPARE(inner->font().pixelSize(), AppTheme::textPixelSize(TextStyle::Subtitle));
}

void TestPages::pageCounterAndStorageKey()
{
    // pageIndex is a static counter that grows with each constructed page. Other tests build pages
    // too, so values are compared relative to before.
    const int before = Page::pageIndex();
    SamplePage a, b, c;
    QCOMPARE(Page::pageIndex(), before + 3);
    // c is built while the counter stands at before + 3, so its key is before + 3.
    c.build();
    QCOMPARE(c.storageKey(), before + 3);
    // The key is the counter at build time, not the number the page got.
    SamplePage d;
    // a was constructed first, at before + 1, but is built after d has raised the counter to
    // before + 4, so its key is before + 4.
    a.build();
    QCOMPARE(a.storageKey(), before + 4);
    // A 404 page is not a page of that family.
    Page404Page notFound;
    // Constructing Page404Page leaves the counter unchanged.
    QCOMPARE(Page::pageIndex(), before + 4);
}

void TestPages::scrollablePageParts()
{
    SamplePage page;
    // Building is deferred until the page is first shown.
    QVERIFY(!page.isBuilt());
    page.resize(800, 600);
    page.show();
    QVERIFY(page.isBuilt());
    QCOMPARE(page.builds, 1);
    auto* header = page.findChild<PageHeader*>();
    QVERIFY(header);
    QCOMPARE(header->title(), QStringLiteral("Colors Showcase"));
    // withBottomBar is false, so no bottom bar widget exists.
    QVERIFY(!page.findChild<QLabel*>(QStringLiteral("bottomBar")));
    QVERIFY(page.scrollArea()->widget()->findChild<QWidget*>(QStringLiteral("tall")));
    // Layout settles after show(), so the check polls until the header ends above the scroll area.
    QTRY_VERIFY(header->geometry().bottom() < page.scrollArea()->y());

    SamplePage withBar;
    withBar.withBottomBar = true;
    withBar.resize(800, 600);
    withBar.show();
    auto* bar = withBar.findChild<QLabel*>(QStringLiteral("bottomBar"));
    QVERIFY(bar);
    // The bar lies below the scroll area and outside its scrolled column, so it stays in place
    // while the content scrolls.
    QTRY_VERIFY(bar->y() >= withBar.scrollArea()->geometry().bottom());
    QVERIFY(!withBar.scrollArea()->widget()->isAncestorOf(bar));
}

void TestPages::rebuildKeepsScrollPosition()
{
    SamplePage page;
    page.resize(800, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    // Waits until layout gives a range above 500; otherwise setValue(500) would be clamped.
    QTRY_VERIFY(bar->maximum() > 500);
    bar->setValue(500);
    // QPointer lets the comparison run even if rebuild deletes the old column.
    QPointer<QWidget> oldColumn = page.scrollArea()->widget();
    page.rebuild();
    QCOMPARE(page.builds, 2);
    QVERIFY(page.scrollArea()->widget() != oldColumn);
    // The rebuild put back the vertical position of 500.
    QCOMPARE(bar->value(), 500);
}

void TestPages::page404()
{
    Page404Page page;
    // Unlike SamplePage, this page's header exists right after construction, without show().
    auto* header = page.findChild<PageHeader*>();
    QVERIFY(header);
    QCOMPARE(header->title(), QStringLiteral("所选客户端版本不支持此功能"));
    QVERIFY(!header->commandBar());
}

void TestPages::memberName_data()
{
    // name, homepage and fontSize are QVariant columns, so a row can pass an invalid QVariant for
    // an absent value.
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("homepage");
    QTest::addColumn<QVariant>("fontSize");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("link");
    QTest::addColumn<int>("pixelSize");

    // Rows without a size expect the 14 px default. "null name" shows empty text. Only the row
    // with a homepage is a link. Markup must stay literal.
    QTest::newRow("plain") << QVariant(QStringLiteral("阿尔萨斯")) << QVariant(QString()) << QVariant() << "阿尔萨斯" << false << 14;
    QTest::newRow("null homepage") << QVariant(QStringLiteral("Jaina")) << QVariant() << QVariant(18.0) << "Jaina" << false << 18;
    QTest::newRow("null name") << QVariant() << QVariant() << QVariant() << "" << false << 14;
    QTest::newRow("homepage") << QVariant(QStringLiteral("Thrall")) << QVariant(QStringLiteral("https://example.org/u/1"))
                              << QVariant(12.0) << "Thrall" << true << 12;
    QTest::newRow("markup stays text") << QVariant(QStringLiteral("<i>x</i>")) << QVariant() << QVariant() << "<i>x</i>" << false << 14;
}

void TestPages::memberName()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, homepage);
    QFETCH(QVariant, fontSize);
    QFETCH(QString, shown);
    QFETCH(bool, link);
    QFETCH(int, pixelSize);

    QList<QUrl> opened;
    // The opener records each address and reports success, so no browser starts.
    setWebOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // An invalid fontSize maps to std::nullopt, which selects the default size.
    std::optional<qreal> size;
    if (fontSize.isValid())
        size = fontSize.toDouble();
    MemberName label(name, homepage, size);
    label.show();
    QCOMPARE(label.text(), shown);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.font().pixelSize(), pixelSize);
    QCOMPARE(label.font().weight(), AppTheme::strongWeight());
    // Link rows expect kLinkColor and a pointing-hand cursor; all other rows expect white text and
    // an arrow cursor.
    QCOMPARE(label.palette().color(QPalette::WindowText), link ? MemberName::kLinkColor : QColor(Qt::white));
    QCOMPARE(label.cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor);

    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(opened.size(), link ? 1 : 0);
    if (link)
        QCOMPARE(opened.first(), QUrl(homepage.toString()));
    // The lambda captures the local list by reference. Leaving it installed would keep a reference
    // to a destroyed list.
    setWebOpener(nullptr);
}

void TestPages::memberNameOpensOnlyWebAddresses()
{
    QList<QUrl> opened;
    setWebOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // A file: address is not passed to the opener, even though the opener would accept it.
    MemberName local(QStringLiteral("x"), QStringLiteral("file:///etc/passwd"));
    local.show();
    QTest::mouseClick(&local, Qt::LeftButton);
    QVERIFY(opened.isEmpty());

    // A browser that cannot start: the failure is logged, nothing more.
    setWebOpener([](const QUrl&) { return false; });
    // openWebAddress returns false when the opener reports failure.
    QVERIFY(!openWebAddress(QStringLiteral("https://example.org/")));
    setWebOpener(nullptr);
}

void TestPages::unopenedAddressLogsNoQuery_data()
{
    // address is what is opened, and shown is the part that must appear in the log.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    // The browser sign-in address carries the sign-in state, which fetches the login token.
    QTest::newRow("browser cannot start") << "https://sign.example/oauth/authorize?state=QUERY-SECRET&x=1#QUERY-SECRET"
                                          << "https://sign.example/oauth/authorize";
    // A non-web scheme is logged without its query.
    QTest::newRow("not a web address") << "ftp://files.example/a.zip?X-Sig=QUERY-SECRET" << "ftp://files.example/a.zip";
    // The user-info part is dropped from the logged address.
    QTest::newRow("user info") << "https://QUERY-SECRET@sign.example/p" << "https://sign.example/p";
}

void TestPages::unopenedAddressLogsNoQuery()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    setWebOpener([](const QUrl&) { return false; });
    // Flushing first makes the measured size include everything logged before this case, so only
    // this call's output is read back.
    logging::flushPending();
    QFile log(logging::logFilePath());
    const qint64 before = log.exists() ? log.size() : 0;

    QVERIFY(!openWebAddress(address));
    setWebOpener(nullptr);

    logging::flushPending();
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Seeking to the earlier size reads only the bytes this openWebAddress call added.
    log.seek(before);
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY2(logged.contains(shown), qPrintable(logged));
    // The marker sits only in the query, fragment or user info, so its absence shows that none of
    // them reached the log.
    QVERIFY2(!logged.contains(QStringLiteral("SECRET")), qPrintable(logged));
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
