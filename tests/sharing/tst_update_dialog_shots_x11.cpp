// Pictures of the configuration share edit dialog for a look, at the two window sizes the
// program meets most: both tabs, loaded, with their buttons inside the window.

#include "shots_x11.h"
#include "support/share_record.h"
#include "core/account/backup_list_mark.h"
#include "core/files/paths.h"
#include "core/settings/store.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/picture_grid.h"
#include "sharing/update_dialog.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/combo_box.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Wraps reply content through envelope with status 200 and message "ok"; both scripted answers in
// initTestCase use it.
QByteArray editShotEnvelope(const QJsonValue& content)
{
    return envelope(content, 200, QStringLiteral("ok"));
}

} // namespace

// initTestCase scripts the fake primary host and writes the cached pictures once, then bothTabs
// runs once per size row and reuses those scripts for every row.
class TestUpdateDialogShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;

private slots:
    void initTestCase()
    {
        // QVERIFY2 fails the whole test case here with that message, so nothing further runs
        // without an X server.
        QVERIFY2(startShotsOnX11(), "needs an X server");
        m_hosts = std::make_unique<TwoHosts>();
        // Three distinct colours and sizes make each tile recognisable in the shot. The same three
        // paths go into the record's "images", which is why three tiles are expected later.
        const QStringList pictures{"static0407/s/p0.jpg", "static0407/s/p1.jpg", "static0407/s/p2.jpg"};
        writeCached(pictures[0], QColor(200, 120, 40), QSize(1920, 1080));
        writeCached(pictures[1], QColor(60, 140, 200), QSize(1280, 1024));
        writeCached(pictures[2], QColor(90, 160, 90), QSize(800, 600));
        // d0.jpg is the picture embedded in the description ops below and is also listed in
        // "delta_images".
        writeCached("static0407/s/d0.jpg", QColor(150, 90, 200), QSize(640, 200));
        const QJsonArray ops{QJsonObject{{"insert", "这是我用了三年的界面配置，团本和竞技场都合适。\n安装后请先重载界面。\n"}},
                             QJsonObject{{"insert", QJsonObject{{"image", "static0407/s/d0.jpg"}}}},
                             QJsonObject{{"insert", "\n"}}};
        // The id 42 matches the share id passed to UpdateDialog in bothTabs. The time is two hours
        // (7200 s) before now. "images", "delta_json" and "delta_images" are sent as compact JSON
        // strings, not as nested arrays.
        const QJsonObject record{{"id", 42},
                                 {"title", "极简 ElvUI 团本配置"},
                                 {"share_type", 2},
                                 {"member", QJsonObject{{"id", 5}, {"name", "暴风城守卫"}}},
                                 {"time", QDateTime::currentSecsSinceEpoch() - 7200},
                                 {"images", compactJson(QJsonArray::fromStringList(pictures))},
                                 {"delta_json", compactJson(ops)},
                                 {"delta_images", compactJson(QJsonArray{"static0407/s/d0.jpg"})}};
        m_hosts->primary.on("POST", "/api/share/info", FakeReply::json(editShotEnvelope(record)));
        // Four backup items with differing type numbers; the type 3 item carries account, server
        // and character fields instead of a name.
        const QJsonArray infos{QJsonObject{{"id", 1}, {"type", 1}, {"name", "ElvUI"}},
                               QJsonObject{{"id", 2}, {"type", 1}, {"name", "DBM-Core"}},
                               QJsonObject{{"id", 3}, {"type", 3}, {"username", "ACC"}, {"server_name", "Realm"}, {"char_name", "Hero"}},
                               QJsonObject{{"id", 4}, {"type", 5}, {"name", "ARKai_T.ttf"}}};
        // A single backup, id 7, whose client_version_id is whatever currentClientVersionType()
        // returns for the running client.
        m_hosts->primary.on("POST", "/api/backup/list",
                            FakeReply::json(editShotEnvelope(QJsonArray{
                                QJsonObject{{"id", 7}, {"name", ""}, {"client_version_id", currentClientVersionType()}, {"infos", infos}}})));
        setBackupListDirty(true);
    }

    void bothTabs_data()
    {
        // Each row supplies the `size` column fetched by bothTabs.
        addShotSizeRows();
    }

    void bothTabs()
    {
        QFETCH(QSize, size);
        QWidget window;
        // With auto-fill, the grabbed pictures have a painted background behind the dialog.
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window owns the dialog and deletes it when the test function returns; the callback
        // ignores its flag.
        auto* dialog = new share::UpdateDialog(&window, [](bool) {}, 42);
        dialog->openOnce();
        // Allows up to 10 s for the scripted share and backup replies to arrive and be applied.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 10000);
        // Processes the events that are still pending once more, so the layout has settled before
        // anything is measured or grabbed.
        QTest::qWait(0);
        // For example, a 1280x720 row gives update_dialog_1280x720, which is then saved with the
        // _details and _content suffixes.
        const QString name = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/update_dialog_%1x%2").arg(size.width()).arg(size.height());
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
        // True only when the widget is visible and its whole rectangle, mapped into window
        // coordinates, lies inside the window. A button hanging past the bottom edge fails this
        // check.
        const auto inside = [&window](QWidget* w) {
            return w->isVisible() && window.rect().contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
        };
        QTRY_VERIFY(inside(dialog->detailsButton()));
        // The thumbnails are made off the interface thread.
        QCOMPARE(dialog->pictureGrid()->pictureTiles().size(), 3);
        for (QWidget* tile : dialog->pictureGrid()->pictureTiles())
            QTRY_VERIFY(static_cast<QLabel*>(tile)->pixmap().deviceIndependentSize().width() > 100);
        QVERIFY(window.grab().save(name + QStringLiteral("_details.png")));

        // Switches to the second tab and chooses the first backup. setCurrentIndex does not emit
        // activated, so the signal is sent by hand, as a user's choice would send it.
        dialog->tabs()->setCurrentIndex(1);
        dialog->backupBox()->setCurrentIndex(0);
        emit dialog->backupBox()->activated(0);
        // The picker must exist as soon as the activation is handled; only its placement is waited
        // for.
        QVERIFY(dialog->contentPicker());
        QTRY_VERIFY(inside(dialog->contentButton()));
        QTRY_VERIFY(inside(dialog->contentPicker()));
        QVERIFY(window.grab().save(name + QStringLiteral("_content.png")));
    }
};

QTEST_MAIN(TestUpdateDialogShotsX11)
#include "tst_update_dialog_shots_x11.moc"
