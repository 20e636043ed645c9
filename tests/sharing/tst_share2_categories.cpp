// The add-on categories when the service's list holds a row that is not a category. The
// list is kept for the whole run once it has come, so this case has a run of its own.

#include "core/account/backup_list_mark.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "share2_fixture.h"
#include "sharing/share2_add_dialog.h"
#include "sharing/share2_update_dialog.h"
#include "support/share_record.h"
#include "support/two_hosts.h"
#include "ui/buttons.h"
#include "ui/toggle_button_group.h"

#include <QLabel>
#include <QPointer>

using namespace zorvu;
using namespace zorvu::test;

// Slots run in declaration order, so the publish case sees the category list already fetched by
// the edit case; the fake hosts and the shown window last for the whole run.
class TestShare2Categories : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QWidget> m_window;

    // Collects the button captions by index from 0 to count()-1, so the compared order is the
    // group's own; an empty group gives an empty list.
    QStringList names(const ToggleButtonGroup* group)
    {
        QStringList list;
        for (int i = 0; i < group->count(); ++i)
            list << group->button(i)->text();
        return list;
    }

    // Opens the dialog once and waits up to 20 seconds for it to load; a timeout returns false,
    // which fails the caller's QVERIFY.
    template <typename Dialog>
    bool loaded(Dialog* dialog)
    {
        dialog->openOnce();
        return QTest::qWaitFor([dialog] { return dialog->isLoaded(); }, 20000);
    }

private slots:
    void initTestCase()
    {
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        m_hosts = std::make_unique<TwoHosts>();
        m_hosts->primary.on("POST", kBackupListPath, FakeReply::json(envelope(addonBackups())));
        // The third row's id is the string "x", not a number; the asserts below expect the rows
        // before it (31, 32) to be offered and the row after it (34) to be lost.
        m_hosts->primary.on("POST", kCategoryPath,
                            FakeReply::json(envelope(QJsonArray{QJsonObject{{"id", 31}, {"name", "界面"}},
                                                                     QJsonObject{{"id", 32}, {"name", "团队"}},
                                                                     QJsonObject{{"id", "x"}, {"name", "坏的"}},
                                                                     QJsonObject{{"id", 34}, {"name", "任务"}}})));
        setCurrentClientVersionType(9);
        // Dialogs are parented to this window, so it is shown and exposed once before any of them
        // opens.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void anEditKeepsTheCategoriesReadBeforeTheFault()
    {
        // The share was saved with categories 32 and 34; only 32 comes before the bad row, so one
        // pick is expected.
        QJsonObject record = shareRecord({}, {});
        record.insert("title", "五个字标题");
        record.insert("category_list", QJsonArray{QJsonObject{{"id", 32}}, QJsonObject{{"id", 34}}});
        m_hosts->primary.on("POST", "/api/share2/info", FakeReply::json(envelope(record)));
        // Counts error notices so each dialog can be checked for exactly one category-list notice.
        QSignalSpy errors(&errAlert(), &Notice::notified);
        auto* dialog = new share2::UpdateDialog(m_window.get(), {}, 42);
        QPointer<share2::UpdateDialog> alive(dialog);
        QVERIFY(loaded(dialog));
        QCOMPARE(noticeTexts(errors), QStringList{"获取分类列表失败"});
        QCOMPARE(names(dialog->categoryGroup()), (QStringList{"界面", "团队"}));
        QCOMPARE(dialog->chosenCategoryIds(), QList<qint64>{32});
        // One pick and two offered buttons give the (1/2) in this line.
        QCOMPARE(dialog->categoryCountLine()->text(), "请选择您的插件所属的分类  (1/2)");
        dialog->done(ContentDialog::Result::None);
        // Waits until the first dialog is deleted so the second opens alone.
        QTRY_VERIFY(alive.isNull());

        // A record without its category list: nothing to match against.
        record.remove("category_list");
        m_hosts->primary.on("POST", "/api/share2/info", FakeReply::json(envelope(record)));
        errors.clear();
        // Marks the backup list for reloading before the second dialog opens.
        setBackupListDirty(true);
        dialog = new share2::UpdateDialog(m_window.get(), {}, 42);
        QVERIFY(loaded(dialog));
        QCOMPARE(noticeTexts(errors), QStringList{"获取分类列表失败"});
        // Without a list on the record the group has no buttons at all, not even the two read
        // before the bad row, and the line reads (0/0).
        QCOMPARE(dialog->categoryGroup()->count(), 0);
        QCOMPARE(dialog->categoryCountLine()->text(), "请选择您的插件所属的分类  (0/0)");
        dialog->done(ContentDialog::Result::None);
    }

    // The fault is reported again on the publish dialog, and it offers no category.
    void aPublishOffersNoneOfThem()
    {
        QSignalSpy errors(&errAlert(), &Notice::notified);
        setBackupListDirty(true);
        auto* dialog = new share2::AddDialog(m_window.get(), {});
        QVERIFY(loaded(dialog));
        QCOMPARE(noticeTexts(errors), QStringList{"获取分类列表失败"});
        QCOMPARE(dialog->categoryGroup()->count(), 0);
        QCOMPARE(dialog->categoryCountLine()->text(), "请选择您的插件所属的分类  (0/0)");
        dialog->done(ContentDialog::Result::None);
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class lives in this
// .cpp file.
QTEST_MAIN(TestShare2Categories)
#include "tst_share2_categories.moc"
