#pragma once

// A description picture that downloads only when a test lets it, for the edit dialogs'
// tests of text typed while a picture loads.

#include "core/text/delta.h"
#include "sharing/description_images.h"
#include "support/share_record.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/quill_edit.h"
#include "ui/quill_text.h"

#include <QTest>
#include <QTextCursor>
#include <QThread>

#include <atomic>
#include <memory>

namespace zorvu::test {

// Stored pictures whose key begins with storedKey("late") answer once the returned flag is
// set; the picture time-outs are long enough for the hold on a loaded machine.
inline std::shared_ptr<std::atomic<bool>> holdLatePictures(TwoHosts& hosts)
{
    NetSettings settings = fakeNetSettings(hosts.primary, hosts.fallback);
    settings.staticTimeouts = {20000, 20000};
    setNetSettings(settings);
    auto release = std::make_shared<std::atomic<bool>>(false);
    hosts.primary.onPrefix("GET", kStorePath + storedKey("late"), [release](const FakeRequest&) {
        for (int i = 0; i < 3000 && !*release; ++i)
            QThread::msleep(5);
        return FakeReply::bytes(pngBytes(30, 20, Qt::blue), "image/png");
    });
    return release;
}

// Types "typed first" at the end of `editor` while its held storedKey("late.jpg") loads,
// then lets the picture come: it shows, and the typed text stays.
inline void typeWhileThePictureLoads(FakeService& service, QuillEdit* editor, std::atomic<bool>& release)
{
    const QString value = DescriptionImages::embedValue(storedKey("late.jpg"));
    QCOMPARE(pictureState(*editor, value), QuillDocument::PictureState::Loading);
    QuillText* text = editor->textArea();
    QTextCursor cursor = text->textCursor();
    cursor.movePosition(QTextCursor::End);
    text->setTextCursor(cursor);
    QTest::keyClicks(text, QStringLiteral("typed first"));
    QVERIFY(service.waitForRequestsTo(kStorePath + storedKey("late.jpg"), 1, 20000));
    release = true;
    QTRY_COMPARE_WITH_TIMEOUT(pictureState(*editor, value), QuillDocument::PictureState::Shown, 20000);
    QVERIFY(deltaToJson(editor->getContents()).contains(QStringLiteral("typed first")));
}

} // namespace zorvu::test
