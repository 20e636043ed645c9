/*
 * Takes screenshots of the comment page against a fake service at each shot size, and checks how
 * the emoji panel behaves when it is reopened. initTestCase signs in a user with member id 5,
 * serves two PNG avatars, and answers the comment-page POST with four fixed comments. commentTab
 * builds the page and waits until it reports no more comments and its avatar images have loaded.
 * It then picks three emojis and saves a grab, reopens the panel, checks that it shows those three
 * as recent, and saves a second grab.
 */
#include "shots_x11.h"
#include "core/account/login_state.h"
#include "core/account/token_store.h"
#include "sharing/emoji_panel.h"
#include "sharing/info_dialog_comment.h"
#include "support/memory_token_store.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/cached_image.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Builds one comment object in the endpoint's shape: time is the current epoch second minus
// agoSeconds (3600 * 5 puts it five hours back), and liked becomes is_love 1 or 0.
QJsonObject comment(qint64 id, qint64 member, const QString& name, const QJsonValue& avatar, const QString& text,
                    qint64 agoSeconds, const QString& city, int likes, bool liked)
{
    return QJsonObject{{"id", id},
                       {"content", text},
                       {"time", QDateTime::currentSecsSinceEpoch() - agoSeconds},
                       {"city", city},
                       {"love_num", likes},
                       {"is_love", liked ? 1 : 0},
                       {"member", QJsonObject{{"id", member}, {"name", name}, {"avatar", avatar}}}};
}

} // namespace

// Pictures of the comment tab for a look: a few comments and the open emoji panel.
class TestCommentShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;

private slots:
    void initTestCase()
    {
        // The shots need an X server and the colour emoji font, so the case fails up front without
        // either.
        QVERIFY2(startShotsOnX11(), "needs an X server");
        QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")), "needs fonts-noto-color-emoji");
        // Tokens live in memory with their own shared state for this run.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        m_hosts = std::make_unique<TwoHosts>();
        TokenMapModel user;
        user.memberId = 5;
        user.token = QStringLiteral("tok-shots");
        bool signedIn = false;
        // The sign-in completes through a callback, so QTRY_VERIFY polls until signedIn turns
        // true.
        tokenUserNotifier().loginSuccess(user, this, [&signedIn] { signedIn = true; });
        QTRY_VERIFY(signedIn);
        FakeService& service = m_hosts->primary;
        service.on(QStringLiteral("/av1.png"), FakeReply::bytes(pngBytes(64, 64, QColor(200, 120, 40)), "image/png"));
        service.on(QStringLiteral("/av2.png"), FakeReply::bytes(pngBytes(64, 64, QColor(60, 140, 200)), "image/png"));
        const QString base = service.baseUrl();
        // The four comments cover a null avatar, markup in a name, an empty name, an empty city,
        // zero likes and a multi-codepoint family emoji.
        const QJsonArray list{
            comment(90, 7, QStringLiteral("暴风城守卫"), base + "/av1.png",
                    QStringLiteral("这个配置太好用了，界面清爽，团本插件也都齐全 👍👍"), 120, QStringLiteral("浙江"), 12, true),
            comment(89, 5, QStringLiteral("作者本人"), QJsonValue(),
                    QStringLiteral("谢谢支持！ElvUI 的配置文件下个版本会更新，记得先备份 WTF 文件夹。"), 3600 * 5,
                    QStringLiteral("广东"), 1250, false),
            comment(88, 8, QStringLiteral("<b>x</b>"), base + "/av2.png",
                    QStringLiteral("安装后小地图按钮消失了，有人遇到过吗？ 😢"), 86400 * 3, QString(), 0, false),
            comment(87, 9, QString(), QJsonValue(), QStringLiteral("👨‍👩‍👧‍👦 全家都在用"), 86400 * 40,
                    QStringLiteral("四川"), 999, false),
        };
        service.onRequest("POST", QStringLiteral("/api/comment/page"), [list](const FakeRequest& r) {
            // Only a request with less_than_id equal to "0" gets the list, and any later page gets
            // an empty list, so loading stops after one page.
            const QJsonArray shown = r.field(QStringLiteral("less_than_id")) == u"0" ? list : QJsonArray();
            return FakeReply::json(QJsonObject{{"code", 200}, {"msg", "ok"}, {"content", QJsonObject{{"list", shown}}}});
        });
    }

    void commentTab_data()
    {
        // Adds one data row per shot size, each read back as size.
        addShotSizeRows();
    }

    void commentTab()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(size);
        auto* page = new InfoDialogCommentPage(41, 1, 5, &window);
        page->resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(page->hasNoMore());
        // Only comments 90 and 88 carry avatar URLs, so exactly two CachedImage widgets are
        // expected.
        QTRY_VERIFY(page->findChildren<CachedImage*>().size() == 2);
        for (CachedImage* image : page->findChildren<CachedImage*>())
            QTRY_VERIFY(image->isLoaded());

        page->emojiButton()->click();
        EmojiPanel* panel = page->emojiPanel();
        panel->setCurrentCategory(1);
        // Indices 0, 3 and 14 of category 1 become the three recent emojis checked after the
        // reopen.
        for (int i : {0, 3, 14})
            panel->choose(panel->shownEmojis().at(i));
        // Text is prepended so the emojis that were chosen stay in the input.
        page->input()->setText(QStringLiteral("看起来不错 ") + page->input()->text());
        page->input()->setFocus();
        const QString name = QStringLiteral("comments_%1x%2").arg(size.width()).arg(size.height());
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
        const QString smileys = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/") + name + QStringLiteral("_smileys.png");
        // Lets pending events run so the grab shows the latest layout and paint.
        QTest::qWait(0);
        QVERIFY(window.grab().save(smileys));

        panel->hide();
        // Hiding and then showing the panel counts as reopening, which resets it to category 0.
        panel->show();   // reopened: the recent ones first
        QCOMPARE(panel->currentCategory(), 0);
        QCOMPARE(panel->shownEmojis().size(), 3);
        const QString recent = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/") + name + QStringLiteral("_recent.png");
        QVERIFY(window.grab().save(recent));
    }
};

// Creates the QApplication needed for widgets and runs every slot in the class.
QTEST_MAIN(TestCommentShotsX11)
#include "tst_comment_shots_x11.moc"
