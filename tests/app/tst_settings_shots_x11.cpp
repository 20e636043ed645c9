// The settings page and the profile dialog on a real X server (run under Xvfb), in both
// languages at the largest and the smallest window: nothing squeezed below its text, and a
// picture of each in the build folder.

#include "app/home_frame.h"
#include "app/login/member_set_info_dialog.h"
#include "app/router.h"
#include "app/settings_page.h"
#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/account/token_store.h"
#include "fake_hosts.h"
#include "screenshots.h"
#include "support/memory_token_store.h"
#include "ui/app_theme.h"
#include "ui/drop_down_button.h"
#include "ui/toggle_switch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// Visible labels and buttons narrower than their text, by name or text.
QStringList squeezed(const QWidget* root)
{
    QStringList found;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        // Only labels and buttons count, and only those that would be visible with root shown;
        // isVisibleTo does not care whether root itself is on screen yet.
        if (!w->isVisibleTo(root) || (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w)))
            continue;
        // Word-wrapping labels are skipped, since they can take a narrower width by breaking their
        // text over more lines.
        if (const auto* label = qobject_cast<const QLabel*>(w); label && label->wordWrap())
            continue;
        // Width is held against sizeHint and height against minimumSizeHint, each with one pixel
        // of slack: a 99-wide label with a hint of 100 passes, a 98-wide one is reported.
        if (w->width() + 1 < w->sizeHint().width() || w->height() + 1 < w->minimumSizeHint().height()) {
            const auto* label = qobject_cast<const QLabel*>(w);
            const auto* button = qobject_cast<const QAbstractButton*>(w);
            // Reads like "name 'text' 60x20 < 72x22", where both figures after '<' come from
            // sizeHint; w is a label or a button here, so one of the two casts holds.
            found << QStringLiteral("%1 '%2' %3x%4 < %5x%6")
                         .arg(w->objectName(), label ? label->text() : button->text())
                         .arg(w->width()).arg(w->height()).arg(w->sizeHint().width()).arg(w->sizeHint().height());
        }
    }
    return found;
}

// Encodes a size-by-size image of one solid colour as PNG bytes in memory, for the fake host to
// serve as the avatar.
QByteArray png(int size, QColor color)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each row opens the main frame on the settings route, checks and pictures the page, then opens
// the profile dialog over it and does the same; m_hosts serves the member info and the avatar for
// every row.
class TestSettingsShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHosts> m_hosts;

private slots:
    void initTestCase()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // Fails the whole test case unless there is a live X connection, since every row shows
        // real windows.
        QVERIFY2(x11 && x11->connection(), "needs an X server");
        // An in-memory token store goes in before the sign-in below, so that sign-in stores its
        // token there.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        m_hosts = std::make_unique<FakeHosts>();
        AppTheme::instance().apply(*qApp);
        TokenMapModel user;
        user.memberId = 10086;
        user.token = QStringLiteral("tok-shots");
        bool signedIn = false;
        // loginSuccess finishes through its callback, so the flag is polled until the callback has
        // run.
        tokenUserNotifier().loginSuccess(user, this, [&signedIn] { signedIn = true; });
        QTRY_VERIFY(signedIn);
        m_hosts->primary.on(QStringLiteral("/av.png"), FakeReply::bytes(png(256, QColor(200, 120, 40)), "image/png"));
        // The long name and homepage address put width on the dialog; the avatar URL points back
        // at /av.png on the same fake host.
        m_hosts->primary.on(QStringLiteral("/api/afdian/member/info"),
                            envelope({{"name", "魔兽老玩家"},
                                      {"homepage_url", "https://example.org/a-rather-long/homepage/address"},
                                      {"avatar", m_hosts->primary.baseUrl() + "/av.png"}}));
    }

    void pageAndDialog_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char* language : {"zh", "en"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 1920x1080").arg(language))) << language << QSize(1920, 1080);
            QTest::newRow(qPrintable(QStringLiteral("%1 1200x800").arg(language))) << language << QSize(1200, 800);
        }
    }
    void pageAndDialog()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // The locale is set before the route and the frame, so the page is built with that
        // language's text.
        AppTheme::instance().setLocale(QLocale(language));
        router().go(QStringLiteral("/settings"));
        MyHomePage frame;
        frame.resize(size);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        SettingsPage* page = nullptr;
        // The page can be found before it is built; the loop looks it up again and checks isBuilt
        // until both hold.
        QTRY_VERIFY((page = frame.findChild<SettingsPage*>()) && page->isBuilt());
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Pending events are handled so the picture and the size checks see the settled layout.
        QCoreApplication::processEvents();
        // For example "en" at 1200x800 gives en_1200x800, so the picture is
        // settings_en_1200x800.png.
        const QString tag = QStringLiteral("%1_%2x%3").arg(language).arg(size.width()).arg(size.height());
        saveScreenshot(&frame, QStringLiteral("settings_") + tag + QStringLiteral(".png"));
        const QStringList pageSqueezed = squeezed(page);
        QVERIFY2(pageSqueezed.isEmpty(), qPrintable(pageSqueezed.join(QStringLiteral("; "))));
        // Every row's controls stay inside the visible width.
        for (const char* name : {"openCacheDir", "languagePicker", "fontPicker", "betaSwitch", "updateLog", "homePageLink"}) {
            auto* w = page->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(w, name);
            // The control's origin mapped into the frame, with its own size, gives its rectangle
            // in frame coordinates, which must lie within the frame's rect.
            const QRect inFrame(w->mapTo(&frame, QPoint(0, 0)), w->size());
            QVERIFY2(frame.rect().contains(inFrame), name);
        }

        auto* dialog = MemberSetInfoDialog::showFor(&frame);
        // Waits up to ten seconds for the picker to hold one image, the avatar fetched from the
        // fake host.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->pickerController()->images().size(), 1, 10000);
        QTRY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("changeImage")));
        QCoreApplication::processEvents();
        saveScreenshot(&frame, QStringLiteral("profile_") + tag + QStringLiteral(".png"));
        const QStringList dialogSqueezed = squeezed(dialog->panel());
        QVERIFY2(dialogSqueezed.isEmpty(), qPrintable(dialogSqueezed.join(QStringLiteral("; "))));
        QVERIFY(frame.rect().contains(QRect(dialog->panel()->mapTo(&frame, QPoint(0, 0)), dialog->panel()->size())));
        // The dialog is deleted and the route sent back to the root so the next row starts from
        // the same state.
        delete dialog;
        router().go(QStringLiteral("/"));
    }
};

QTEST_MAIN(TestSettingsShotsX11)
#include "tst_settings_shots_x11.moc"
