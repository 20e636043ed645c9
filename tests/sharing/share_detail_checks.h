#pragma once

// What the tests of the share detail dialogs check alike on their ShareDetailFrame: who
// may edit and delete, the comment tab's label, and the delete confirmed, cancelled or
// refused.

#include "dialog_harness.h"
#include "sharing/share_detail_frame.h"
#include "support/fake_service.h"
#include "ui/content_dialog.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace zorvu::test {

// Columns member (0: nobody signed in), level and may.
inline void addDetailPermissionRows()
{
    QTest::addColumn<qint64>("member");
    QTest::addColumn<qint64>("level");
    QTest::addColumn<bool>("may");
    QTest::newRow("author") << qint64(5) << qint64(0) << true;
    QTest::newRow("level 1") << qint64(8) << qint64(1) << true;
    QTest::newRow("another member") << qint64(8) << qint64(2) << false;
    QTest::newRow("signed out") << qint64(0) << qint64(0) << false;
}

inline void checkDetailEditAndDelete(const ShareDetailFrame* frame, bool may)
{
    QCOMPARE(bool(frame->editButton()), may);
    QCOMPARE(bool(frame->deleteButton()), may);
    if (may) {
        QCOMPARE(frame->editButton()->text(), QStringLiteral("修改分享"));
        QCOMPARE(frame->deleteButton()->text(), QStringLiteral("删除分享"));
    }
}

// Columns comments and label.
inline void addDetailCommentTabRows()
{
    QTest::addColumn<int>("comments");
    QTest::addColumn<QString>("label");
    QTest::newRow("none") << 0 << QStringLiteral("评论");
    QTest::newRow("three") << 3 << QStringLiteral("评论 (3)");
}

// Presses "删除分享" and checks the confirmation's texts and buttons; `alert` is null when
// it did not open.
inline void openDetailDeleteAlert(ShareDetailFrame* frame, const QString& title, const QString& text,
                                  QPointer<ContentDialog>& alert)
{
    frame->deleteButton()->click();
    alert = frame->deleteDialog();
    QVERIFY(alert);
    QStringList shown;
    for (QLabel* l : alert->findChildren<QLabel*>())
        shown << l->text();
    QVERIFY(shown.contains(title));
    QVERIFY(shown.contains(text));
    QCOMPARE(alert->button(ContentDialog::Result::Close)->text(), QStringLiteral("取消"));
    QCOMPARE(alert->button(ContentDialog::Result::Primary)->text(), QStringLiteral("删除"));
}

// Column confirm: false cancels the confirmation, true confirms a delete the service
// refuses.
inline void addDetailDeleteOutcomeRows()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancelled") << false;
    QTest::newRow("refused") << true;
}

// Presses "删除分享", checks the confirmation's `title` and `text` and confirms: one request
// naming share 42 under `idField`, the dialog and the alert closed, the opener told once
// and the success shown.
inline void checkDetailDeleteDone(FakeService& service, const QString& deletePath, const QString& idField,
                                  const DialogHarness& ui, ShareDetailFrame* frame,
                                  const QPointer<ContentDialog>& dialog, const QString& title, const QString& text)
{
    QPointer<ContentDialog> alert;
    openDetailDeleteAlert(frame, title, text, alert);
    if (QTest::currentTestFailed())
        return;
    alert->button(ContentDialog::Result::Primary)->click();
    // A second press while the first is answered sends nothing more.
    alert->button(ContentDialog::Result::Primary)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog && !alert, 20000);
    QCOMPARE(service.requestCountTo(deletePath), 1);
    QCOMPARE(service.requestsTo(deletePath).at(0).field(idField), QStringLiteral("42"));
    QCOMPARE(ui.callbacks, QList<bool>{true});
    QCOMPARE(noticeTexts(*ui.successes), QStringList{"删除成功"});
}

// Presses "删除分享" and answers the confirmation. Either way the dialog stays open and its
// opener hears nothing; a refusal shows the service's `refusal` and leaves the
// confirmation open for another try.
inline void checkDetailDeleteNotDone(FakeService& service, const QString& deletePath, const DialogHarness& ui,
                                     const QString& refusal, ShareDetailFrame* frame,
                                     const QPointer<ContentDialog>& dialog, bool confirm)
{
    frame->deleteButton()->click();
    QPointer<ContentDialog> alert = frame->deleteDialog();
    QVERIFY(alert);
    if (!confirm) {
        alert->button(ContentDialog::Result::Close)->click();
        QTRY_VERIFY(!alert);
        QVERIFY(dialog && dialog->isOpen());
        QCOMPARE(service.requestCountTo(deletePath), 0);
    } else {
        alert->button(ContentDialog::Result::Primary)->click();
        QVERIFY(service.waitForRequestsTo(deletePath, 1, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(noticeTexts(*ui.errors), QStringList{refusal}, 20000);
        QVERIFY(alert && alert->isOpen());
        QVERIFY(dialog && dialog->isOpen());
        QVERIFY(alert->button(ContentDialog::Result::Primary)->isEnabled());
    }
    QVERIFY(ui.callbacks.isEmpty());
    QVERIFY(noticeTexts(*ui.successes).isEmpty());
}

} // namespace zorvu::test
