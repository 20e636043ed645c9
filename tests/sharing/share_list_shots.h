/*
 * Builds a window around a share category list, waits for its table to hold nine cards, then saves
 * three grabs of the window: the cards at rest, the second card under the pointer, and the list
 * after an unmatched search. Each grab first waits on a condition, so a picture never shows a
 * half-loaded list. A failed check returns before any later picture is saved.
 */
#pragma once

// Pictures of a category share list for a look: nine cards, the second under the pointer,
// then the list an unmatched search leaves empty.

#include "sharing/share_card_table.h"
#include "sharing/share_category_page.h"
#include "sharing/share_page_loader.h"
#include "ui/text_box.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace zorvu::test {

// Saves "<prefix>_<w>x<h>_cards.png", "_hover.png" and "_empty.png" in the build folder's
// screenshots. `checkCard` looks at each card before the first picture.
inline void shootShareCategoryList(const QSize& size, const QString& prefix,
                                   const std::function<ShareCategoryPage*(QWidget* window)>& makeList,
                                   const std::function<void(QWidget* card)>& checkCard = {})
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(size);
    ShareCategoryPage* list = makeList(&window);
    list->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Reads and casts the table again on every call, so the waits below keep trying while it is
    // absent.
    const auto table = [list] { return qobject_cast<ShareCardTable*>(list->table()); };
    QTRY_VERIFY_WITH_TIMEOUT(table() && table()->cards().size() == 9, 20000);
    const QString name = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/%1_%2x%3")
                             .arg(prefix)
                             .arg(size.width())
                             .arg(size.height());
    QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
    const auto inside = [&window](QWidget* w) {
        // True only when the whole widget, mapped into window coordinates, lies within the window,
        // so a button cut off at the edge fails.
        return w->isVisible() && window.rect().contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
    };
    QTest::qWait(50);
    QVERIFY(inside(list->toolbar()->publishButton()));
    QVERIFY(inside(list->toolbar()->searchBox()));
    if (checkCard) {
        for (QWidget* card : table()->cards()) {
            checkCard(card);
            if (QTest::currentTestFailed())
                return;
        }
    }
    QVERIFY(window.grab().save(name + QStringLiteral("_cards.png")));

    QWidget* card = table()->cards().at(1);
    QTest::mouseMove(card, QPoint(200, 30));
    QTRY_VERIFY(card->underMouse());
    QTest::qWait(50);
    QVERIFY(window.grab().save(name + QStringLiteral("_hover.png")));

    list->toolbar()->searchBox()->setText(QStringLiteral("没有的"));
    QTest::keyClick(list->toolbar()->searchBox(), Qt::Key_Return);
    // Waits for the loader to end and the cards to go, so the picture shows the finished empty
    // state.
    QTRY_VERIFY_WITH_TIMEOUT(table()->loader()->isEnd() && !table()->showsCards(), 20000);
    QVERIFY(window.grab().save(name + QStringLiteral("_empty.png")));
}

} // namespace zorvu::test
