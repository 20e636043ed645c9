// The profile dialog against a fake service: what it loads, what a save sends, the picture
// picker's rule and how a refused or unreadable save leaves the dialog.

#include "app/login/member_set_info_dialog.h"
#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/account/token_store.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/built_in.h"
#include "core/text/text_helpers.h"
#include "fake_hosts.h"
#include "support/memory_token_store.h"
#include "support/rendered_contrast.h"
#include "ui/app_theme.h"
#include "ui/file_pickers.h"
#include "ui/info_bar.h"
#include "ui/progress_dialog.h"
#include "ui/text_box.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

const QString kInfoPath = QStringLiteral("/api/afdian/member/info");
const QString kSavePath = QStringLiteral("/api/afdian/member/set_info2");
const QString kRefreshPath = QStringLiteral("/api/afdian/refresh_token");

// Answers the several-files pick with the next list.
struct FakePickers : FilePickers {
    // Queued answers, one list per openFiles call and taken from the front, so a test can line up
    // several picks in order; once the queue is empty a pick answers with an empty list.
    QList<QStringList> answers;
    // Counts openFiles calls, so a test can check that one tile click opened exactly one picker.
    int calls = 0;
    // The single-file and folder picks answer at once with an empty path, so any use of them
    // leaves nothing picked and never waits on a real dialog.
    void openFile(QWidget*, const FileTypeGroup&, PickHandler done) override { done(QString()); }
    void openFolder(QWidget*, const QString&, PickHandler done) override { done(QString()); }
    void openFiles(QWidget*, const FileTypeGroup& group, MultiPickHandler done) override
    {
        ++calls;
        // QCOMPARE returns from this function when it fails, so a filter other than png, jpg and
        // jpeg, in that order, fails the test and done is then never called.
        QCOMPARE(group.extensions, (QStringList{"png", "jpg", "jpeg"}));
        done(answers.isEmpty() ? QStringList() : answers.takeFirst());
    }
};

// Builds an in-memory PNG of one flat colour, so the served avatar (64x64) and the picked files
// (40x30, 30x40, 3000x3000) have sizes the tests can check after loading or sending.
QByteArray pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Repeats unit n times; tenOf("字", 11) gives 11 characters, while tenOf of an emoji outside the
// basic plane with n = 7 gives 14 QChars but 7 visible symbols.
QString tenOf(const QString& unit, int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += unit;
    return text;
}

} // namespace

