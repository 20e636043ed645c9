// The cloud backup section as a player meets it, inside the real frame on a real X server
// (run under Xvfb), at the largest and the smallest window, with 0, 1 and 6 backups, at the
// first visit and at a visit after another section: the header sits at the top of the list,
// the list fills the page under it, and every row is whole. Pictures go to the build folder.

#include "app/feature_pages.h"
#include "app/home_frame.h"
#include "app/router.h"
#include "backup/backup_list_page.h"
#include "backup/backup_page.h"
#include "backup/upload_dialog.h"
#include "core/account/backup_list_mark.h"
#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/account/token_store.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"
#include "fake_hosts.h"
#include "screenshots.h"
#include "support/memory_token_store.h"
#include "ui/app_theme.h"
#include "ui/info_bar.h"
#include "ui/promo_views.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// The widget's rectangle in `root` coordinates: its origin mapped up the parent chain, with its
// own size. Rectangles from one frame can be compared directly.
QRect placed(const QWidget* w, const QWidget* root)
{
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

// Builds `count` backup rows as the list reply carries them: ids from 100, times an hour apart,
// client version ids cycling from 1 to 8, and two entries each in `infos`. For count 3 the ids are
// 100, 101 and 102.
QJsonArray backups(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        const QJsonArray infos{QJsonObject{{"type", 1}, {"name", "Bagnon"}, {"aws_key", "k/a"}},
                               QJsonObject{{"type", 3}, {"name", "c"}, {"username", "ACC1"}, {"char_name", "张三"}, {"aws_key", "k/c"}}};
        // Odd rows carry a name with their index and even rows an empty string, so both kinds of
        // card appear once count reaches 2; with count 3 only row 101 is named.
        rows.append(QJsonObject{{"id", 100 + i}, {"name", i % 2 ? QStringLiteral("周末存档%1").arg(i) : QString()},
                                {"time", 1765746000 + i * 3600}, {"client_version_id", 1 + i % 8},
                                {"addons_num", 2}, {"wtf_num", 1}, {"textures_num", 0}, {"fonts_num", 3}, {"infos", infos}});
    }
    return rows;
}

// Encodes a solid image of `size` filled with `color` as PNG bytes in memory, for the fake host to
// serve as a picture.
QByteArray png(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Layout checks of the backup section in a shown frame. `m_hosts` answers the service calls for
// the whole run, and each test row puts in its own backup list reply before the section opens.
class TestBackupShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHosts> m_hosts;

    // The shown backup list once it holds `count` cards.
    BackupListPage* shownList(MyHomePage& frame, int count)
    {
        BackupListPage* list = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                // Reset on every poll, so a list that was visible on an earlier poll cannot pass
                // once it is hidden; when several lists are visible, the last one found wins.
                list = nullptr;
                for (BackupListPage* candidate : frame.findChildren<BackupListPage*>())
                    if (candidate->isVisible())
                        list = candidate;
                // Passes only when the card count and the header's N/6 both equal `count`; a
                // header still showing the previous row's count keeps the wait going.
                return list && list->cardCount() == count
                       && list->headerLabel()->text() == QStringLiteral("云端备份 %1/6").arg(count);
            },
            10000);
        // nullptr after ten seconds without a match; callers check it with QVERIFY2 before use.
        return found ? list : nullptr;
    }

    void verifyLayout(MyHomePage& frame, BackupListPage* list, int count, const QString& tag)
    {
        // The list sits two levels under its BackupPage; a null page stops the check here, with
        // the tag as the message.
        auto* page = qobject_cast<BackupPage*>(list->parentWidget()->parentWidget());
        QVERIFY2(page, qPrintable(tag));
        const QRect title = placed(page->titleLabel(), &frame);
        const QRect header = placed(list->headerLabel(), &frame);
        const QRect listArea = placed(list, &frame);
        const QRect scroll = placed(list->scrollArea(), &frame);
        const QRect bottom = placed(page->bottomLabel(), &frame);
        const QRect pageArea = placed(page, &frame);
        // The header at the top of the list, right under the title card.
        QVERIFY2(header.top() - listArea.top() <= 16, qPrintable(tag));
        // Below the title card, with a gap of less than 80 pixels between them.
        QVERIFY2(listArea.top() > title.bottom() && listArea.top() - title.bottom() < 80, qPrintable(tag));
        // The list fills the page under its header: down to the bottom line, which ends the page.
        QCOMPARE(scroll.bottom(), listArea.bottom());
        // QRect's bottom is inclusive, so bottom + 1 is the first row below the list: the bottom
        // line starts exactly where the list ends, with no gap and no overlap.
        QCOMPARE(bottom.top(), listArea.bottom() + 1);
        QCOMPARE(bottom.bottom(), pageArea.bottom());
        // The page reaches to within two pixels of the frame's bottom edge.
        QVERIFY2(pageArea.bottom() >= frame.height() - 2, qPrintable(tag));
        // Every row whole, with no scrolling.
        const QWidget* viewport = list->scrollArea()->viewport();
        for (int i = 0; i < count; ++i) {
            // The card's rectangle in viewport coordinates; a card wholly inside the viewport rect
            // is fully on screen without scrolling. On failure the message names the row, its span
            // and the viewport height.
            const QRect card(list->card(i)->mapTo(viewport, QPoint(0, 0)), list->card(i)->size());
            QVERIFY2(viewport->rect().contains(card), qPrintable(QStringLiteral("%1: row %2 at %3..%4 of %5")
                                                                    .arg(tag).arg(i + 1).arg(card.top())
                                                                    .arg(card.bottom()).arg(viewport->height())));
            QVERIFY(list->card(i)->isVisible());
        }
        // A scroll bar at 0 shows that the cards fit, rather than having been scrolled into view.
        QCOMPARE(list->scrollArea()->verticalScrollBar()->value(), 0);
    }

