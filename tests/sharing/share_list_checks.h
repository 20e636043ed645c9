#pragma once

// What the tests of the category share lists (add-ons, macros) check alike: the first
// page's request, a card's footer, a list's start, the page held back from a change, the
// own-shares filter at sign-out, a delete from a card's detail and the slide strip's room.

#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/settings/store.h"
#include "launch/section_pages.h"
#include "sharing/share_card_table.h"
#include "sharing/share_category_page.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_page_loader.h"
#include "support/fake_service.h"
#include "support/signed_in.h"
#include "ui/buttons.h"
#include "ui/command_bar.h"
#include "ui/content_dialog.h"
#include "ui/drop_down_button.h"
#include "ui/navigation_view.h"
#include "ui/promo_views.h"
#include "ui/toggle_button_group.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace zorvu::test {

inline QList<qint64> loadedRowIds(const QList<QJsonObject>& rows)
{
    QList<qint64> ids;
    for (const QJsonObject& row : rows)
        ids << row.value("id").toInteger();
    return ids;
}

inline QStringList fieldNamesOf(const FakeRequest& request)
{
    QStringList names;
    for (const auto& field : request.fields)
        names << field.first;
    return names;
}

// `page`, of a table or a list, filling `window` at `size`; null when the window did not
// show.
template <typename Page>
Page* showFilling(QWidget* window, QSize size, Page* page)
{
    window->resize(size);
    page->setGeometry(window->rect());
    window->show();
    return QTest::qWaitForWindowExposed(window) ? page : nullptr;
}

// The first page a table asks for with the values it starts with: everyone's shares of
// every category of release V112 by update time, ten rows.
inline void checkFirstPageRequest(const FakeRequest& first)
{
    QCOMPARE(fieldNamesOf(first), (QStringList{"client_version_id", "my", "category_id", "ss", "orderBy", "page_num", "page_size"}));
    QCOMPARE(first.field("client_version_id"), QString::number(ClientType::V112));
    QCOMPARE(first.field("my"), QStringLiteral("2"));
    QCOMPARE(first.field("category_id"), QStringLiteral("0"));
    QCOMPARE(first.field("ss"), QString());
    QCOMPARE(first.field("orderBy"), QStringLiteral("3"));
    QCOMPARE(first.field("page_num"), QStringLiteral("0"));
    QCOMPARE(first.field("page_size"), QStringLiteral("10"));
}

// A card of a row with 3 likes and 1 comment, two hours old.
inline void checkCardFooter(const ShareRowCard* card)
{
    QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(card->countLabel("love_num")->text(), QStringLiteral("3"));
    QCOMPARE(card->countLabel("comment_num")->text(), QStringLiteral("1"));
    QCOMPARE(card->findChild<QLabel*>("shareCardTime")->text(), QStringLiteral("  ·  2小时前"));
}

// A list as it opens, its first page answered by two rows: the first of three side menu
// items marked, everyone's shares by update time.
inline void checkListStart(FakeService& service, const QString& pagePath, const ShareCategoryPage* list,
                           const ShareCardTable* table)
{
    QCOMPARE(list->sideMenu()->selectedIndex(), 0);
    QCOMPARE(list->sideMenu()->items().size(), 3);
    QCOMPARE(list->toolbar()->orderButton()->title(), QStringLiteral("更新时间排序"));
    QCOMPARE(list->mine(), 2);
    QCOMPARE(list->order(), 3);
    QCOMPARE(list->categoryId(), 0);
    QVERIFY(service.waitForRequestsTo(pagePath, 1, 20000));
    QCOMPARE(service.requestsTo(pagePath).at(0).field("orderBy"), QStringLiteral("3"));
    QCOMPARE(service.requestsTo(pagePath).at(0).field("my"), QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
}

// After a change made while a slow first page was pending, the table holds the one row
// `id` of the changed values alone.
inline void checkOnlyTheNewRow(const ShareCardTable* table, qint64 id)
{
    QTRY_COMPARE_WITH_TIMEOUT(loadedRowIds(table->loader()->rows()), QList<qint64>{id}, 20000);
    // The slow answer came meanwhile and joined nothing.
    QTRY_COMPARE_WITH_TIMEOUT(getApiDio().activeCalls(), 0, 20000);
    QCOMPARE(loadedRowIds(table->loader()->rows()), QList<qint64>{id});
    QCOMPARE(table->cards().size(), 1);
}

// Signed in, with everyone's shares answered by rows 1 and 2 and the own ones by row 50:
// the own-shares filter, then a sign-out switches back to everyone's shares at page 0 with
// the filter off, once.
inline void checkSignOutSwitchesToAll(QObject* context, FakeService& service, const QString& pagePath,
                                      ShareCategoryPage* list, const ShareCardTable* table)
{
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    QToolButton* own = list->toolbar()->filterBar()->buttons().at(1);
    QCOMPARE(own->text(), QStringLiteral("我发布的"));
    own->click();
    QCOMPARE(list->mine(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(loadedRowIds(table->loader()->rows()), QList<qint64>{50}, 20000);
    const int asked = service.requestCountTo(pagePath);

    signOut(context);
    QCOMPARE(list->mine(), 2);
    QVERIFY(service.waitForRequestsTo(pagePath, asked + 1, 20000));
    QCOMPARE(service.requestsTo(pagePath).at(asked).field("my"), QStringLiteral("2"));
    QCOMPARE(service.requestsTo(pagePath).at(asked).field("page_num"), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(loadedRowIds(table->loader()->rows()), (QList<qint64>{1, 2}), 20000);
    QVERIFY(!list->toolbar()->filterBar()->buttons().at(1)->isEnabled());
    QTest::qWait(200);
    QCOMPARE(service.requestCountTo(pagePath), asked + 1);
}

// Taps `card`, waits for the detail of type Dialog it opens and confirms its delete.
template <typename Dialog>
void deleteThroughDetail(FakeService& service, const QString& deletePath, QWidget* window, QWidget* card)
{
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(300, 20));
    QPointer<Dialog> dialog = window->findChild<Dialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    QVERIFY(dialog->frame()->deleteButton());
    dialog->frame()->deleteButton()->click();
    QPointer<ContentDialog> alert = dialog->frame()->deleteDialog();
    QVERIFY(alert);
    alert->button(ContentDialog::Result::Primary)->click();
    QVERIFY(service.waitForRequestsTo(deletePath, 1, 20000));
}

// In the shell at `section`: the slide strip's close gives the table its 108 and starts
// it over once, at page 0, at the new height; shown again by the shell it starts at page 0
// again.
inline void checkStripRoomAndReshow(FakeService& service, const QString& pagePath, ShareCategoryPage* list,
                                    const QWidget* table, int section)
{
    QTRY_COMPARE(table->mapTo(list, QPoint(0, table->height())).y(), list->height());
    const int before = table->height();
    const int asked = service.requestCountTo(pagePath);

    slideNotifier().close();
    QTRY_COMPARE(table->height(), before + 108);
    QVERIFY(service.waitForRequestsTo(pagePath, asked + 1, 20000));
    QCOMPARE(service.requestsTo(pagePath).last().field("page_num"), QStringLiteral("0"));
    QTest::qWait(ShareCategoryPage::kResizeSettleMs * 2);
    QCOMPARE(service.requestCountTo(pagePath), asked + 1);

    refreshSectionPage(section, list, ClientType::V112);
    QVERIFY(service.waitForRequestsTo(pagePath, asked + 2, 20000));
    QCOMPARE(service.requestsTo(pagePath).last().field("page_num"), QStringLiteral("0"));
}

} // namespace zorvu::test