// Every test opens a fresh dialog over one shared window; init resets the fake host's scripts and
// request log, and cleanup removes the dialog and whatever it left in the window.
class TestProfile : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHosts> m_hosts;
    // Parent of the dialog, the info bars and the progress dialogs; tests find those through its
    // children, and cleanup deletes leftover overlays and bars from it.
    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_files;
    FakePickers m_pickers;
    // A QPointer turns null once the dialog is deleted, so !m_dialog tells a test that cancel or a
    // successful save closed it, and cleanup's delete does nothing in that case.
    QPointer<MemberSetInfoDialog> m_dialog;

    // An absolute address on the fake primary host, so the profile's avatar is fetched from the
    // "/av.png" route that init registers.
    QString avatarAddress() const { return m_hosts->primary.baseUrl() + QStringLiteral("/av.png"); }

    void answerProfile(const QJsonObject& content) { m_hosts->primary.on(kInfoPath, envelope(content)); }

    // Save reply with an explicit code and msg and a null content; init uses 200, and
    // aRefusedSaveShowsItsMessageAndKeepsTheValues uses 403 with a message.
    void answerSave(int code, const QString& msg = {})
    {
        m_hosts->primary.on(kSavePath, FakeReply::json(QJsonObject{{"code", code}, {"msg", msg}, {"content", QJsonValue()}}));
    }

    // Opens the dialog and waits until the profile and its picture are in.
    void openLoaded(bool withPicture = true)
    {
        // The spy is attached only after showFor returns, so the test relies on loaded being
        // emitted later from the event loop; an emission inside showFor would be missed and the
        // wait would time out.
        m_dialog = MemberSetInfoDialog::showFor(m_window.get());
        QSignalSpy loaded(m_dialog.data(), &MemberSetInfoDialog::loaded);
        QVERIFY(loaded.wait(10000));
        // The picture arrives separately from the profile fields, so its appearance in the picker
        // is awaited on its own, with a longer timeout.
        if (withPicture)
            QTRY_COMPARE_WITH_TIMEOUT(m_dialog->pickerController()->images().size(), 1, 20000);
    }

    // Writes bytes into the temporary folder and returns the full path, or an empty string when
    // the file cannot be opened.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(bytes);
        return path;
    }

    void pressOk() { QTest::mouseClick(m_dialog->button(ContentDialog::Result::Primary), Qt::LeftButton); }

    // Waits up to 10 s for at least n saves and returns the n-th one (n counts from 1); on a
    // timeout, or if value finds no such entry, it returns a default-constructed FakeRequest.
    FakeRequest waitForSave(int n = 1)
    {
        if (!m_hosts->primary.waitForRequestsTo(kSavePath, n, 10000))
            return {};
        return m_hosts->primary.requestsTo(kSavePath).value(n - 1);
    }

    // True while any ProgressDialog under the window is open; tests use it to check that a
    // rejected, refused or failed save leaves no progress dialog behind.
    bool progressOpen() const
    {
        for (ProgressDialog* p : m_window->findChildren<ProgressDialog*>())
            if (p->isOpen())
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        // A memory-backed token store is installed before the sign-in below, so the login for this
        // run is kept in memory.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        setFilePickers(&m_pickers);
        // The title, the validation message and the info bar texts are compared in Chinese, so the
        // locale is set before any dialog is built.
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        m_hosts = std::make_unique<FakeHosts>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Signs in member 4242, the id the dialog's title must show; loginSuccess reports back
        // through the callback, which QTRY_VERIFY waits for.
        TokenMapModel user;
        user.memberId = 4242;
        user.token = QStringLiteral("tok-profile");
        user.name = QStringLiteral("old");
        bool signedIn = false;
        tokenUserNotifier().loginSuccess(user, this, [&signedIn] { signedIn = true; });
        QTRY_VERIFY(signedIn);
    }

    void init()
    {
        // Clearing the scripts and the request log first means request counts and waitForSave
        // indexes see only this test's traffic; then the avatar, the profile and an accepted save
        // are registered again.
        m_hosts->primary.clearScripts();
        m_hosts->primary.clearRequests();
        m_hosts->primary.on(QStringLiteral("/av.png"), FakeReply::bytes(pngBytes(64, 64, Qt::red), "image/png"));
        answerProfile({{"name", "旧名字"}, {"homepage_url", "https://example.org/me"}, {"avatar", avatarAddress()}});
        answerSave(200);
        m_pickers.answers.clear();
        m_pickers.calls = 0;
    }

    void cleanup()
    {
        // A saved profile renews the login: let that request land here, not in the next test.
        if (!m_dialog && m_hosts->primary.requestCountTo(kSavePath) > 0)
            QVERIFY(m_hosts->primary.waitForRequestsTo(kRefreshPath, 1, 10000));
        // Deleting through a null QPointer is harmless; overlays and info bars are children of the
        // window, not of the dialog, so they are removed here or a later findChild would return
        // them.
        delete m_dialog;
        for (auto* overlay : m_window->findChildren<ModalOverlay*>())
            delete overlay;
        for (auto* bar : m_window->findChildren<InfoBar*>())
            delete bar;
    }

    void loadsTheProfileUnderItsTitle()
    {
        openLoaded();
        QVERIFY(m_dialog->isOpen());
        const QStringList labels = [this] {
            QStringList texts;
            for (QLabel* l : m_dialog->findChildren<QLabel*>())
                texts << l->text();
            return texts;
        }();
        // The title label is built from the signed-in member id; on failure every label's text is
        // printed, joined by "|".
        QVERIFY2(labels.contains(QStringLiteral("编辑信息 - 用户编号(4242)")), qPrintable(labels.join(u'|')));
        QCOMPARE(m_dialog->nameField()->text(), QStringLiteral("旧名字"));
        QCOMPARE(m_dialog->homepageField()->text(), QStringLiteral("https://example.org/me"));
        // The shared name and homepage controllers hold the same loaded text as the fields.
        QCOMPARE(nameController().text, QStringLiteral("旧名字"));
        QCOMPARE(homepageUrlController().text, QStringLiteral("https://example.org/me"));
        const PickerImage shown = m_dialog->pickerController()->images().first();
        QCOMPARE(shown.name, avatarAddress());
        // The picker entry keeps the remote address as its name and a local file path holding the
        // downloaded 64x64 PNG.
        QVERIFY(QImage(shown.path).width() == 64);

        // Both buttons keep their colour and read in every state ("确定" was white on teal, 2.7:1).
        for (auto [which, hue] : {std::pair{ContentDialog::Result::Primary, 170}, std::pair{ContentDialog::Result::Close, 355}}) {
            for (ButtonState state : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed}) {
                const RenderedLook look = renderedLook(m_dialog->button(which), state);
                QVERIFY2(look.ratio >= kMinTextContrast, stateName(state));
                // hslHue gives 0 to 359, or -1 for grey, so for 355 only hues 346 to 359 pass and
                // for 170 only 161 to 179; a red just past 0 would fail this check.
                QVERIFY2(qAbs(look.background.hslHue() - hue) < 10, qPrintable(look.background.name()));
            }
        }

        // Cancel empties the name and its controller; the homepage stays for the next load.
        QTest::mouseClick(m_dialog->button(ContentDialog::Result::Close), Qt::LeftButton);
        // QTRY is needed because the dialog's deletion happens through the event loop after the
        // click.
        QTRY_VERIFY(!m_dialog);
        QCOMPARE(nameController().text, QString());
        QCOMPARE(homepageUrlController().text, QStringLiteral("https://example.org/me"));
    }

    // An empty avatar field in the profile shows the built-in default address, and keeping that
    // picture sends an empty avatar field.
    void aUserWithoutAvatarGetsTheDefaultAndSendsNone()
    {
        answerProfile({{"name", "n"}, {"avatar", ""}});
        openLoaded();
        QCOMPARE(m_dialog->avatar(), builtIn::defaultAvatarAddress());
        QCOMPARE(m_dialog->homepageField()->text(), QString());
        pressOk();
        QCOMPARE(waitForSave().field(QStringLiteral("avatar")), QString());
    }

    // The limit of 10 counts visible symbols; emoji10 is the joined family (11 UTF-16 units), the
    // flag (4), the toned thumb (4) and seven faces (14), that is 33 QChars but 10 symbols, and
    // adding another family makes it 11.
    void namesAreCountedAsTheUserSeesThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sent");
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        const QString flag = QStringLiteral("\U0001F1E8\U0001F1F3");
        const QString tone = QStringLiteral("\U0001F44D\U0001F3FD");
        const QString emoji10 = family + flag + tone + tenOf(QStringLiteral("\U0001F600"), 7);
        QTest::newRow("10 Chinese characters") << tenOf(QStringLiteral("字"), 10) << true;
        QTest::newRow("11 Chinese characters") << tenOf(QStringLiteral("字"), 11) << false;
        QTest::newRow("10 emoji, joined family and flag among them") << emoji10 << true;
        QTest::newRow("11 emoji") << emoji10 + family << false;
        QTest::newRow("empty") << QString() << true;
    }
    void namesAreCountedAsTheUserSeesThem()
    {
        QFETCH(QString, name);
        QFETCH(bool, sent);
        openLoaded();
        // Rejections are reported through the global error notice, so the spy counts them.
        QSignalSpy errors(&errAlert(), &Notice::notified);
        m_dialog->nameField()->setText(name);
        QCOMPARE(m_dialog->name(), name);
        pressOk();
        if (sent) {
            QCOMPARE(errors.size(), 0);
            QCOMPARE(waitForSave().field(QStringLiteral("name")), name);
            return;
        }
        // A name over the limit is refused inside the dialog: one notice with the length message,
        // the dialog still open and no progress dialog.
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("昵称最大的长度是10"));
        QVERIFY(m_dialog->isOpen());
        QVERIFY(!progressOpen());
        // Nothing went out: the first save the service sees is the next, shorter one.
        m_dialog->nameField()->setText(QStringLiteral("short"));
        pressOk();
        QCOMPARE(waitForSave().field(QStringLiteral("name")), QStringLiteral("short"));
        // A count of exactly one save shows the refused 11-symbol name never reached the service.
        QCOMPARE(m_hosts->primary.requestCountTo(kSavePath), 1);
    }

    void theLoadedOrRemovedPictureSendsNoAvatar_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("untouched") << false;
        QTest::newRow("removed") << true;
    }
    // In both rows the request must carry an avatar key with an empty value; hasField is checked
    // besides field because an empty value alone would not show whether the key was sent.
    void theLoadedOrRemovedPictureSendsNoAvatar()
    {
        QFETCH(bool, remove);
        openLoaded();
        if (remove) {
            auto* removeButton = m_dialog->findChild<QToolButton*>(QStringLiteral("removeImage"));
            QVERIFY(removeButton);
            QTest::mouseClick(removeButton, Qt::LeftButton);
            QVERIFY(m_dialog->pickerController()->images().isEmpty());
            QVERIFY(!m_dialog->pickedImage());
            // The "chooseImage" tile appears only after the removal is handled, so the check
            // retries.
            QTRY_VERIFY(m_dialog->findChild<QPushButton*>(QStringLiteral("chooseImage")));
        }
        m_dialog->homepageField()->setText(QStringLiteral("https://example.org/new"));
        pressOk();
        const FakeRequest request = waitForSave();
        QCOMPARE(request.field(QStringLiteral("avatar")), QString());
        QVERIFY(request.hasField(QStringLiteral("avatar")));
        QCOMPARE(request.field(QStringLiteral("name")), QStringLiteral("旧名字"));
        QCOMPARE(request.field(QStringLiteral("homepage_url")), QStringLiteral("https://example.org/new"));
    }

    void thePickerKeepsTheNewestAllowedPicture_data()
    {
        QTest::addColumn<bool>("startEmpty");
        QTest::addColumn<int>("picked");
        // Starting empty with two files keeps the later one; with the loaded avatar shown, the
        // first picked file replaces it whether one or two are picked.
        QTest::addColumn<int>("kept"); // index into the picked files
        QTest::newRow("empty, two files: the second") << true << 2 << 1;
        QTest::newRow("avatar, one file: that file") << false << 1 << 0;
        QTest::newRow("avatar, two files: the first") << false << 2 << 0;
    }
    void thePickerKeepsTheNewestAllowedPicture()
    {
        QFETCH(bool, startEmpty);
        QFETCH(int, picked);
        QFETCH(int, kept);
        // b.jpeg holds PNG bytes under a .jpeg name, so it matches the picker's filter only by its
        // extension.
        const QStringList files{file(QStringLiteral("a.png"), pngBytes(40, 30, Qt::green)),
                                file(QStringLiteral("b.jpeg"), pngBytes(30, 40, Qt::blue))};
        openLoaded();
        if (startEmpty)
            QTest::mouseClick(m_dialog->findChild<QToolButton*>(QStringLiteral("removeImage")), Qt::LeftButton);
        // mid(0, picked) puts the first one or two files into a single answer, which one openFiles
        // call returns.
        m_pickers.answers << files.mid(0, picked);
        const char* tile = startEmpty ? "chooseImage" : "changeImage";
        QPushButton* pickTile = nullptr;
        // The assignment sits inside QTRY, so the tile is looked up again on each retry until it
        // exists and is visible.
        QTRY_VERIFY((pickTile = m_dialog->findChild<QPushButton*>(QLatin1String(tile))) && pickTile->isVisible());
        QTest::mouseClick(pickTile, Qt::LeftButton);
        QCOMPARE(m_pickers.calls, 1);
        const QList<PickerImage> images = m_dialog->pickerController()->images();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first().path, files.at(kept));
        QCOMPARE(m_dialog->pickedImage()->path, files.at(kept));
    }

    void aPickedPictureIsSentAsASmallJpeg()
    {
        // A 3000x3000 PNG, so the sent avatar has to come out scaled down to 100x100 and no larger
        // than kAvatarBytes.
        const QString big = file(QStringLiteral("big.png"), pngBytes(3000, 3000, QColor(30, 120, 200)));
        openLoaded();
        m_pickers.answers << QStringList{big};
        QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("changeImage")), Qt::LeftButton);
        QCOMPARE(m_dialog->pickedImage()->path, big);
        pressOk();
        // The avatar field carries the JPEG as base64, decoded here back to raw bytes.
        const QByteArray jpeg = QByteArray::fromBase64(waitForSave().field(QStringLiteral("avatar")).toLatin1());
        // FF D8 is the JPEG start-of-image marker.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        QVERIFY(jpeg.size() <= MemberSetInfoDialog::kAvatarBytes);
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(100, 100));
    }

    void aRefusedSaveShowsItsMessageAndKeepsTheValues()
    {
        answerSave(403, QStringLiteral("昵称已被占用"));
        openLoaded();
        m_dialog->nameField()->setText(QStringLiteral("新名字"));
        pressOk();
        QVERIFY(m_hosts->primary.waitForRequestsTo(kSavePath, 1));
        InfoBar* bar = nullptr;
        QTRY_VERIFY((bar = m_window->findChild<InfoBar*>()));
        // Title and message are joined, so the check holds however the text is split between them.
        QCOMPARE(bar->title() + bar->message(), QStringLiteral("昵称已被占用"));
        QVERIFY(bar->isClosable());
        QVERIFY(m_dialog && m_dialog->isOpen());
        QVERIFY(!progressOpen());
        QCOMPARE(m_dialog->nameField()->text(), QStringLiteral("新名字"));
        // A refused save does not ask for a login renewal.
        QCOMPARE(m_hosts->primary.requestCountTo(kRefreshPath), 0);
    }

    void anUnreadableSaveReplyKeepsTheDialog_data()
    {
        QTest::addColumn<QByteArray>("reply"); // empty: the connection drops
        // One row's body lacks the code and content envelope; the other answers with status 502.
        QTest::newRow("no envelope") << QByteArray(R"({"ok":true})");
        QTest::newRow("transport failure") << QByteArray();
    }
    void anUnreadableSaveReplyKeepsTheDialog()
    {
        QFETCH(QByteArray, reply);
        m_hosts->primary.on(kSavePath, reply.isEmpty() ? FakeReply::withStatus(502) : FakeReply::json(reply));
        openLoaded();
        m_dialog->nameField()->setText(QStringLiteral("留下"));
        pressOk();
        QVERIFY(m_hosts->primary.waitForRequestsTo(kSavePath, 1));
        QTRY_VERIFY(!progressOpen());
        // Saving has ended, so the dialog is neither busy nor closed, and both the field and the
        // shared controller keep the typed name.
        QVERIFY(!m_dialog->isSaving());
        QVERIFY(m_dialog && m_dialog->isOpen());
        QCOMPARE(m_dialog->nameField()->text(), QStringLiteral("留下"));
        QCOMPARE(nameController().text, QStringLiteral("留下"));
        QCOMPARE(m_hosts->primary.requestCountTo(kRefreshPath), 0);
    }

    void aSavedProfileClosesAndRenewsTheLogin()
    {
        // The renewal reply scripted here returns the new name, which the notifier is expected to
        // take up once the save has closed the dialog.
        m_hosts->primary.on(kRefreshPath, envelope({{"member_id", 4242}, {"uuid", "u"}, {"token", "tok-profile"},
                                                    {"name", "新名字"}, {"avatar", ""}, {"level", 1},
                                                    {"expire", 100}, {"refreshExpire", 200}}));
        openLoaded();
        QSignalSpy changed(&tokenUserNotifier(), &TokenUserNotifier::changed);
        m_dialog->nameField()->setText(QStringLiteral("新名字"));
        pressOk();
        QCOMPARE(waitForSave().field(QStringLiteral("name")), QStringLiteral("新名字"));
        QTRY_VERIFY(!m_dialog);
        QVERIFY(!progressOpen());
        QVERIFY(m_hosts->primary.waitForRequestsTo(kRefreshPath, 1));
        // The listeners (the title bar) hear of it once the renewal is through.
        QTRY_VERIFY(!changed.isEmpty());
        // The stored user now carries the new name in place of "old" set in initTestCase, and
        // closing after a save empties the name controller as cancel does.
        QCOMPARE(tokenUserNotifier().user()->name, QStringLiteral("新名字"));
        QCOMPARE(nameController().text, QString());
    }
};

QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