private slots:
    void initTestCase()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // Fails the whole run early unless the X11 platform is in use with a live connection.
        QVERIFY2(x11 && x11->connection(), "needs an X server");
        // Tokens are kept in memory for the run.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        registerFeaturePages();
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        AppTheme::instance().apply(*qApp);
        Store store = Store::getInstance();
        store.setInt(StoreKeys::showCase, 5);
        store.setClientVersionTypeQuiet(ClientType::V112);
        m_hosts = std::make_unique<FakeHosts>();
        // The primary fake host answers the slide picture, the slide list and the config the frame
        // asks for.
        FakeService& host = m_hosts->primary;
        // The slide strip is shown: the least room the list ever gets.
        host.on(QStringLiteral("/static/s1.png"), FakeReply::bytes(png({1800, 180}, QColor(40, 110, 160)), "image/png"));
        host.on("POST", QStringLiteral("/api/slide/list"),
                FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""},
                                            {"content", QJsonArray{QJsonObject{{"c0_id", 178}, {"image", "s1.png"},
                                                                               {"url", "https://a.example/1"}}}}}));
        host.on(QStringLiteral("/api/index/get_config"),
                envelope({{QStringLiteral("open_slide_177"), QStringLiteral("on")},
                          {QStringLiteral("backup_bottom_msg"), QStringLiteral("备份保存在云端，最多六份")}}));
        std::optional<bool> loaded;
        // The result comes back through the callback; the test waits up to ten seconds for it and
        // then requires success.
        loadServiceConfig(this, [&loaded](bool ok) { loaded = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), 10000);
        QVERIFY(*loaded);
        TokenMapModel user;
        user.memberId = 10086;
        user.token = QStringLiteral("tok-backup-shots");
        bool signedIn = false;
        // Signs in a fixed test member before any row runs; waiting on the flag keeps the rows
        // from starting while signed out.
        tokenUserNotifier().loginSuccess(user, this, [&signedIn] { signedIn = true; });
        QTRY_VERIFY(signedIn);
    }

    void listAtFirstVisitAndRevisit_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("count");
        // Two sizes by three counts give six rows, named like "1200x800 6".
        for (const QSize size : {QSize(1920, 1080), QSize(1200, 800)})
            for (int count : {0, 1, 6})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(count)))
                    << size << count;
    }
    void listAtFirstVisitAndRevisit()
    {
        QFETCH(QSize, size);
        QFETCH(int, count);
        // A tag such as "6_1200x800", used in failure messages and screenshot names.
        const QString tag = QStringLiteral("%1_%2x%3").arg(count).arg(size.width()).arg(size.height());
        const FakeReply rows = FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", backups(count)}});
        // The same reply answers POST and GET, so the result does not depend on which method the
        // list uses.
        m_hosts->primary.on("POST", QStringLiteral("/api/backup/list"), rows);
        m_hosts->primary.on("GET", QStringLiteral("/api/backup/list"), rows);
        // Each row has its own count, so the list is marked dirty before the section opens.
        setBackupListDirty(true);

        // The route is set before the frame is built; the list is then found by waiting rather
        // than assumed to be there.
        router().go(QStringLiteral("/backup"));
        MyHomePage frame;
        frame.resize(size);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto* strip = frame.findChild<SlidePage*>();
        // Checked before measuring: without the strip, the test would measure a roomier page.
        QVERIFY(strip && strip->isVisible());
        BackupListPage* list = shownList(frame, count);
        QVERIFY2(list, qPrintable(tag));
        // Runs posted events, such as pending layout work, after the cards appear and before any
        // geometry is read.
        QCoreApplication::processEvents();
        verifyLayout(frame, list, count, QStringLiteral("first visit ") + tag);
        saveScreenshot(&frame, QStringLiteral("backup_list_first_%1.png").arg(tag));

        // Away to the launch page and back: the kept section builds its list anew.
        router().go(QStringLiteral("/"));
        // Waits for the old list to hide; otherwise shownList could return it again before the
        // section rebuilds.
        QTRY_VERIFY(!list->isVisible());
        router().go(QStringLiteral("/backup"));
        list = shownList(frame, count);
        QVERIFY2(list, qPrintable(tag));
        QCoreApplication::processEvents();
        verifyLayout(frame, list, count, QStringLiteral("revisit ") + tag);
        saveScreenshot(&frame, QStringLiteral("backup_list_revisit_%1.png").arg(tag));
        // Back to the launch page so that the next row starts from there; the frame itself goes
        // out of scope.
        router().go(QStringLiteral("/"));
    }

    // The bar a saved backup leaves stays off the title card and its button.
    void theUploadedBarLeavesTheCardClear_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1200x800") << QSize(1200, 800);
    }
    void theUploadedBarLeavesTheCardClear()
    {
        QFETCH(QSize, size);
        const FakeReply rows = FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", backups(1)}});
        m_hosts->primary.on("POST", QStringLiteral("/api/backup/list"), rows);
        m_hosts->primary.on("GET", QStringLiteral("/api/backup/list"), rows);
        setBackupListDirty(true);
        router().go(QStringLiteral("/backup"));
        MyHomePage frame;
        frame.resize(size);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        BackupListPage* list = shownList(frame, 1);
        QVERIFY(list);
        auto* page = qobject_cast<BackupPage*>(list->parentWidget()->parentWidget());
        QVERIFY(page);
        // Puts the uploaded bar on `page` and returns it; a null bar fails the test.
        InfoBar* bar = UploadDialog::showUploadedBar(page);
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QCoreApplication::processEvents();
        const QRect barArea = placed(bar, &frame);
        QVERIFY(frame.rect().contains(barArea));
        // The title, the start button and the list header must not overlap the bar; the object
        // name of the widget that fails is the message.
        for (QWidget* kept : {static_cast<QWidget*>(page->titleLabel()), static_cast<QWidget*>(page->startButton()),
                              static_cast<QWidget*>(list->headerLabel())})
            QVERIFY2(!barArea.intersects(placed(kept, &frame)), kept->objectName().toLatin1());
        QCOMPARE(bar->title(), QStringLiteral("上传完成"));
        QVERIFY(bar->isClosable());
        saveScreenshot(&frame, QStringLiteral("backup_uploaded_bar_%1x%2.png").arg(size.width()).arg(size.height()));
        router().go(QStringLiteral("/"));
    }
};

// Supplies main: creates the application and runs each private slot in declaration order.
QTEST_MAIN(TestBackupShotsX11)
#include "tst_backup_shots_x11.moc"
