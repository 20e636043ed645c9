#pragma once

// What the share dialog tests set up alike: the window a dialog opens over, the notices
// raised meanwhile and what the dialog's callback heard.

#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"

#include <QList>
#include <QSignalSpy>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace zorvu::test {

// The texts a notice spy heard, oldest first.
inline QStringList noticeTexts(const QSignalSpy& spy)
{
    QStringList list;
    for (const auto& args : spy)
        list << args.at(0).toString();
    return list;
}

struct DialogHarness {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QSignalSpy> errors;
    std::unique_ptr<QSignalSpy> successes;
    QList<bool> callbacks;

    // Call with QVERIFY.
    bool start(QSize size = QSize(1200, 800))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        window->show();
        errors = std::make_unique<QSignalSpy>(&errAlert(), &Notice::notified);
        successes = std::make_unique<QSignalSpy>(&successAlert(), &Notice::notified);
        callbacks.clear();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Closes the window and waits for the dialog's requests and downloads to end.
    void stop()
    {
        window.reset();
        QTRY_COMPARE(getDownloadDio().activeCalls(), 0);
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

} // namespace zorvu::test
