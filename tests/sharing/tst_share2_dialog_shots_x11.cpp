// Pictures of the add-on publish and edit dialogs for a look, on a large and a small
// screen: as they open, filled in with picks and categories, a search that finds nothing,
// scrolled to the end, and the edit dialog's two tabs.

#include "shots_x11.h"
#include "core/account/backup_list_mark.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "share2_fixture.h"
#include "sharing/share2_add_dialog.h"
#include "sharing/share2_add_dialog_tab_bar.h"
#include "sharing/share2_update_dialog.h"
#include "support/share_record.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/buttons.h"
#include "ui/multi_select_box.h"
#include "ui/quill_edit.h"
#include "ui/text_box.h"
#include "ui/toggle_button_group.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Two backups: entry 11 holds ten items of types 1, 2, 4 and 5, one with a very long folder name,
// and entry 12 has an empty name and a single item.
QJsonArray shotBackups()
{
    QJsonArray infos{backupItem(1, 1, "DBM-Core"), backupItem(2, 1, "DBM-Raids-Dragonflight"), backupItem(3, 1, "DBM-StatusBarTimers"),
                     backupItem(4, 1, "Details! Damage Meter & 一个很长很长的插件文件夹名字用来看省略号"), backupItem(5, 1, "WeakAuras"),
                     backupItem(6, 1, "WeakAurasOptions"), backupItem(7, 1, "Bagnon"), backupItem(8, 2, "ACC1"),
                     backupItem(9, 4, "DBM-Textures"), backupItem(10, 5, "fzxh.ttf")};
    // Entry 11's name is the text both dialogs choose further down.
    return QJsonArray{QJsonObject{{"id", 11}, {"name", "团队副本 & 大秘境"}, {"client_version_id", 9}, {"infos", infos}},
                      QJsonObject{{"id", 12}, {"name", ""}, {"client_version_id", 9}, {"infos", QJsonArray{backupItem(21, 2, "ACC")}}}};
}

// Twelve category rows with id 31 + i, so id 32 is "团队副本" (i = 1) and id 38 is "战斗统计" (i = 7).
QJsonArray shotCategories()
{
    const QStringList names{"界面美化", "团队副本", "PVP", "任务升级", "专业技能", "宏与按键", "材质 & 皮肤", "战斗统计",
                            "背包物品", "地图导航", "聊天社交", "其他"};
    QJsonArray rows;
    for (int i = 0; i < names.size(); ++i)
        rows.append(QJsonObject{{"id", 31 + i}, {"name", names[i]}, {"icon", "c.png"}});
    return rows;
}

} // namespace

// Grabs the whole host window at each step into PNG files named after the screen size; the same
// fake services answer every size row.
class TestShare2DialogShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;

