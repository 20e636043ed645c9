// The development service, run in this process, against the launcher's sharing pages and
// dialogs as a newcomer uses them: a configuration share published from the demo backup
// with a picture and a character's settings, found among the user's own, edited, commented,
// liked and installed into a game folder; an add-on share published and installed; a macro
// published and edited; a share of each family read signed out; each deleted again; the
// service's refusals shown as the launcher's own notices, and what it makes of any
// character id a client sends. No notice of a failed call is raised on the way. Every service path the launcher's code names is
// answered with something other than 404, and every call made here is one of them. The
// pictures of each finished flow, at 1920x1080 and 1200x800, stay in the build folder.

#include "backup_routes.h"
#include "core/account/backup_list_mark.h"
#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/archive/tar_bz2.h"
#include "core/background_work.h"
#include "core/files/paths.h"
#include "core/gamedata/addons.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/settings/store.h"
#include "core/restore/restore_engine.h"
#include "dev_service.h"
#include "screenshots.h"
#include "sharing/add_dialog.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/dialog_harness.h"
#include "sharing/info_dialog.h"
#include "sharing/info_dialog_comment.h"
#include "sharing/macro_add_dialog.h"
#include "sharing/macro_info_dialog.h"
#include "sharing/macro_share_list.h"
#include "sharing/macro_update_dialog.h"
#include "sharing/picture_grid.h"
#include "sharing/share2_add_dialog.h"
#include "sharing/share2_add_dialog_tab_bar.h"
#include "sharing/share2_addons_list.h"
#include "sharing/share2_addons_table.h"
#include "sharing/share2_info_dialog.h"
#include "sharing/share2_install.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_install.h"
#include "sharing/share_list.h"
#include "sharing/share_page_loader.h"
#include "sharing/share_toolbar.h"
#include "sharing/update_dialog.h"
#include "support/download_fixture.h"
#include "support/fake_service.h"
#include "support/game_folder.h"
#include "support/manifest.h"
#include "support/memory_token_store.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/content_dialog.h"
#include "ui/elided_label.h"
#include "ui/file_pickers.h"
#include "ui/like_button.h"
#include "ui/menu_flyout.h"
#include "ui/multi_select_box.h"
#include "ui/progress_dialog.h"
#include "ui/quill_document.h"
#include "ui/quill_edit.h"
#include "ui/toggle_button_group.h"

#include <QAction>
#include <QImage>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTabBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <limits>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Flows find their own rows by exact title through rowTitled, which returns the first match. These
// titles are what tie a list row back to what a flow published. kEditedTitle is published a second
// time by the refusal flow, while the edited configuration share still exists, to bring on the
// duplicate-title notice.
const QString kConfigTitle = QStringLiteral("新人的团队副本界面配置");
const QString kEditedTitle = QStringLiteral("新人的团队副本界面配置 第二版");
const QString kAddonTitle = QStringLiteral("WeakAuras 与材质整合包");
const QString kMacroTitle = QStringLiteral("新人的一键打断宏");
const QString kEditedMacroTitle = QStringLiteral("新人的一键打断宏 改进版");
// Exact text of the entry choose() picks from the add dialogs' backup box; a box with no entry of
// this text fails the flow there.
const QString kDemoBackup = QStringLiteral("演示备份");
// The game folder's one character, whose settings a configuration install replaces.
const QString kLocalCharacter = QStringLiteral("WTF/Account/ACC1/本地服务器/本地角色");

// Answers the file dialogs without opening any. Single-file and folder picks answer with nothing,
// and a multi-file pick answers with `answer`, which a flow sets just before clicking a picture
// grid's pick tile. initTestCase installs it with setFilePickers and cleanupTestCase removes it.
struct PicturePickers : FilePickers {
    // Kept between flows: the configuration flow sets one picture here, and the refusal flow
    // replaces it with another before its own pick.
    QStringList answer;
    void openFile(QWidget*, const FileTypeGroup&, PickHandler done) override { done({}); }
    void openFolder(QWidget*, const QString&, PickHandler done) override { done({}); }
    void openFiles(QWidget*, const FileTypeGroup&, MultiPickHandler done) override { done(answer); }
};

// Turns Quill delta operations into one-line JSON text for an editor's setDeltaJson; one insert of
// "a\n" becomes [{"insert":"a\n"}].
QString compact(const QJsonArray& ops)
{
    return QString::fromUtf8(QJsonDocument(ops).toJson(QJsonDocument::Compact));
}

// The first row titled `title`, or an empty object.
QJsonObject rowTitled(const QList<QJsonObject>& rows, const QString& title)
{
    for (const QJsonObject& row : rows) {
        if (row.value("title").toString() == title)
            return row;
    }
    return {};
}

// Only what lies in the given trees (relative paths) of a folder.
Manifest treesOf(const QString& root, const QStringList& trees)
{
    // A path matches a tree when it equals the tree or lies below it after a slash: for the tree
    // "Fonts", both "Fonts" and "Fonts/x.ttf" match while "FontsOld/x.ttf" does not. The filter
    // answers false for a match and true otherwise, and every comparison applies the same trees to
    // both sides.
    return manifestOf(root, [trees](const QString& rel) {
        for (const QString& tree : trees) {
            if (rel == tree || rel.startsWith(tree + QLatin1Char('/')))
                return false;
        }
        return true;
    });
}

// Sends one request of the given method with an empty body and blocks in a local event loop until
// it finishes. The 20 s transfer timeout aborts a stalled call, which still ends the loop. The
// result is the HTTP status, or 0 when the reply carried none.
int statusOf(const QByteArray& method, const QString& address)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(20000);
    QNetworkReply* reply = network.sendCustomRequest(request, method, QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// The service paths the launcher's code names ("/api/..."): every literal of its sources,
// so a call added there is checked here without a list of its own.
QSet<QString> pathsInTheCode()
{
    QSet<QString> paths;
    // Captures "api/" and the letters, digits, underscores and slashes after it, behind a double
    // quote and an optional slash. Both "\"/api/share/save\"" and "\"api/share/save?x=1\"" give
    // /api/share/save, with the leading slash put back on insert.
    const QRegularExpression literal(QStringLiteral("\"/?(api/[A-Za-z0-9_/]+)"));
    // ZORVU_SOURCE_DIR comes from the build; every .cpp and .h below src, in any subfolder, is
    // read.
    QDirIterator it(QStringLiteral(ZORVU_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Comments name paths in passing ("/api/x" as an example).
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1String("//")))
                continue;
            // globalMatch finds each literal on a line, and the set keeps one copy of a path that
            // is named in many places.
            for (const QRegularExpressionMatch& m : literal.globalMatch(line))
                paths.insert(QLatin1Char('/') + m.captured(1));
        }
    }
    return paths;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and the flows build on one
