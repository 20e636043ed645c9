#pragma once

// How the publish and edit dialog tests fail a save and check what is left: the dialog
// open with what was entered, its opener not called, the failure told.

#include "dialog_harness.h"
#include "support/fake_service.h"
#include "support/share_record.h"
#include "support/two_hosts.h"
#include "ui/progress_dialog.h"

#include <QPointer>
#include <QStringList>
#include <QTest>

namespace zorvu::test {

// Presses publish, and again while it runs: one run under "正在发布中..", then "发布成功"
// and no error told, the opener called once with true and the dialog gone.
template <typename Dialog>
void publishPressedTwice(Dialog* dialog, const DialogHarness& ui)
{
    QPointer<Dialog> alive(dialog);
    dialog->publishButton()->click();
    QVERIFY(dialog->progress()->isOpen());
    QCOMPARE(dialog->progress()->text(), "正在发布中..");
    // A second press while it runs starts nothing.
    dialog->publish();
    QTRY_COMPARE_WITH_TIMEOUT(ui.callbacks, QList<bool>{true}, 20000);
    QCOMPARE(noticeTexts(*ui.successes), QStringList{"发布成功"});
    QCOMPARE(noticeTexts(*ui.errors), QStringList());
    QTRY_VERIFY(alive.isNull());
}

// Columns fault and notices: a publish refused with a code or failed in transport.
inline void addPublishFaultRows()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("refused with code 500") << "code 500" << QStringList{"操作失败:标题重复"};
    // The request layer speaks for these.
    QTest::newRow("refused with code 999") << "code 999" << QStringList{"操作失败:标题重复"};
    QTest::newRow("failed in transport") << "http 502" << QStringList();
}

// The answer to a publish for a fault of those rows.
inline FakeReply publishFaultReply(const QString& fault)
{
    return fault.startsWith("code") ? FakeReply::json(envelope(QJsonValue(), fault.section(' ', 1).toInt(), "标题重复"))
                                    : FakeReply::withStatus(502);
}

// Both hosts answer `path` so: a fault is not mended by the fallback.
inline void answerOnBoth(TwoHosts& hosts, const QString& path, const FakeReply& reply)
{
    hosts.primary.on("POST", path, reply);
    hosts.fallback.on("POST", path, reply);
}

// After a failed save, once its progress closed: the dialog still open, its opener not
// called, no success, and the `notices` (where none are named, the API client's own).
template <typename Dialog>
void checkFailedSaveKept(const Dialog* dialog, const DialogHarness& ui, const QStringList& notices = {})
{
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->progress()->isOpen(), 20000);
    QVERIFY(dialog->isOpen());
    QVERIFY(ui.callbacks.isEmpty());
    QVERIFY(ui.successes->isEmpty());
    if (notices.isEmpty())
        QTRY_VERIFY2(!ui.errors->isEmpty(), "the API client tells of a failed request");
    else
        QTRY_COMPARE(noticeTexts(*ui.errors), notices);
}

// The cross closes the dialog with nothing saved to any of `savePaths` and its opener not
// called.
template <typename Dialog>
void checkCrossClosesUnsaved(QPointer<Dialog>& dialog, FakeService& service, const QStringList& savePaths,
                             const DialogHarness& ui)
{
    dialog->closeCross()->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(ui.callbacks.isEmpty());
    int sent = 0;
    for (const QString& path : savePaths)
        sent += service.requestCountTo(path);
    QCOMPARE(sent, 0);
}

} // namespace zorvu::test