private slots:
    void initTestCase()
    {
        // Without an X server the whole run stops here, before any service is set up.
        QVERIFY2(startShotsOnX11(), "needs an X server");
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        m_hosts = std::make_unique<TwoHosts>();
        m_hosts->primary.on("POST", kBackupListPath, FakeReply::json(envelope(shotBackups())));
        m_hosts->primary.on("POST", kCategoryPath, FakeReply::json(envelope(shotCategories())));
        QJsonObject record = shareRecord({}, {});
        record.insert("title", "DBM 团队副本计时条 & 首领模块");
        record.insert("member", QJsonObject{{"id", 5}, {"name", "作者名字"}});
        // Set three days back: 3 × 86400 seconds before now.
        record.insert("time", QDateTime::currentSecsSinceEpoch() - 3 * 86400);
        // Ids 32, 38 and 37 are the second, eighth and seventh rows of shotCategories.
        record.insert("category_list", QJsonArray{QJsonObject{{"id", 32}}, QJsonObject{{"id", 38}}, QJsonObject{{"id", 37}}});
        m_hosts->primary.on("POST", "/api/share2/info", FakeReply::json(envelope(record)));
        setCurrentClientVersionType(9);
        // Every grab().save() below writes into this folder and is checked with QVERIFY, so the
        // folder has to exist first.
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
    }

    void dialogs_data()
    {
        // Each row gives a QSize named size, fetched at the start of dialogs().
        addShotSizeRows();
    }

    void dialogs()
    {
        QFETCH(QSize, size);
        // Set for every size row, so each row's dialogs fetch the backup list again.
        setBackupListDirty(true);
        // A fresh window per row, sized to the row; autofill paints its background so areas
        // outside the dialog are filled in the grab.
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // For a 1200×800 row the prefix ends in "addon_1200x800_", and each step appends its own
        // file name.
        const QString base = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/addon_%1x%2_").arg(size.width()).arg(size.height());

        auto* dialog = new share2::AddDialog(&window, {});
        dialog->openOnce();
        QTRY_VERIFY(dialog->isLoaded());
        // The short waits before each grab let pending paints reach the window.
        QTest::qWait(50);
        QVERIFY(window.grab().save(base + "publish_1_opened.png"));

        // After backup 11 is chosen the content picker must exist; it is checked for null before
        // use.
        QVERIFY(chooseEntry(dialog->backupBox(), "团队副本 & 大秘境"));
        share2::AddDialogTabBar* picker = dialog->contentPicker();
        QVERIFY(picker);
        // The first tick, as a player makes it: nothing under the pointer may move.
        QTest::qWait(50);
        settleLayouts();
        QVERIFY(window.grab().save(base + "publish_1b_chosen.png"));
        // Maps a widget's top-left corner into window coordinates, so positions taken before and
        // after the tick can be compared.
        const auto placeOf = [&window](QWidget* w) { return w->mapTo(&window, QPoint(0, 0)); };
        QListWidget* options = picker->selector(share2::AddDialogTabBar::Addons)->optionList();
        const QPoint listAt = placeOf(options);
        const QPoint categoriesAt = placeOf(dialog->categoryGroup());
        const QPoint titleAt = placeOf(dialog->titleEdit());
        // Clicks the centre of the first row's rectangle, given in viewport coordinates as QTest
        // needs for item views.
        QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, options->visualItemRect(options->item(0)).center());
        QTest::qWait(50);
        settleLayouts();
        QVERIFY(window.grab().save(base + "publish_1c_ticked.png"));
        // The click counts as a pick of row 0; the three positions are then compared with those
        // taken before it.
        QCOMPARE(picker->selector(share2::AddDialogTabBar::Addons)->pickedOptions(), QList<int>{0});
        QCOMPARE(placeOf(options), listAt);
        QCOMPARE(placeOf(dialog->categoryGroup()), categoriesAt);
        QCOMPARE(placeOf(dialog->titleEdit()), titleAt);
        // Rows 3 and 4 are picked through the selector directly, without a click.
        picker->selector(share2::AddDialogTabBar::Addons)->pick(3);
        picker->selector(share2::AddDialogTabBar::Addons)->pick(4);
        // If the group keeps the reply's order, buttons 1, 6 and 7 are categories 32, 37 and 38,
        // the three the edit record carries.
        for (int i : {1, 6, 7})
            dialog->categoryGroup()->button(i)->click();
        dialog->titleEdit()->setText(QStringLiteral("DBM 团队副本计时条 & 首领模块"));
        // A Quill delta: a bold line made a level-2 heading, then a line in an ordered list; in
        // Quill the line formats sit on the "\n" inserts.
        dialog->editor()->setDeltaJson(QStringLiteral(
            R"([{"insert":"使用方法","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":2}},)"
            R"({"insert":"解压后输入 /dbm 打开设置。"},{"insert":"\n","attributes":{"list":"ordered"}}])"));
        QTest::qWait(100);
        QVERIFY(window.grab().save(base + "publish_2_filled.png"));

        // On the Textures tab, a search text that no item name matches.
        picker->tabBar()->setCurrentIndex(share2::AddDialogTabBar::Textures);
        picker->selector(share2::AddDialogTabBar::Textures)->searchBox()->setText(QStringLiteral("不存在"));
        QTest::qWait(50);
        QVERIFY(window.grab().save(base + "publish_3_no_match.png"));

        // Found by object name, so renaming the body scroll area breaks this step.
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("share2AddBody"));
        QVERIFY(scroll);
        // Scrolled to the maximum so the bottom of the body is grabbed.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        QVERIFY(window.grab().save(base + "publish_4_scrolled.png"));
        // The publish dialog is closed before the edit dialog opens over the same window.
        dialog->done(ContentDialog::Result::None);
        QTest::qWait(50);

        // Opens share 42, whose info reply was set in initTestCase.
        auto* edit = new share2::UpdateDialog(&window, {}, 42);
        edit->openOnce();
        QTRY_VERIFY(edit->isLoaded());
        QTest::qWait(100);
        QVERIFY(window.grab().save(base + "edit_1_details.png"));
        // The second tab gets backup 11 and add-on row 1 before its grab.
        edit->tabs()->setCurrentIndex(1);
        QVERIFY(chooseEntry(edit->backupBox(), "团队副本 & 大秘境"));
        edit->contentPicker()->selector(share2::AddDialogTabBar::Addons)->pick(1);
        QTest::qWait(100);
        QVERIFY(window.grab().save(base + "edit_2_content.png"));
        edit->done(ContentDialog::Result::None);
    }
};

QTEST_MAIN(TestShare2DialogShotsX11)
#include "tst_share2_dialog_shots_x11.moc"
