// Pictures of the macro share list and its detail, edit and publish dialogs for a look, at the two window sizes
// the program meets most, with their buttons inside the window.

#include "shots_x11.h"
#include "support/share_record.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "sharing/macro_add_dialog.h"
#include "sharing/macro_info_dialog.h"
#include "sharing/macro_share_list.h"
#include "sharing/share_page_loader.h"
#include "sharing/macro_update_dialog.h"
#include "share_list_shots.h"
#include "sharing/share_detail_frame.h"
#include "support/signed_in.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/buttons.h"
#include "ui/like_button.h"
#include "ui/quill_edit.h"
#include "ui/text_box.h"
#include "ui/toggle_button_group.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Renders the macro share list and the detail, edit and publish dialogs on an X server at each
// size row from addShotSizeRows, and saves window grabs under the build directory's screenshots
// folder. initTestCase loads the Chinese locale, writes one cached picture, scripts the fake
// primary host's info, like check, comment, category and page replies, and signs in member 5;
// every later slot relies on that setup. The helpers in the anonymous namespace build the fake
// data: one full share record, and list rows that vary with their id. Before each grab, dialogs
// waits for loading and checks that the key buttons lie wholly inside the window.
// editAfterAFailedFetch swaps the info reply for a 502 and puts the normal record back at its end,
// so later rows see it again.
QByteArray macroShotEnvelope(const QJsonValue& content)
{
    // Every scripted reply in this file goes through this one success envelope, so changing it
    // changes all routes at once.
    return envelope(content, 200, QStringLiteral("ok"));
}

QJsonObject macroShotRecord()
{
    // The description is a list of delta ops: two text inserts, one image embed, and a closing
    // newline. The image key is the one initTestCase writes to the cache.
    const QJsonArray ops{QJsonObject{{"insert", "一键打断加输出，放在动作条上按住即可。\n"}},
                         QJsonObject{{"insert", "#showtooltip\n/cast [@focus,exists] 脚踢; 邪恶攻击\n"}},
                         QJsonObject{{"insert", QJsonObject{{"image", "static0407/m/d0.jpg"}}}},
                         QJsonObject{{"insert", "\n"}}};
    // The time is two hours (7200 s) before now. delta_json and delta_images are stored as compact
    // JSON strings, not as nested arrays. Member 5 is the member initTestCase signs in, and
    // dialogs expects the detail's delete button to show.
    return QJsonObject{{"id", 42},
                       {"title", "盗贼一键打断输出宏"},
                       {"category_id", 62},
                       {"member", QJsonObject{{"id", 5}, {"name", "暴风城守卫"}, {"homepage_url", ""}}},
                       {"member_id", 5},
                       {"time", QDateTime::currentSecsSinceEpoch() - 7200},
                       {"love_num", 1234},
                       {"comment_num", 3},
                       {"delta_json", compactJson(ops)},
                       {"delta_images", compactJson(QJsonArray{"static0407/m/d0.jpg"})}};
}

// A list row: long and short titles, with and without a cover picture.
QJsonObject macroShotRow(int id)
{
    // Titles cycle by id % 4: id 1 takes the title with markup and an ampersand, id 2 the long
    // one, and id 4 wraps back to the first.
    static const QStringList titles{"盗贼一键打断输出宏", "法师 <b>冰霜</b> & 火焰 通用宏",
                                    "一个非常非常长的宏分享标题，看看一行放不下的时候会怎样显示在卡片上，后面还有更多的字",
                                    "猎人宠物控制"};
    QJsonObject row = macroShotRecord();
    row.insert("id", id);
    row.insert("title", titles.at(id % titles.size()));
    // Ids that are multiples of 3 (3, 6, 9) get a null image. Every other row gets the cached
    // picture.
    row.insert("image", id % 3 ? QJsonValue(QStringLiteral("static0407/m/d0.jpg")) : QJsonValue(QJsonValue::Null));
    // The name alternates with odd and even ids. Only ids that are multiples of 3 get a non-empty
    // homepage.
    row.insert("member", QJsonObject{{"id", 5}, {"name", id % 2 ? "暴风城守卫" : "Thrall"},
                                     {"homepage_url", id % 3 ? "" : "https://example.org/"}});
    // Each row is id × 40000 s older than now, so row 9 is 360000 s (about four days) old.
    row.insert("time", QDateTime::currentSecsSinceEpoch() - id * 40000);
    row.insert("love_num", id * 3);
    row.insert("comment_num", id);
    return row;
}

} // namespace

class TestMacroDialogShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;

private slots:
    void initTestCase()
    {
        // Without an X server the whole test case fails here, before any slot runs.
        QVERIFY2(startShotsOnX11(), "needs an X server");
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        m_hosts = std::make_unique<TwoHosts>();
        // A 640×200 picture is written under the key that the record and the rows reference.
        writeCached("static0407/m/d0.jpg", QColor(150, 90, 200), QSize(640, 200));
        m_hosts->primary.on("POST", "/api/macro/info", FakeReply::json(macroShotEnvelope(macroShotRecord())));
        m_hosts->primary.on("POST", "/api/macro/love_check", FakeReply::json(macroShotEnvelope(QJsonObject{{"num", 1}})));
        m_hosts->primary.on("POST", "/api/comment/page", FakeReply::json(macroShotEnvelope(QJsonObject{{"list", QJsonArray()}})));
        QJsonArray categories;
        const QStringList names{"战士", "法师", "猎人", "潜行者", "牧师", "术士", "德鲁伊", "通用"};
        for (int i = 0; i < names.size(); ++i)
            categories.append(QJsonObject{{"id", 58 + i}, {"name", names[i]}});
        m_hosts->primary.on("POST", "/api/macro/category_list", FakeReply::json(macroShotEnvelope(categories)));
        // Only the first page (page_num "0") with an empty ss field gets the nine rows. Any later
        // page or search gets an empty list.
        m_hosts->primary.onRequest("POST", "/api/macro/page", [](const FakeRequest& r) {
            QJsonArray list;
            if (r.field("page_num") == u"0" && r.field("ss").isEmpty())
                for (int id = 1; id <= 9; ++id)
                    list.append(macroShotRow(id));
            return FakeReply::json(macroShotEnvelope(QJsonObject{{"list", list}}));
        });
        // Member 5 is the author of the fake record.
        signIn(this, 5);
    }

    void list_data()
    {
        // Each row supplies the size column that the slot fetches.
        addShotSizeRows();
    }

    void list()
    {
        QFETCH(QSize, size);
        // The factory lets shootShareCategoryList build the list inside its own window and save it
        // under the macro_list base name.
        shootShareCategoryList(size, QStringLiteral("macro_list"),
                               [](QWidget* window) { return new macro::ShareMacroList(window); });
    }

    void dialogs_data()
    {
        addShotSizeRows();
    }

    void dialogs()
    {
        QFETCH(QSize, size);
        QWidget window;
        // Auto-fill paints the window background, so the grab has no unpainted area behind the
        // dialogs.
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        // A grab taken before the window is exposed would not show what is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A size of 1280 by 720 would give macro_1280x720, and each dialog adds its own suffix.
        const QString name = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/macro_%1x%2").arg(size.width()).arg(size.height());
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
        // Shown whole: inside the window and not cut by the panel.
        const auto inside = [&window](QWidget* w) {
            // The last condition compares the visible region's bounds with the widget's own rect,
            // so a button clipped by its panel fails even when its geometry fits the window.
            return w->isVisible() && window.rect().contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()))
                && w->visibleRegion().boundingRect() == w->rect();
        };

        // The record is passed in directly and the callback is ignored.
        auto* detail = new macro::InfoDialog(&window, [](bool) {}, 42, macroShotRecord());
        detail->openOnce();
        QTRY_VERIFY_WITH_TIMEOUT(detail->isLoaded(), 20000);
        QTRY_VERIFY(inside(detail->frame()->deleteButton()));
        QTRY_VERIFY(inside(detail->frame()->likeButton()));
        // Zero-time wait runs pending events, so the last layout and paint happen before the grab.
        QTest::qWait(0);
        QVERIFY(window.grab().save(name + QStringLiteral("_detail.png")));
        // Each dialog is closed before the next one opens, so the grabs never show two at once.
        detail->frame()->closeCross()->click();

        auto* edit = new macro::UpdateDialog(&window, [](bool) {}, 42);
        edit->openOnce();
        QTRY_VERIFY_WITH_TIMEOUT(edit->isLoaded(), 20000);
        QTRY_VERIFY(inside(edit->saveButton()));
        QTest::qWait(0);
        QVERIFY(window.grab().save(name + QStringLiteral("_edit.png")));
        edit->closeCross()->click();

        auto* publish = new macro::AddDialog(&window, [](bool) {});
        publish->openOnce();
        QTRY_VERIFY_WITH_TIMEOUT(publish->isLoaded(), 20000);
        // Picks the category button with id 2, so the grab shows a selection.
        publish->categoryGroup()->button(2)->click();
        publish->titleEdit()->setText(QStringLiteral("盗贼一键打断输出宏"));
        // No picture: a pasted one would name a file of the temporary image folder.
        const QJsonObject code{{"code-block", true}};
        // In a delta, attributes on a newline apply to the line that newline ends, so each of the
        // two lines becomes a code block.
        publish->editor()->setDeltaJson(compactJson(QJsonArray{
            QJsonObject{{"insert", "一键打断加输出，放在动作条上按住即可。\n#showtooltip"}},
            QJsonObject{{"insert", "\n"}, {"attributes", code}},
            QJsonObject{{"insert", "/cast [@focus,exists] 脚踢; 邪恶攻击"}},
            QJsonObject{{"insert", "\n"}, {"attributes", code}}}));
        QTRY_VERIFY(inside(publish->publishButton()));
        QTRY_VERIFY(inside(publish->closeCross()));
        QTest::qWait(0);
        QVERIFY(window.grab().save(name + QStringLiteral("_publish.png")));
        publish->closeCross()->click();
    }

    void editAfterAFailedFetch_data()
    {
        addShotSizeRows();
    }

    // The share cannot be fetched: the categories and the cross are there, nothing to save.
    void editAfterAFailedFetch()
    {
        QFETCH(QSize, size);
        // The edit dialog's info fetch now gets a 502.
        m_hosts->primary.on("POST", "/api/macro/info", FakeReply::withStatus(502));
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* edit = new macro::UpdateDialog(&window, [](bool) {}, 42);
        edit->openOnce();
        QTRY_VERIFY_WITH_TIMEOUT(edit->isLoaded(), 20000);
        QVERIFY(!edit->hasRecord());
        QTRY_VERIFY(edit->categoryGroup()->count() > 0);
        QWidget* cross = edit->closeCross();
        QTRY_VERIFY(cross->isVisible());
        // Maps the cross's right edge into panel coordinates. The edge must fall within 48 px of
        // the panel's right side.
        QVERIFY(cross->mapTo(edit->panel(), QPoint(cross->width(), 0)).x() > edit->panel()->width() - 48);
        QTest::qWait(0);
        QVERIFY(window.grab().save(QStringLiteral(ZORVU_BUILD_DIR "/screenshots/macro_%1x%2_edit_failed.png")
                                       .arg(size.width()).arg(size.height())));
        edit->closeCross()->click();
        // Puts back the normal info reply for any later rows and slots.
        m_hosts->primary.on("POST", "/api/macro/info", FakeReply::json(macroShotEnvelope(macroShotRecord())));
    }
};

QTEST_MAIN(TestMacroDialogShotsX11)
#include "tst_macro_dialog_shots_x11.moc"
