#pragma once

// What the tests of the share detail dialogs check alike on their ShareDetailFrame: who
// may edit and delete, the comment tab's label, and the delete confirmation cancelled or
// refused.

#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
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

#include <functional>
#include <memory>

namespace zorvu::test {

// The window a detail dialog opens over, the notices raised meanwhile and what the dialog's
// callback heard.
struct DetailHarness {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QSignalSpy> errors;
    std::unique_ptr<QSignalSpy> successes;
    QList<bool> callbacks;

    // Call with QVERIFY.
    bool start()
    {
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        window->show();
        errors = std::make_unique<QSignalSpy>(&errAlert(), &Notice::notified);
        successes = std::make_unique<QSignalSpy>(&successAlert(), &Notice::notified);
        callbacks.clear();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Closes the window and waits for the dialog's requests to end.
    void stop()
    {
        window.reset();
        QTRY_COMPARE(getApiDio().activeCalls(), 0);
        errors.reset();
        successes.reset();
    }

    std::function<void(bool)> recorder()
    {
        return [this](bool changed) { callbacks << changed; };
    }
};

// Opens the dialog and waits for its load; null when it did not load.
template <typename Dialog>
Dialog* openLoaded(Dialog* dialog)
{
    dialog->openOnce();
    if (!QTest::qWaitFor([dialog] { return dialog->isLoaded(); }, 20000))
        return nullptr;
    return dialog;
}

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

// Either way the confirmation's answer leaves the dialog open; a refusal shows the
// service's `refusal` and leaves the confirmation open for another try.
inline void checkDetailDeleteNotDone(FakeService& service, const QString& deletePath, const QSignalSpy& errors,
                                     const QString& refusal, const QPointer<ContentDialog>& dialog,
                                     const QPointer<ContentDialog>& alert, bool confirm)
{
    const auto errorTexts = [&errors] {
        QStringList list;
        for (const auto& args : errors)
            list << args.at(0).toString();
        return list;
    };
    if (!confirm) {
        alert->button(ContentDialog::Result::Close)->click();
        QTRY_VERIFY(!alert);
        QVERIFY(dialog && dialog->isOpen());
        QCOMPARE(service.requestCountTo(deletePath), 0);
        return;
    }
    alert->button(ContentDialog::Result::Primary)->click();
    QVERIFY(service.waitForRequestsTo(deletePath, 1, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(errorTexts(), QStringList{refusal}, 20000);
    QVERIFY(alert && alert->isOpen());
    QVERIFY(dialog && dialog->isOpen());
    QVERIFY(alert->button(ContentDialog::Result::Primary)->isEnabled());
}

} // namespace zorvu::test