// another. The publish flows fill the three ids, the refusal and deletion flows use them, and the
// last slot reads the request log that every flow before it added to. All of them share one
// window, one fake service, one game folder and one signed-in state.
class TestDevServiceSharing : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_program;
    // Serves the dev service's routes. Its request log is cleared at the end of initTestCase and
    // read through requestCountTo and by the last slot.
    std::unique_ptr<FakeService> m_service;
    // Holds storageFolder(), where registerDevService keeps what is uploaded and where unpackAs
    // reads the archives back from.
    QTemporaryDir m_storage;
    // Folder for the one-colour images picture() writes for the pickers to hand over.
    QTemporaryDir m_pictures;
    // Built in initTestCase. Its executable path is stored as the game path, so installs write
    // into it and the install checks read it.
    std::unique_ptr<GameFolder> m_game;
    PicturePickers m_pickers;
    // Owns the window the pages live in and the lists of error and success notices that every flow
    // inspects.
    DialogHarness m_ui;
    // Set on the window, it holds the three share pages, and showPage switches between them. Pages
    // added here become children of the window.
    QStackedLayout* m_pages = nullptr;
    // Replaced by reopenSharePages, which deletes the old widgets, so these pointers change during
    // the run.
    share::ShareList* m_configList = nullptr;
    share2::ShareAddonsList* m_addonList = nullptr;
    macro::ShareMacroList* m_macroList = nullptr;
    // The ids of what this test published.
    qint64 m_configId = 0;
    // Each id stays 0 until its publish flow reads it from a list row. The refusal and deletion
    // flows check for non-zero first, so they fail at once when a publish flow did not get that
    // far.
    qint64 m_addonId = 0;
    qint64 m_macroId = 0;

    // A folder below the temporary dir rather than the dir itself; registerDevService and unpackAs
    // both build on this same path.
    QString storageFolder() const { return m_storage.filePath(QStringLiteral("storage")); }

    // Feeds a token record to the login notifier as a sign-in would. The uuid pads the member id
    // to twelve digits, so 10001 ends in "000000010001". The token text "dev-token-<id>" is the
    // same text callAs sends as its authorization header. Waits for the success callback, then
    // checks the current token.
    void signInAs(qint64 memberId, int level)
    {
        const auto user = TokenMapModel::fromJson(QJsonObject{
            {"member_id", memberId}, {"uuid", QStringLiteral("6f1c2d3e-0000-4000-8000-%1").arg(memberId, 12, 10, QChar('0'))},
            {"token", QStringLiteral("dev-token-%1").arg(memberId)}, {"name", QStringLiteral("成员%1").arg(memberId)},
            {"level", level}, {"expire", 4102444800LL}, {"refreshExpire", 4102444800LL}});
        QVERIFY(user.has_value());
        bool done = false;
        tokenUserNotifier().loginSuccess(*user, this, [&] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(currentToken(), QStringLiteral("dev-token-%1").arg(memberId));
    }

    // Waits up to 20 s for a Dialog below the window that reports itself open, and gives null on
    // timeout, which callers turn into a QVERIFY failure. findChild returns a single match, so a
    // leftover dialog of the same type could be the one picked.
    template <typename Dialog>
    Dialog* opened()
    {
        Dialog* dialog = nullptr;
        const bool open = QTest::qWaitFor([&] {
            dialog = m_ui.window->findChild<Dialog*>();
            return dialog && dialog->isOpen();
        }, 20000);
        return open ? dialog : nullptr;
    }

    // The dialog opened last, once it has loaded.
    template <typename Dialog>
    Dialog* loaded()
    {
        // Then waits up to a further 20 s for isLoaded. It gives null when either wait runs out,
        // so the caller never drives a half-filled dialog.
        Dialog* dialog = opened<Dialog>();
        if (!dialog || !QTest::qWaitFor([dialog] { return dialog->isLoaded(); }, 20000))
            return nullptr;
        return dialog;
    }

    // Opens the box's popup, waits for it to show, and activates the entry whose text equals
    // `text` exactly; with no such entry the test fails with that text in the message.
    void choose(ComboBox* box, const QString& text)
    {
        box->click();
        QTRY_VERIFY(box->popup()->isOpen());
        for (QAction* a : box->popup()->items()) {
            if (a->text() == text) {
                box->popup()->activate(a);
                return;
            }
        }
        QFAIL(qPrintable("no entry " + text));
    }

    // Writes a 640×400 image of one colour under `name` in the pictures folder, with its format
    // taken from the file suffix; gives an empty path when saving fails.
    QString picture(const QString& name, const QColor& colour)
    {
        QImage image(640, 400, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_pictures.filePath(name);
        return image.save(path) ? path : QString();
    }

    // True only when no API call, no download call and no background task is running. shoot and
    // cleanup wait for it, so a picture or the next flow never lands in the middle of a request.
    static bool settled()
    {
        return getApiDio().activeCalls() == 0 && getDownloadDio().activeCalls() == 0
               && backgroundPool().activeThreadCount() == 0;
    }

    // The shown page, at both sizes, with what is open over it, once its pictures are in.
    void shoot(const QString& flow)
    {
        // 1200×800 comes last because it is the size the harness starts with, so the window is
        // back at that size for whatever follows.
        for (const QSize& size : {QSize(1920, 1080), QSize(1200, 800)}) {
            m_ui.window->resize(size);
            QTRY_COMPARE(m_ui.window->size(), size);
            // A resize can start new loads of pictures and layouts, so the shot waits up to 20 s
            // for them.
            QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
            // Layouts settle over a few rounds of posted events, a level of nesting each.
            for (int i = 0; i < 20; ++i) {
                // Only layout requests are sent first, then the rest of the queue; twenty rounds
                // cover the nesting depth of these pages.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            // File names read like devservice_config_publish_1920x1080.png.
            saveScreenshot(m_ui.window.get(), QStringLiteral("devservice_%1_%2x%3.png").arg(flow).arg(size.width()).arg(size.height()));
        }
    }

    void showPage(QWidget* page)
    {
        m_pages->setCurrentWidget(page);
        // Lets the events the switch queued run before the flow goes on to drive the page.
        QCoreApplication::processEvents();
    }

    // The archive of a storage key, unpacked as an install lays it out below `root`.
    void unpackAs(const QString& awsKey, const QString& target, const QString& fileName = {}, const QString& filter = {})
    {
        // The archive is found inside the storage folder by storedArchiveName of the key. `filter`
        // limits what is unpacked (the character item passes "SavedVariables"), and `fileName`
        // picks one file (the font item passes its name).
        const ExtractResult r = extractTarBz2ToDIr(storageFolder() + QLatin1Char('/') + storedArchiveName(awsKey), target, filter, fileName);
        QVERIFY2(r.ok, qPrintable(r.summary()));
    }

    // Whether `done` came true before a notice of a failure did.
    bool finishes(const std::function<bool()>& done)
    {
        // A notice ends the wait early; which came first is read again below.
        static_cast<void>(QTest::qWaitFor([&] { return done() || !m_ui.errors->isEmpty(); }, 120000));
        // Read again after the wait: true whenever the success holds now, even if a failure notice
        // came as well, and false when 120 s passed with neither.
        return done();
    }

    // Installs the configuration share the detail dialog shows, into the game folder, its
    // character's settings over the one local account's.
    void installConfiguration(share::InfoDialog* info)
    {
        // The install dialog is expected to offer the settings row ticked, with the game folder's
        // one account ACC1 listed and selected. The flow then waits up to 120 s for the success
        // notice and prints any failure notices if it does not come.
        info->installButton()->click();
        QPointer<share::InstallDialog> install = opened<share::InstallDialog>();
        QVERIFY(install);
        QTRY_VERIFY_WITH_TIMEOUT(install->controller()->isLoaded(), 20000);
        QVERIFY(install->controller()->isTicked(share::InstallRow::Wtf));
        QCOMPARE(install->controller()->names(share::InstallRow::Wtf), QStringList{"ACC1"});
        QCOMPARE(install->controller()->selectedAccounts(), 1);
        install->installButton()->click();
        QVERIFY2(finishes([&] { return noticeTexts(*m_ui.successes).contains("配置分享安装成功"); }),
                 qPrintable(noticeTexts(*m_ui.errors).join('\n')));
        // The QPointer turns null when the dialog is deleted, which is how its closing after a
        // success is seen.
        QTRY_VERIFY(!install);
    }

    // Installs the add-on share of the detail dialog: forced over what `conflicts` names.
    void installAddon(share2::InfoDialog* info, const QString& conflicts = {})
    {
        // With `conflicts` empty, no dialog is awaited and the install is expected to go straight
        // through. Otherwise the conflict view's text must equal `conflicts` exactly; it is
        // photographed, and the primary button forces the install over the named add-ons.
        info->installButton()->click();
        if (!conflicts.isEmpty()) {
            QPointer<share2::InstallDialog> install = opened<share2::InstallDialog>();
            QVERIFY(install);
            // The `!install ||` part ends the wait if the dialog is deleted first, so the QVERIFY
            // after it fails plainly instead of the next line using a null pointer.
            QTRY_VERIFY_WITH_TIMEOUT(!install || install->showsConflicts(), 20000);
            QVERIFY(install);
            QCOMPARE(install->conflictViewText(), conflicts);
            shoot(QStringLiteral("addon_conflict"));
            install->button(ContentDialog::Result::Primary)->click();
        }
        QVERIFY2(finishes([&] { return noticeTexts(*m_ui.successes).contains("插件安装成功"); }),
                 qPrintable(noticeTexts(*m_ui.errors).join('\n')));
        QTRY_VERIFY(!m_ui.window->findChild<share2::InstallDialog*>());
    }

    // The game's add-on and font folders and the local character's settings hold what the
    // share's archives hold, nothing else.
    void checkConfigurationInstalled(const QJsonArray& items)
    {
        // Rebuilds the expected tree from the share's own archives. Kind 1 unpacks under
        // Interface/AddOns/<name>, kind 3 unpacks only SavedVariables into the local character,
        // kind 5 unpacks only the named file into Fonts, and any other kind fails the test. The
        // three trees' manifests must then be equal, so anything else left there, such as
        // OldAddon, old.ttf or Old.lua from initTestCase, fails the check.
        QTemporaryDir expected;
        for (const QJsonValue& v : items) {
            const QJsonObject item = v.toObject();
            const QString key = item.value("aws_key").toString();
            switch (item.value("type").toInt()) {
            case 1: unpackAs(key, expected.filePath("Interface/AddOns/" + item.value("name").toString())); break;
            case 3: unpackAs(key, expected.filePath(kLocalCharacter), {}, QStringLiteral("SavedVariables")); break;
            case 5: unpackAs(key, expected.filePath("Fonts"), item.value("name").toString()); break;
            default: QFAIL(qPrintable("an item of kind " + QString::number(item.value("type").toInt())));
            }
        }
        const QStringList trees{QStringLiteral("Interface/AddOns"), QStringLiteral("Fonts"), kLocalCharacter + QStringLiteral("/SavedVariables")};
        const Manifest want = treesOf(expected.path(), trees);
        const Manifest got = treesOf(m_game->root(), trees);
        QVERIFY2(got == want, qPrintable(manifestDiff(want, got)));
    }

    // Each folder of the add-on share `record` (named `trees`) as its archive holds it, with
    // the link to the share beside.
    void checkAddonInstalled(const QJsonObject& record, const QStringList& trees)
    {
        // Kind 1 lands under Interface/AddOns/<name>, and every other kind under Interface/<name>.
        // Beside each folder the expected tree gets a version2.txt holding the share's time and
        // id, for example {"time":T,"id":N}, so the install must have written the same marker for
        // the manifests to match.
        QTemporaryDir expected;
        QStringList installed;
        for (const QJsonValue& v : record.value("infos").toArray()) {
            const QJsonObject item = v.toObject();
            const QString tree = (item.value("type").toInt() == 1 ? QStringLiteral("Interface/AddOns/") : QStringLiteral("Interface/"))
                                 + item.value("name").toString();
            unpackAs(item.value("aws_key").toString(), expected.filePath(tree));
            QFile marker(expected.filePath(tree + "/version2.txt"));
            QVERIFY(marker.open(QIODevice::WriteOnly));
            marker.write(QStringLiteral("{\"time\":%1,\"id\":%2}")
                             .arg(record.value("time").toInteger())
                             .arg(record.value("id").toInteger())
                             .toUtf8());
            installed << tree;
        }
        // The record's items must come in the same order as the caller's `trees`, and there must
        // be no more of them.
        QCOMPARE(installed, trees);
        const Manifest want = treesOf(expected.path(), trees);
        const Manifest got = treesOf(m_game->root(), trees);
        QVERIFY2(got == want, qPrintable(manifestDiff(want, got)));
    }

    // A call straight to the service as `member`, as any client may make it: a JSON body, or
    // form fields. The reply's envelope; an empty object when there was none.
    QJsonObject callAs(qint64 member, const QString& path, const QJsonObject& json, const QByteArray& form = {})
    {
        // A null `form` (the default) sends the JSON body. Passing "" gives an empty but non-null
        // array, so the call goes out as an empty form, as firstBackupOf does.
        QNetworkAccessManager network;
        QNetworkRequest request(m_service->url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, form.isNull() ? "application/json" : "application/x-www-form-urlencoded");
        request.setRawHeader("authorization", "dev-token-" + QByteArray::number(member));
        QNetworkReply* reply = network.post(request, form.isNull() ? QJsonDocument(json).toJson(QJsonDocument::Compact) : form);
        // Waits up to 20 s. A reply that did not finish, or is not JSON, leaves an empty object,
        // so a caller reading "code" sees 0.
        static_cast<void>(QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000));
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return envelope;
    }

    // The member's first backup row; an empty object when they have none.
    QJsonObject firstBackupOf(qint64 member)
    {
        // Posts an empty form, so no paging fields are sent; the rows come from the envelope's
        // "content" array.
        const QJsonArray rows = callAs(member, QStringLiteral("/api/backup/list"), {}, "").value("content").toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }

    // The id of the first item of `kind` in a backup row.
    static qint64 itemOfKind(const QJsonObject& backup, int kind)
    {
        // Returns 0 when the row has no item of that kind; callers check for a positive id.
        for (const QJsonValue& v : backup.value("infos").toArray()) {
            if (v.toObject().value("type").toInt() == kind)
                return v.toObject().value("id").toInteger();
        }
        return 0;
    }

    // The demo user's own configuration share titled `title`, as the service lists it.
    QJsonObject ownShareTitled(const QString& title)
    {
        // Asks as 10001 for the first page of up to 30 own shares, with the search field `ss` set
        // to the percent-encoded title. rowTitled then keeps only an exact match: an answer that
        // also holds longer titles still yields the right row, and an empty object comes back when
        // none matches.
        const QJsonObject reply = callAs(10001, QStringLiteral("/api/share/page_my"), {},
                                         "my=1&orderBy=3&page_num=0&page_size=30&client_version_id=0&ss=" + QUrl::toPercentEncoding(title));
        return rowTitled([&reply] {
            QList<QJsonObject> rows;
            for (const QJsonValue& v : reply.value("content").toObject().value("list").toArray())
                rows << v.toObject();
            return rows;
        }(), title);
    }

    // The detail `frame` shows, opened by someone signed out: it asked whether they like the
    // share (the `likeCheck` calls grew) and raised no notice; a tap on the heart asks them
    // to sign in and likes nothing. Closes it.
    void checkSignedOutDetail(ShareDetailFrame* frame, const QString& likeCheck, int likeChecksBefore)
    {
        // The count must have grown past the value taken before the dialog opened, so a check
        // answered from earlier state does not pass. The heart is clicked only once the button is
        // idle. The expected answer is exactly the sign-in notice with the like left unset, and
        // the notice is cleared so later failure checks start empty.
        QVERIFY(m_service->requestCountTo(likeCheck) > likeChecksBefore);
        expectNoFailure();
        LikeButton* like = frame->likeButton();
        QVERIFY(like);
        QTRY_VERIFY(!like->isWaiting() && !like->isAnimating());
        QVERIFY(!like->isLiked());
        like->heart()->click();
        QTRY_COMPARE(noticeTexts(*m_ui.errors), QStringList{"请先登录"});
        QVERIFY(!like->isLiked());
        m_ui.errors->clear();
        frame->closeCross()->click();
    }

    // The storage pictures `root` holds that have not come in (a file in the image cache)
    // within the wait: none, once all have.
    static QStringList picturesMissingIn(QWidget* root)
    {
        // A picture counts as in when its local path is set and that file exists; the loop waits
        // up to 20 s and returns the storage keys still missing. A root with no picture at all
        // gives a one-entry list, so a QCOMPARE against an empty list fails rather than passing on
        // nothing.
        const QList<AwsImage*> pictures = root->findChildren<AwsImage*>();
        if (pictures.isEmpty())
            return {QStringLiteral("no picture at all")};
        QStringList missing;
        static_cast<void>(QTest::qWaitFor([&] {
            missing.clear();
            for (AwsImage* picture : pictures) {
                if (picture->localPath().isEmpty() || !QFileInfo::exists(picture->localPath()))
                    missing << picture->awsKey();
            }
            return missing.isEmpty();
        }, 20000));
        return missing;
    }

    // The pictures of `keys` (a list, or its JSON text) not in the image cache within the
    // wait: none, once all are.
    static QStringList uncached(const QJsonValue& keys)
    {
        // "delta_images" may arrive as an array or as the JSON text of one; "[\"a.png\"]" parses
        // to one key. Text that is not a JSON array gives an empty list, and so the "no picture at
        // all" entry.
        const QJsonArray list = keys.isArray() ? keys.toArray() : QJsonDocument::fromJson(keys.toString().toUtf8()).array();
        if (list.isEmpty())
            return {QStringLiteral("no picture at all")};
        QStringList missing;
        static_cast<void>(QTest::qWaitFor([&] {
            missing.clear();
            for (const QJsonValue& key : list) {
                if (!QFileInfo::exists(AwsImage::cachePath(key.toString())))
                    missing << key.toString();
            }
            return missing.isEmpty();
        }, 20000));
        return missing;
    }

    // The order is config, add-on, macro; openSharePages and reopenSharePages both walk it.
    QList<QWidget*> sharePages() const { return {m_configList, m_addonList, m_macroList}; }

    // The three share sections, as after a start.
    void openSharePages()
    {
        // Makes new page objects each time and adds them to the stack; initTestCase creates the
        // first set once the window exists.
        m_configList = new share::ShareList;
        m_addonList = new share2::ShareAddonsList;
        m_macroList = new macro::ShareMacroList;
        for (QWidget* page : sharePages())
            m_pages->addWidget(page);
    }

    // The three share sections opened anew: no view keeps a picture.
    void reopenSharePages()
    {
        // Each page leaves the stack before it is deleted. The replacements start with nothing
        // loaded and no picture held, which the signed-out flow needs after it empties the image
        // cache.
        for (QWidget* page : sharePages()) {
            m_pages->removeWidget(page);
            delete page;
        }
        openSharePages();
    }

    // Fails with every error notice printed, one per line, when any was raised since the last
    // clear.
    void expectNoFailure()
    {
        QVERIFY2(m_ui.errors->isEmpty(), qPrintable(noticeTexts(*m_ui.errors).join('\n')));
    }

    // Deletes the share shown by the detail dialog through its delete button.
    void deleteThrough(ShareDetailFrame* frame)
    {
        // The success list is cleared just before confirming, so exactly one success notice, the
        // deletion's, is expected within 20 s.
        QVERIFY(frame->deleteButton());
        frame->deleteButton()->click();
        QTRY_VERIFY(frame->deleteDialog() && frame->deleteDialog()->isOpen());
        m_ui.successes->clear();
        frame->deleteDialog()->button(ContentDialog::Result::Primary)->click();
        QTRY_COMPARE_WITH_TIMEOUT(noticeTexts(*m_ui.successes), QStringList{"删除成功"}, 20000);
    }

private slots:
    void initTestCase()
    {
        // Texts load in Chinese, so the notices compared below read as the launcher shows them
        // there.
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        AppTheme::instance().apply(*qApp);
        // Installed before any dialog exists, so no picture pick can reach a real file dialog.
        setFilePickers(&m_pickers);
        m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
        QVERIFY(m_program->isValid());
        startPolling();
        QVERIFY(m_storage.isValid() && m_pictures.isValid());

        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->isListening());
        // The dev service's routes go onto the fake service, the network settings are then built
        // from it, and API calls get 20 s timeouts.
        registerDevService(*m_service, m_service->baseUrl(), storageFolder());
        NetSettings s = fakeNetSettings(*m_service, *m_service);
        s.apiTimeouts = {20000, 20000};
        setNetSettings(s);
        setEndpointIndex(1);
        // Tokens live in a MemoryTokenStore with shared state of its own.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        // The demo backup is of the release the launcher starts with.
        setCurrentClientVersionType(ClientType::V114);
        // Every archive and picture comes from this run's service, none from a cache.
        QDir(getBackupRecoverTempDir()).removeRecursively();
        QDir(getCacheImageDir()).removeRecursively();
        Store::getInstance().setInt(StoreKeys::showCase, 5);

        // Starts the game folder with two add-ons (OldAddon and WeakAuras), one font, and account
        // ACC1 with one character and an Old.lua in its settings. WeakAuras gives the add-on flow
        // its conflict. The old add-on, font and settings file must be gone after a configuration
        // install for checkConfigurationInstalled to pass.
        m_game = std::make_unique<GameFolder>();
        m_game->addon(QStringLiteral("OldAddon"))
            .addon(QStringLiteral("WeakAuras"))
            .font(QStringLiteral("old.ttf"), "old font")
            .account(QStringLiteral("ACC1"))
            .character(QStringLiteral("ACC1"), QStringLiteral("本地服务器"), QStringLiteral("本地角色"))
            .file(kLocalCharacter + QStringLiteral("/SavedVariables/Old.lua"), "OldCharacter = {}\n");
        // The game path is stored under the key for the release set a few lines above.
        Store::getInstance().setString(StoreKeys::clientPath_114, m_game->exePath());
        // 10001 owns the demo backup the publish flows choose from; init signs this member in
        // again whenever a flow changed the token.
        signInAs(10001, 1);
        setBackupListDirty(true);

        // The harness starts at 1200×800, and the pages are stacked directly on its window.
        QVERIFY(m_ui.start(QSize(1200, 800)));
        m_pages = new QStackedLayout(m_ui.window.get());
        openSharePages();
        // Cleared last, so the request log the final slot reads starts from here.
        m_service->clearRequests();
    }

    void cleanupTestCase()
    {
        // Stops the harness, then waits up to 30 s for restore runs started by the installs before
        // the pickers are removed.
        m_ui.stop();
        QTRY_COMPARE_WITH_TIMEOUT(RestoreEngine::instance().activeRuns(), 0, 30000);
        setFilePickers(nullptr);
    }

    void init()
    {
        // The refusal flow signs in as 20002 and the signed-out flow signs out, so each later flow
        // starts as 10001 again. Both notice lists are emptied so the flow sees only its own
        // notices.
        if (currentToken() != QStringLiteral("dev-token-10001"))
            signInAs(10001, 1);
        m_ui.errors->clear();
        m_ui.successes->clear();
    }

    // A flow that failed half-way leaves no dialog behind for the next to find.
    void cleanup()
    {
        // Deletion is deferred, so the loop waits until no ContentDialog is left, then waits up to
        // 30 s for calls and tasks still running.
        for (ContentDialog* dialog : m_ui.window->findChildren<ContentDialog*>())
            dialog->deleteLater();
        QTRY_VERIFY(m_ui.window->findChildren<ContentDialog*>().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
    }

    // The id it records and the edited share it leaves behind are used by the refusal and deletion
    // flows.
    void aConfigurationShareFromPublishToInstall()
    {
        showPage(m_configList);
        m_configList->publish();
        QPointer<share::AddDialog> add = loaded<share::AddDialog>();
        QVERIFY(add);
        choose(add->backupBox(), kDemoBackup);
        share::AddDialogTabBar* picker = add->contentPicker();
        QVERIFY(picker);
        // Every add-on and font entry of the demo backup is ticked; the five items checked after
        // the install come from these ticks and the character.
        for (CheckBox* tick : picker->ticks(share::AddDialogTabBar::Addons) + picker->ticks(share::AddDialogTabBar::Fonts))
            tick->click();
        // The demo backup's one character, as its settings.
        QCOMPARE(picker->tabText(share::AddDialogTabBar::Wtf), QStringLiteral("WTF配置 1"));
        QCOMPARE(picker->characters().size(), 1);
        QCOMPARE(picker->characters().first()->text(), QStringLiteral("DEMO - 演示服务器 - 演示角色"));
        picker->characters().first()->click();
        // A click on the character entry sets a positive character id in the dialog.
        QVERIFY(add->characterId() > 0);
        // The pickers' answer must be set before the tile is clicked; the grid then holds exactly
        // one picture.
        m_pickers.answer = {picture(QStringLiteral("showcase.png"), QColor("#2563eb"))};
        add->pictureGrid()->pickTile()->click();
        QCOMPARE(add->pictures()->images().size(), 1);
        add->titleEdit()->setText(kConfigTitle);
        add->editor()->setDeltaJson(compact({QJsonObject{{"insert", QStringLiteral("从演示备份分享的插件和字体。\n")}}}));
        add->publicButton()->click();
        // The picker shows the character chosen.
        picker->tabBar()->setCurrentIndex(share::AddDialogTabBar::Wtf);
        // Scrolls the dialog body to the picker, so the screenshot shows the character chosen.
        add->findChild<QScrollArea*>(QStringLiteral("shareAddBody"))->ensureWidgetVisible(picker);
        shoot(QStringLiteral("config_publish"));
        add->publishButton()->click();
        // The dialog goes away on a successful publish, and the QPointer turns null within 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(!add, 30000);
        QVERIFY(noticeTexts(*m_ui.successes).contains("发布成功"));

        // Among the user's own ("我发布的") once the list has reloaded.
        QTRY_COMPARE(m_configList->mine(), 1);
        // The row appears only after the list reloads; its id is what the later flows use.
        QTRY_VERIFY_WITH_TIMEOUT(!rowTitled(m_configList->loader()->rows(), kConfigTitle).isEmpty(), 20000);
        m_configId = rowTitled(m_configList->loader()->rows(), kConfigTitle).value("id").toInteger();
        QVERIFY(m_configId > 0);
        QCOMPARE(rowTitled(m_configList->loader()->rows(), kConfigTitle).value("share_type").toInt(), 2);
        expectNoFailure();
        shoot(QStringLiteral("config_published"));

        // The title edited.
        m_configList->openShare(m_configId);
        QPointer<share::InfoDialog> info = loaded<share::InfoDialog>();
        QVERIFY(info);
        QCOMPARE(info->frame()->titleLabel()->fullText(), kConfigTitle);
        // The update dialog opens filled from the share, with the old title and its one picture.
        info->frame()->editButton()->click();
        QPointer<share::UpdateDialog> edit = loaded<share::UpdateDialog>();
        QVERIFY(edit);
        QCOMPARE(edit->titleEdit()->text(), kConfigTitle);
        QCOMPARE(edit->pictures()->images().size(), 1);
        edit->titleEdit()->setText(kEditedTitle);
        // The details button saves the title and pictures. The list then reloads with the new
        // title and the same share type.
        edit->detailsButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!edit, 30000);
        QVERIFY(noticeTexts(*m_ui.successes).contains("修改资料成功"));
        QTRY_VERIFY_WITH_TIMEOUT(!rowTitled(m_configList->loader()->rows(), kEditedTitle).isEmpty(), 20000);
        QCOMPARE(rowTitled(m_configList->loader()->rows(), kEditedTitle).value("share_type").toInt(), 2);

        // A comment and a like, kept by the service for the next opening.
        m_configList->openShare(m_configId);
        info = loaded<share::InfoDialog>();
        QVERIFY(info);
        QCOMPARE(info->frame()->titleLabel()->fullText(), kEditedTitle);
        InfoDialogCommentPage* comments = info->frame()->commentPage();
        // Waits for the comment page to be ready before typing, then expects exactly one comment
        // after sending.
        QTRY_VERIFY(comments->isReady());
        comments->input()->setText(QStringLiteral("很实用的配置，谢谢分享！"));
        comments->sendButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(comments->comments().size(), 1, 20000);
        LikeButton* like = info->frame()->likeButton();
        // The like button may still be loading its first state. Clicking only when it is idle and
        // not liked makes the tap a like rather than an unlike.
        QTRY_VERIFY(!like->isWaiting() && !like->isAnimating());
        QVERIFY(!like->isLiked());
        like->heart()->click();
        QTRY_VERIFY_WITH_TIMEOUT(like->isLiked() && !like->isWaiting(), 20000);
        // Closing and reopening makes the dialog read the like, the count and the comments from
        // the service again, rather than keep what it showed.
        info->frame()->closeCross()->click();
        QTRY_VERIFY(!info);
        m_configList->openShare(m_configId);
        info = loaded<share::InfoDialog>();
        QVERIFY(info);
        QTRY_VERIFY_WITH_TIMEOUT(info->frame()->likeButton()->isLiked(), 20000);
        // Exactly one like: the one just given.
        QCOMPARE(info->frame()->likeButton()->count(), std::optional<qint64>(1));
        QCOMPARE(info->frame()->record().value("comment_num").toInteger(), 1);
        info->frame()->tabs()->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(info->frame()->commentPage()->comments().size(), 1, 20000);
        QCOMPARE(info->frame()->commentPage()->comments().first().value("content").toString(), QStringLiteral("很实用的配置，谢谢分享！"));
        expectNoFailure();
        shoot(QStringLiteral("config_commented"));
        info->frame()->tabs()->setCurrentIndex(0);

        // Installed into the game folder: its add-ons, fonts and character's settings are the
        // share's archives.
        const QJsonArray items = info->frame()->record().value("infos").toArray();
        QCOMPARE(items.size(), 5);   // three add-ons, the font and the character's settings
        // The character's settings are the record's last item, and its character name is the one
        // chosen in the picker.
        const QJsonObject character = items.last().toObject();
        QCOMPARE(character.value("type").toInt(), 3);
        QCOMPARE(character.value("char_name").toString(), QStringLiteral("演示角色"));
        QCOMPARE(info->frame()->record().value("wtf_num").toInt(), 1);
        QCOMPARE(info->countLabel(1)->text(), QStringLiteral("WTF配置: 1"));
        installConfiguration(info);
        // A failure inside the install helper returns only from the helper, so the flow stops here
        // before comparing files.
        if (QTest::currentTestFailed())
            return;
        checkConfigurationInstalled(items);
        // A plain presence check on a known add-on file, next to the manifest comparison.
        QVERIFY(treesOf(m_game->root(), {"Interface/AddOns"}).contains(QStringLiteral("Interface/AddOns/WeakAuras/WeakAuras.toc")));
        // The download was counted.
        info->frame()->closeCross()->click();
        QTRY_VERIFY(!info);
        m_configList->openShare(m_configId);
        info = loaded<share::InfoDialog>();
        QVERIFY(info);
        // Reopened, the record shows one download for the one install.
        QCOMPARE(info->frame()->record().value("download_num").toInteger(), 1);
        expectNoFailure();
        shoot(QStringLiteral("config_installed"));
        info->frame()->closeCross()->click();
        QTRY_VERIFY(!info);
    }

    // The id it records is used by the deletion flow, and the install meets the WeakAuras already
    // in the game folder.
    void anAddonSharePublishedAndInstalled()
    {
        showPage(m_addonList);
        // The table is created later than the page, so the flow waits for it before publishing.
        QTRY_VERIFY_WITH_TIMEOUT(m_addonList->addonsTable(), 20000);
        m_addonList->publish();
        QPointer<share2::AddDialog> add = loaded<share2::AddDialog>();
        QVERIFY(add);
        choose(add->backupBox(), kDemoBackup);
        share2::AddDialogTabBar* picker = add->contentPicker();
        QVERIFY(picker);
        // The position of WeakAuras among the add-on options is looked up rather than fixed; the
        // first texture option and the first category button are taken as they come.
        const int weakAuras = picker->selector(share2::AddDialogTabBar::Addons)->options().indexOf(QStringLiteral("WeakAuras"));
        QVERIFY(weakAuras >= 0);
        picker->selector(share2::AddDialogTabBar::Addons)->pick(weakAuras);
        picker->selector(share2::AddDialogTabBar::Textures)->pick(0);
        add->categoryGroup()->button(0)->click();
        add->titleEdit()->setText(kAddonTitle);
        add->editor()->setDeltaJson(compact({QJsonObject{{"insert", QStringLiteral("WeakAuras 和一个材质。\n")}}}));
        add->publishButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!add, 30000);
        QVERIFY(noticeTexts(*m_ui.successes).contains("发布成功"));

        // The list must show the own-shares count and the new row before the row's id is read.
        QTRY_VERIFY_WITH_TIMEOUT(m_addonList->addonsTable() && m_addonList->mine() == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!rowTitled(m_addonList->addonsTable()->loader()->rows(), kAddonTitle).isEmpty(), 20000);
        const QJsonObject row = rowTitled(m_addonList->addonsTable()->loader()->rows(), kAddonTitle);
        m_addonId = row.value("id").toInteger();
        // One category button clicked gives one category in the row.
        QCOMPARE(row.value("category_list").toArray().size(), 1);

        m_addonList->addonsTable()->openShare(m_addonId);
        QPointer<share2::InfoDialog> info = loaded<share2::InfoDialog>();
        QVERIFY(info);
        const QJsonObject record = info->frame()->record();
        QCOMPARE(record.value("addons_num").toInt(), 1);
        QCOMPARE(record.value("textures_num").toInt(), 1);
        // WeakAuras is installed already: the conflict view names it, and the install goes
        // on when forced.
        installAddon(info, QStringLiteral("冲突插件: WeakAuras"));
        if (QTest::currentTestFailed())
            return;
        // The add-on lands under Interface/AddOns and the texture, a non-add-on item, under
        // Interface, each with its version2.txt marker.
        checkAddonInstalled(record, {"Interface/AddOns/WeakAuras", "Interface/DemoTexture"});
        expectNoFailure();
        shoot(QStringLiteral("addon_installed"));
        info->frame()->closeCross()->click();
        QTRY_VERIFY(!info);
    }

    // The edited title it leaves is how the deletion flow finds the row again.
    void aMacroPublishedAndEdited()
    {
        showPage(m_macroList);
        QTRY_VERIFY_WITH_TIMEOUT(m_macroList->macroTable(), 20000);
        m_macroList->publish();
        QPointer<macro::AddDialog> add = loaded<macro::AddDialog>();
        QVERIFY(add);
        add->categoryGroup()->button(2)->click();
        add->titleEdit()->setText(kMacroTitle);
        // Quill keeps block formats on the newline that ends a line, so the third operation makes
        // "/cast [@focus] 拳击" a code block while the first line stays plain text.
        add->editor()->setDeltaJson(compact({QJsonObject{{"insert", QStringLiteral("焦点打断：\n")}},
                                             QJsonObject{{"insert", QStringLiteral("/cast [@focus] 拳击")}},
                                             QJsonObject{{"insert", "\n"}, {"attributes", QJsonObject{{"code-block", true}}}}}));
        add->publishButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!add, 30000);
        QVERIFY(noticeTexts(*m_ui.successes).contains("发布成功"));
        QTRY_VERIFY_WITH_TIMEOUT(m_macroList->macroTable() && m_macroList->mine() == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!rowTitled(m_macroList->macroTable()->loader()->rows(), kMacroTitle).isEmpty(), 20000);
        const QJsonObject row = rowTitled(m_macroList->macroTable()->loader()->rows(), kMacroTitle);
        m_macroId = row.value("id").toInteger();
        // The category id stored for the clicked category; the update dialog must show the same
        // one.
        QCOMPARE(row.value("category_id").toInteger(), 63);

        // The macro table's openShare takes the row as well as the id.
        m_macroList->macroTable()->openShare(m_macroId, row);
        QPointer<macro::InfoDialog> info = loaded<macro::InfoDialog>();
        QVERIFY(info);
        info->frame()->editButton()->click();
        QPointer<macro::UpdateDialog> edit = loaded<macro::UpdateDialog>();
        QVERIFY(edit);
        QCOMPARE(edit->titleEdit()->text(), kMacroTitle);
        QCOMPARE(edit->categoryId(), 63);
        edit->titleEdit()->setText(kEditedMacroTitle);
        // The save button stores the edit; the list then reloads with the edited title.
        edit->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!edit, 30000);
        QVERIFY(noticeTexts(*m_ui.successes).contains("修改资料成功"));
        QTRY_VERIFY_WITH_TIMEOUT(!rowTitled(m_macroList->macroTable()->loader()->rows(), kEditedMacroTitle).isEmpty(), 20000);
        expectNoFailure();
        shoot(QStringLiteral("macro_edited"));
    }

    // Someone else's shares from the demo data install as the player's own do.
    void theDemoSharesInstall()
    {
        // Switches the list away from the own-shares view. The member_id check below confirms that
        // the share opened is not 10001's.
        showPage(m_configList);
        m_configList->setMine(2);
        const QString configTitle = QStringLiteral("演示配置分享 2 - 团队副本界面");
        QTRY_VERIFY_WITH_TIMEOUT(!rowTitled(m_configList->loader()->rows(), configTitle).isEmpty(), 20000);
        m_configList->openShare(rowTitled(m_configList->loader()->rows(), configTitle).value("id").toInteger());
        QPointer<share::InfoDialog> config = loaded<share::InfoDialog>();
        QVERIFY(config);
        QVERIFY(config->frame()->record().value("member_id").toInteger() != 10001);
        const QJsonArray items = config->frame()->record().value("infos").toArray();
        // This install comes over the first flow's install. The expected tree is built from this
        // share's items only, so nothing the earlier install put into the three trees may remain.
        installConfiguration(config);
        if (QTest::currentTestFailed())
            return;
        checkConfigurationInstalled(items);
        // The share's font file is checked by name as well.
        QVERIFY(QFileInfo::exists(m_game->path("Fonts/fzxh.ttf")));
        config->frame()->closeCross()->click();
        QTRY_VERIFY(!config);

        showPage(m_addonList);
        QTRY_VERIFY_WITH_TIMEOUT(m_addonList->addonsTable(), 20000);
        m_addonList->toolbar()->setMine(2);
        const QString addonTitle = QStringLiteral("极简单体框架与施法条");
        QTRY_VERIFY_WITH_TIMEOUT(m_addonList->addonsTable() && m_addonList->mine() == 2
                                     && !rowTitled(m_addonList->addonsTable()->loader()->rows(), addonTitle).isEmpty(), 20000);
        m_addonList->addonsTable()->openShare(rowTitled(m_addonList->addonsTable()->loader()->rows(), addonTitle).value("id").toInteger());
        QPointer<share2::InfoDialog> addon = loaded<share2::InfoDialog>();
        QVERIFY(addon);
        // Nothing of it is installed: no conflict to settle.
        installAddon(addon);
        if (QTest::currentTestFailed())
            return;
        checkAddonInstalled(addon->frame()->record(), {"Interface/AddOns/DemoAddon2", "Interface/AddOns/DemoAddon2_Options"});
        // The local add-ons, scanned anew as their page does after an install, know the
        // share they came from.
        bool rescanned = false;
        // true asks for a fresh scan, as the add-ons page does after an install; the callback only
        // marks that it came.
        AddonsClass::loadAddons(true, this, [&rescanned](const AddonsListRef&, const QString&) { rescanned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(rescanned, 20000);
        AddonsListRef local;
        // Reads the add-ons' state after the scan; the list arrives through the callback.
        AddonsClass::checkAddonsState2(this, [&local](const AddonsListRef& list, const QString&) { local = list; });
        QTRY_VERIFY_WITH_TIMEOUT(local, 20000);
        QStringList linked;
        // Add-ons marked online are the ones linked to a share. Each is recorded as folder:title
        // and the list is sorted, so exactly this share's two folders, with its title, must be
        // linked.
        for (const AddonsRef& record : *local) {
            if (record->online)
                linked << record->dirname + QLatin1Char(':') + record->title;
        }
        linked.sort();
        QCOMPARE(linked, (QStringList{"DemoAddon2:" + addonTitle, "DemoAddon2_Options:" + addonTitle}));
        expectNoFailure();
        addon->frame()->closeCross()->click();
        QTRY_VERIFY(!addon);
    }

    // Someone signed out reads a share of each family without a notice of a failure, and
    // sees every picture, with nothing in the image cache from a signed-in visit.
    void signedOutReadersSeeNoFailure()
    {
        // Signs out and waits for the callback; with no token, everything below is read as a
        // guest.
        bool out = false;
        tokenUserNotifier().logout(this, [&out] { out = true; });
        QTRY_VERIFY(out);
        QVERIFY(currentToken().isEmpty());
        // Calls still running with the old token must end before the image cache is emptied.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
        // Emptying the cache must succeed, or the picture checks below could pass on files kept
        // from signed-in visits.
        QVERIFY(QDir(getCacheImageDir()).removeRecursively());
        reopenSharePages();
        // Baseline count of single download-address calls. It is compared after the add-on detail
        // to show that the pictures were fetched during this signed-out visit.
        const int asked = m_service->requestCountTo(QStringLiteral("/api/backup/get_aws_download_url_single"));

        showPage(m_configList);
        const QString configTitle = QStringLiteral("演示配置分享 2 - 团队副本界面");
        // Waits for the list view and for the demo share's row.
        QTRY_VERIFY_WITH_TIMEOUT(m_configList->mine() == 2 && !rowTitled(m_configList->loader()->rows(), configTitle).isEmpty(), 20000);
        QCOMPARE(picturesMissingIn(m_configList), QStringList());
        expectNoFailure();
        // Baseline for checkSignedOutDetail, taken before the dialog opens and asks.
        int checks = m_service->requestCountTo(QStringLiteral("/api/share/love_check"));
        m_configList->openShare(rowTitled(m_configList->loader()->rows(), configTitle).value("id").toInteger());
        QPointer<share::InfoDialog> config = loaded<share::InfoDialog>();
        QVERIFY(config);
        QCOMPARE(config->countLabel(1)->text(), QStringLiteral("WTF配置: 1"));
        // Both the pictures shown in the dialog and those named in its description must reach the
        // cache.
        QCOMPARE(picturesMissingIn(config), QStringList());
        QCOMPARE(uncached(config->frame()->record().value("delta_images")), QStringList());
        shoot(QStringLiteral("config_signed_out"));
        checkSignedOutDetail(config->frame(), QStringLiteral("/api/share/love_check"), checks);
        QTRY_VERIFY(!config);

        showPage(m_addonList);
        const QString addonTitle = QStringLiteral("竞技场敌方框体与打断提示");
        QTRY_VERIFY_WITH_TIMEOUT(m_addonList->addonsTable() && m_addonList->mine() == 2
                                     && !rowTitled(m_addonList->addonsTable()->loader()->rows(), addonTitle).isEmpty(), 20000);
        QCOMPARE(picturesMissingIn(m_addonList), QStringList());
        expectNoFailure();
        checks = m_service->requestCountTo(QStringLiteral("/api/share2/love_check"));
        m_addonList->addonsTable()->openShare(rowTitled(m_addonList->addonsTable()->loader()->rows(), addonTitle).value("id").toInteger());
        QPointer<share2::InfoDialog> addon = loaded<share2::InfoDialog>();
        QVERIFY(addon);
        QCOMPARE(uncached(addon->frame()->record().value("delta_images")), QStringList());
        shoot(QStringLiteral("addon_signed_out"));
        checkSignedOutDetail(addon->frame(), QStringLiteral("/api/share2/love_check"), checks);
        QTRY_VERIFY(!addon);
        // Fetched signed out, not found from before.
        QVERIFY(m_service->requestCountTo(QStringLiteral("/api/backup/get_aws_download_url_single")) > asked);

        showPage(m_macroList);
        QTRY_VERIFY_WITH_TIMEOUT(m_macroList->macroTable() && m_macroList->mine() == 2
                                     && !m_macroList->macroTable()->loader()->rows().isEmpty(), 20000);
        // Any macro share serves here, so the first row of the list is taken.
        const QJsonObject row = m_macroList->macroTable()->loader()->rows().first();
        checks = m_service->requestCountTo(QStringLiteral("/api/macro/love_check"));
        m_macroList->macroTable()->openShare(row.value("id").toInteger(), row);
        QPointer<macro::InfoDialog> macro = loaded<macro::InfoDialog>();
        QVERIFY(macro);
        checkSignedOutDetail(macro->frame(), QStringLiteral("/api/macro/love_check"), checks);
        QTRY_VERIFY(!macro);
    }

    // A demo macro is pasted whole: every line of it lies in the code block, none outside.
    void theDemoMacrosKeepTheirWholeCodeInTheBlock()
    {
        // Leaves the own-shares view so that the demo macros are listed.
        showPage(m_macroList);
        m_macroList->toolbar()->setMine(2);
        QTRY_VERIFY_WITH_TIMEOUT(m_macroList->macroTable() && m_macroList->mine() == 2
                                     && m_macroList->macroTable()->loader()->hasAnswered(), 20000);
        int demos = 0;
        QStringList codeLines;
        for (const QJsonObject& row : m_macroList->macroTable()->loader()->rows()) {
            // Only the demo macros are judged, picked by their title prefix; the shares published
            // by the flows above are skipped.
            if (!row.value("title").toString().startsWith(QStringLiteral("演示宏分享")))
                continue;
            ++demos;
            const std::optional<Delta> delta = parseDelta(row.value("delta_json").toString());
            QVERIFY(delta);
            QuillDocument document;
            document.load(*delta);
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                const bool code = block.blockFormat().property(quill::CodeBlock).toBool();
                // A line is a macro line when it starts with # or /, and it must be in a code
                // block exactly when it is one: "#showtooltip" has to be code, while a prose line
                // such as "焦点打断：" must not be.
                const bool macroLine = block.text().startsWith(QLatin1Char('#')) || block.text().startsWith(QLatin1Char('/'));
                QVERIFY2(code == macroLine, qPrintable(block.text()));
                if (code)
                    codeLines << block.text();
            }
        }
        // At least three demo macros must have been checked, so an empty list cannot pass, and two
        // known lines must be among the code.
        QVERIFY(demos >= 3);
        QVERIFY(codeLines.contains(QStringLiteral("#showtooltip")));
        QVERIFY(codeLines.contains(QStringLiteral("/cast [mod:shift] 冰霜新星; 寒冰箭")));
    }

    // The character's settings a save or contents edit names join the share only when they
    // are a kind-3 item of the chosen backup; any other id, whatever a client sends, adds
    // nothing and refuses nothing.
    void onlyTheChosenBackupsCharacterJoins_data()
    {
        // `named` picks an id from the table built in the test. When it is empty, `sent` goes to
        // the service as it stands. `joins` says whether the character's settings end up in the
        // share.
        QTest::addColumn<QString>("named");        // an item of the demo backup or another's
        QTest::addColumn<QJsonValue>("sent");      // else this value as it is
        QTest::addColumn<bool>("joins");
        // Rows with a name ignore `sent`. The raw rows cover zero, a negative, text, the largest
        // qint64, a double far beyond any integer, a fraction and a list.
        QTest::newRow("its character") << "own character" << QJsonValue() << true;
        QTest::newRow("its character, also ticked") << "own character ticked" << QJsonValue() << true;
        QTest::newRow("another member's character") << "other member's character" << QJsonValue() << false;
        QTest::newRow("account settings") << "own account settings" << QJsonValue() << false;
        QTest::newRow("an add-on") << "own add-on" << QJsonValue() << false;
        QTest::newRow("none") << "" << QJsonValue(0) << false;
        QTest::newRow("negative") << "" << QJsonValue(-1) << false;
        QTest::newRow("text") << "" << QJsonValue(QStringLiteral("abc")) << false;
        QTest::newRow("largest integer") << "" << QJsonValue(std::numeric_limits<qint64>::max()) << false;
        QTest::newRow("huge") << "" << QJsonValue(1e300) << false;
        QTest::newRow("fraction") << "" << QJsonValue(1.5) << false;
        QTest::newRow("list") << "" << QJsonValue(QJsonArray{1}) << false;
    }
    // Each row publishes its own share through direct calls as 10001, checks what joined, flips it
    // twice with contents edits, and deletes the share again.
    void onlyTheChosenBackupsCharacterJoins()
    {
        QFETCH(QString, named);
        QFETCH(QJsonValue, sent);
        QFETCH(bool, joins);
        const QJsonObject demo = firstBackupOf(10001);
        const qint64 addon = itemOfKind(demo, 1);
        const qint64 character = itemOfKind(demo, 3);
        // The demo backup must hold an add-on, a character's settings and an item of kind 2, each
        // with a positive id.
        QVERIFY(addon > 0 && character > 0 && itemOfKind(demo, 2) > 0);
        // Someone else's backup with a character of its own.
        if (firstBackupOf(20003).isEmpty()) {
            // The first row to run saves 20003's backup, and later rows find it and skip this
            // step. The backup is the demo's character item without its id and with another
            // character name, so the service gives it an id of its own.
            QJsonObject theirs;
            for (const QJsonValue& v : demo.value("infos").toArray()) {
                if (v.toObject().value("id").toInteger() == character)
                    theirs = v.toObject();
            }
            theirs.remove("id");
            theirs.insert("char_name", QStringLiteral("别人的角色"));
            QCOMPARE(callAs(20003, QStringLiteral("/api/backup/save"), {{"client_version_id", 2}, {"infos", QJsonArray{theirs}}})
                         .value("code").toInt(), 200);
        }
        // The id of the copy: a character that is not in the chosen backup.
        const qint64 others = itemOfKind(firstBackupOf(20003), 3);
        QVERIFY(others > 0);
        const QHash<QString, qint64> ids{{"own character", character}, {"own character ticked", character},
                                         {"other member's character", others}, {"own account settings", itemOfKind(demo, 2)},
                                         {"own add-on", addon}};
        // For example, "negative" sends -1 as wtf_char_id, and "own add-on" sends the add-on's id.
        const QJsonValue wtfCharId = named.isEmpty() ? sent : QJsonValue(ids.value(named));
        // The add-on is always among the ticked items. The "ticked" row also lists the character
        // there, and still only one character item may result.
        QJsonArray ticked{addon};
        if (named == u"own character ticked")
            ticked.append(character);

        // The data tag makes each row's title its own, for example ending in "negative", so
        // ownShareTitled finds only this row's share.
        const QString title = QStringLiteral("角色设置检验 ") + QString::fromLatin1(QTest::currentDataTag());
        const QJsonObject save{{"client_version_id", 2}, {"backup_infos", ticked}, {"images", QJsonArray{"static0407/x.png"}},
                               {"title", title}, {"delta_json", "[]"}, {"delta_images", QJsonArray()}, {"share_type", 1},
                               {"backup_id", demo.value("id")}, {"wtf_char_id", wtfCharId}};
        QCOMPARE(callAs(10001, QStringLiteral("/api/share/save"), save).value("code").toInt(), 200);
        QJsonObject record = ownShareTitled(title);
        QVERIFY(!record.isEmpty());
        const qint64 shareId = record.value("id").toInteger();
        // What joined, and how the share counts it; the id kept is the one that took effect.
        const auto check = [&](const QJsonObject& shown, bool joined) {
            QList<qint64> kinds;
            QList<qint64> items;
            for (const QJsonValue& v : shown.value("infos").toArray()) {
                kinds << v.toObject().value("type").toInt();
                items << v.toObject().value("id").toInteger();
            }
            QCOMPARE(kinds, joined ? (QList<qint64>{1, 3}) : QList<qint64>{1});
            QCOMPARE(items, joined ? (QList<qint64>{addon, character}) : QList<qint64>{addon});
            QCOMPARE(shown.value("wtf_num").toInt(), joined ? 1 : 0);
            QCOMPARE(shown.value("wtf_char_id").toInteger(), joined ? character : 0);
        };
        check(record, joins);
        if (QTest::currentTestFailed())
            return;

        // A contents edit names it afresh: the settings come and go with it.
        const QJsonObject update{{"share_id", shareId}, {"backup_infos", QJsonArray{addon}}, {"backup_id", demo.value("id")},
                                 {"wtf_char_id", joins ? QJsonValue(0) : QJsonValue(character)}};
        // When the character joined, 0 is sent to drop it; otherwise the demo character is sent to
        // add it, so the share flips. For "negative": the save gives the add-on alone, this edit
        // gives [1, 3], and the next edit with -1 gives the add-on alone again.
        QCOMPARE(callAs(10001, QStringLiteral("/api/share/update2"), update).value("code").toInt(), 200);
        check(ownShareTitled(title), !joins);
        if (QTest::currentTestFailed())
            return;
        QJsonObject again = update;
        again.insert("wtf_char_id", wtfCharId);
        QCOMPARE(callAs(10001, QStringLiteral("/api/share/update2"), again).value("code").toInt(), 200);
        check(ownShareTitled(title), joins);
        if (QTest::currentTestFailed())
            return;

        // Each row deletes its share with a form call and expects code 200.
        QCOMPARE(callAs(10001, QStringLiteral("/api/share/delete"), {}, "share_id=" + QByteArray::number(shareId)).value("code").toInt(), 200);
    }

    // Runs while the edited configuration share still exists, which the duplicate title below
    // relies on; m_configId must be set.
    void refusalsShowTheLaunchersOwnNotices()
    {
        QVERIFY(m_configId > 0);
        // A title another share has.
        showPage(m_configList);
        m_configList->publish();
        QPointer<share::AddDialog> add = loaded<share::AddDialog>();
        QVERIFY(add);
        choose(add->backupBox(), kDemoBackup);
        add->contentPicker()->ticks(share::AddDialogTabBar::Addons).first()->click();
        m_pickers.answer = {picture(QStringLiteral("again.png"), QColor("#16a34a"))};
        add->pictureGrid()->pickTile()->click();
        // This is the configuration share's edited title, still in use, so the publish is refused,
        // and the notice must read exactly as the launcher's own text.
        add->titleEdit()->setText(kEditedTitle);
        add->publishButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(noticeTexts(*m_ui.errors), QStringList{"操作失败:标题重复，请换一个标题"}, 30000);
        // The progress closes but the add dialog stays open; the cross then closes it.
        QTRY_VERIFY(!add->progress()->isOpen());
        QVERIFY(add->isOpen());
        add->closeCross()->click();
        QTRY_VERIFY(!add);

        // A share id the service does not know.
        m_ui.errors->clear();
        m_configList->openShare(987654);
        // opened rather than loaded: with an unknown id the dialog is not expected to finish
        // loading, so the failure notice is awaited instead.
        QPointer<share::InfoDialog> info = opened<share::InfoDialog>();
        QVERIFY(info);
        QTRY_VERIFY_WITH_TIMEOUT(!m_ui.errors->isEmpty(), 20000);
        QCOMPARE(noticeTexts(*m_ui.errors), QStringList{"获取分享信息失败"});
        info->frame()->closeCross()->click();
        QTRY_VERIFY(!info);

        // Someone else, not allowed to delete the share, asks all the same.
        m_ui.errors->clear();
        // 20002 at level 0 is not the owner; init signs 10001 in again for the next flow.
        signInAs(20002, 0);
        m_configList->openShare(m_configId);
        info = loaded<share::InfoDialog>();
        QVERIFY(info);
        // This member has no visible delete button, yet the confirmation is reached through
        // confirmDelete and accepted, so the refusal comes from the service.
        QVERIFY(!info->frame()->deleteButton() || !info->frame()->deleteButton()->isVisible());
        // The demo user's like counts, but is not this member's.
        QVERIFY(!info->frame()->likeButton()->isLiked());
        // The count still includes 10001's like, while this member's like state is unset.
        QCOMPARE(info->frame()->likeButton()->count(), std::optional<qint64>(1));
        ContentDialog* confirm = info->frame()->confirmDelete();
        confirm->button(ContentDialog::Result::Primary)->click();
        QTRY_COMPARE_WITH_TIMEOUT(noticeTexts(*m_ui.errors), QStringList{"只能修改或删除自己发布的分享"}, 20000);
        QVERIFY(info->isOpen());
        // Closes the confirmation without a result before closing the dialog.
        confirm->done(ContentDialog::Result::None);
        info->frame()->closeCross()->click();
        QTRY_VERIFY(!info);
    }

    void eachShareDeleted()
    {
        // Needs all three publish flows to have run.
        QVERIFY(m_configId > 0 && m_addonId > 0 && m_macroId > 0);
        showPage(m_configList);
        m_configList->openShare(m_configId);
        QPointer<share::InfoDialog> config = loaded<share::InfoDialog>();
        QVERIFY(config);
        deleteThrough(config->frame());
        QTRY_VERIFY(!config);
        // After each deletion, the list must have answered a reload without the title.
        QTRY_VERIFY_WITH_TIMEOUT(m_configList->loader()->hasAnswered()
                                     && rowTitled(m_configList->loader()->rows(), kEditedTitle).isEmpty(), 20000);

        showPage(m_addonList);
        m_addonList->addonsTable()->openShare(m_addonId);
        QPointer<share2::InfoDialog> addon = loaded<share2::InfoDialog>();
        QVERIFY(addon);
        deleteThrough(addon->frame());
        QTRY_VERIFY(!addon);
        QTRY_VERIFY_WITH_TIMEOUT(m_addonList->addonsTable() && m_addonList->addonsTable()->loader()->hasAnswered()
                                     && rowTitled(m_addonList->addonsTable()->loader()->rows(), kAddonTitle).isEmpty(), 20000);

        showPage(m_macroList);
        // The row is looked up by the edited title, because the macro table's openShare takes the
        // row.
        const QJsonObject row = rowTitled(m_macroList->macroTable()->loader()->rows(), kEditedMacroTitle);
        QVERIFY(!row.isEmpty());
        m_macroList->macroTable()->openShare(m_macroId, row);
        QPointer<macro::InfoDialog> macro = loaded<macro::InfoDialog>();
        QVERIFY(macro);
        deleteThrough(macro->frame());
        QTRY_VERIFY(!macro);
        QTRY_VERIFY_WITH_TIMEOUT(m_macroList->macroTable() && m_macroList->macroTable()->loader()->hasAnswered()
                                     && rowTitled(m_macroList->macroTable()->loader()->rows(), kEditedMacroTitle).isEmpty(), 20000);

        // Gone from the service, not only from the lists.
        for (const auto& [path, field, id] : {std::tuple{"/api/share/info", "share_id", m_configId},
                                              std::tuple{"/api/share2/info", "share2_id", m_addonId},
                                              std::tuple{"/api/macro/info", "share_id", m_macroId}}) {
            // Each info path is asked for the deleted id in form encoding with no authorization
            // header, and the envelope's code must be 404. The add-on path names its field
            // share2_id.
            QNetworkAccessManager network;
            QNetworkRequest request(m_service->url(QString::fromLatin1(path)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            QNetworkReply* reply = network.post(request, QByteArray(field) + '=' + QByteArray::number(id));
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("code").toInt(), 404);
            reply->deleteLater();
        }
        expectNoFailure();
        shoot(QStringLiteral("deleted"));
    }

    // Last: what the flows above asked.
    void everyCallOfTheLauncherHasARoute()
    {
        const QSet<QString> inCode = pathsInTheCode();
        // An unread source folder would give an empty set and pass every check with nothing
        // checked, so two known paths must be found first.
        QVERIFY2(inCode.contains(QStringLiteral("/api/share/save")) && inCode.contains(QStringLiteral("/api/comment/add")),
                 "the sources were not found");
        QStringList unanswered;
        for (const QString& path : inCode) {
            const QString address = m_service->baseUrl() + path;
            // POST is tried first, and GET only when POST got 404; a path counts as unanswered
            // only when both did.
            if (statusOf("POST", address) == 404 && statusOf("GET", address) == 404)
                unanswered << path;
        }
        unanswered.sort();
        QVERIFY2(unanswered.isEmpty(), qPrintable("no route for: " + unanswered.join(", ")));

        QStringList foreign;
        // Every /api/ request logged during the run must be a path the sources name; each foreign
        // path is listed once.
        for (const FakeRequest& request : m_service->requests()) {
            if (request.path.startsWith(QStringLiteral("/api/")) && !inCode.contains(request.path) && !foreign.contains(request.path))
                foreign << request.path;
        }
        QVERIFY2(foreign.isEmpty(), qPrintable("calls the code does not name: " + foreign.join(", ")));
        // The flows above did go through the sharing and comment calls.
        for (const char* path : {"/api/share/save", "/api/share/update1", "/api/share/add_download_num", "/api/share2/save",
                                 "/api/share2/add_download_num", "/api/macro/save", "/api/macro/info", "/api/macro/update1",
                                 "/api/comment/add", "/api/share/love", "/api/share/delete", "/api/share2/delete",
                                 "/api/macro/delete"})
            QVERIFY2(m_service->requestCountTo(QString::fromLatin1(path)) > 0, path);
    }
};

// Creates the application and runs every private slot in declaration order.
QTEST_MAIN(TestDevServiceSharing)
#include "tst_devservice_sharing_x11.moc"
