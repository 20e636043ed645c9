// The configuration content picker over a prepared backup row: tab counts, ticks and
// "全选" written into the row, the character choice, what the owner hears, rebuilds; and
// the preparation of the rows themselves.

#include "sharing/add_dialog_tab_bar.h"
#include "sharing/backup_rows.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTest>

using namespace zorvu;

namespace {

// Every item starts with an explicit unticked checkbox, as a prepared row has.
QJsonObject tabBarItem(int id, int type, const QString& name = {})
{
    return QJsonObject{{"id", id}, {"type", type}, {"name", name}, {"checkbox", false}};
}

// Character items carry no name field. The picker builds their line from the account, realm and
// character name.
QJsonObject character(int id, const QString& account, const QString& realm, const QString& name)
{
    return QJsonObject{{"id", id}, {"type", 3}, {"username", account}, {"server_name", realm}, {"char_name", name}};
}

// Builds a row as it looks after preparation: info_list plus the three select-all flags, all set
// to false.
BackupRow preparedRow(const QJsonArray& infoList)
{
    return std::make_shared<QJsonObject>(QJsonObject{{"id", 7},
                                                     {"info_list", infoList},
                                                     {"addons_checkbox_all", false},
                                                     {"textures_checkbox_all", false},
                                                     {"fonts_checkbox_all", false}});
}

// A backup with every kind: add-ons 1-3, account settings, two characters, a texture, two
// fonts and a macro cache.
BackupRow mixedRow()
{
    // The info_list order that later tests index into: 0-1 add-ons, 2 account, 3 character 30, 4
    // add-on DBM, 5 texture, 6 character 31, 7-8 fonts (7 is fzxh.ttf), 9 macro cache.
    return preparedRow(QJsonArray{tabBarItem(1, 1, "Bagnon"), tabBarItem(2, 1, "大脚插件"), tabBarItem(20, 2, "ACC1"),
                                  character(30, "ACC1", "金色平原", "张三"), tabBarItem(3, 1, "DBM"),
                                  tabBarItem(40, 4, "MyTex"), character(31, "ACC2", "影之哀伤", "李四"),
                                  tabBarItem(50, 5, "fzxh.ttf"), tabBarItem(51, 5, "arial.ttf"), tabBarItem(60, 6, "ACC1")});
}

// Reads every tab text in order. For example, "插件 1/3" means one of three add-on lines is ticked,
// while the WTF tab shows a count only.
QStringList labels(const share::AddDialogTabBar& picker)
{
    QStringList list;
    for (int i = 0; i < picker.tabBar()->count(); ++i)
        list << picker.tabBar()->tabText(i);
    return list;
}

// Collects the checkbox of every info_list entry, including kinds the picker gives no tick. This
// keeps position i equal to the row's item i.
QList<bool> itemTicks(const BackupRow& row)
{
    QList<bool> ticks;
    for (const QJsonValue& v : row->value("info_list").toArray())
        ticks << v.toObject().value("checkbox").toBool();
    return ticks;
}

QList<bool> shown(const QList<CheckBox*>& boxes)
{
    QList<bool> list;
    for (CheckBox* b : boxes)
        list << b->isChecked();
    return list;
}

// Reads accessibleName, which holds each line's item name.
QStringList names(const QList<QLabel*>& labels)
{
    QStringList list;
    for (QLabel* l : labels)
        list << l->accessibleName();
    return list;
}

// What the owner heard.
struct Heard {
    // Each call is stored as the row's raw pointer plus the character id. Tests can then check
    // both which row object was reported and which id.
    QList<QPair<QJsonObject*, int>> calls;
    share::AddDialogTabBar::OnChange callback()
    {
        // Captures this, so a Heard must outlive the picker that holds the callback.
        return [this](const BackupRow& row, int id) { calls.append({row.get(), id}); };
    }
};

} // namespace

class TestAddDialogTabBar : public QObject {
    Q_OBJECT

private slots:
    void countsAndLines_data();
    void countsAndLines();
    void ticksWriteTheRowAndTellTheOwner();
    void selectAllOwnsItsFlag();
    void selectAllOnAnEmptyTabSetsOnlyTheFlag();
    void theCharacterChoice();
    void rebuildsTakeTheRowAndIdAgain();
    void theOwnerMayRebuildOrDropThePickerFromItsCallback();
    void preparingRows();
};

void TestAddDialogTabBar::countsAndLines_data()
{
    QTest::addColumn<BackupRow>("row");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("lines");   // add-on, character, texture, font lines

    // A row with an empty info_list and a row with no info_list key at all must give the same four
    // zero-count tabs.
    QTest::newRow("empty") << preparedRow({}) << QStringList{"插件 0/0", "WTF配置 0", "材质 0/0", "字体 0/0"}
                           << QList<int>{0, 0, 0, 0};
    QTest::newRow("no list at all") << std::make_shared<QJsonObject>()
                                    << QStringList{"插件 0/0", "WTF配置 0", "材质 0/0", "字体 0/0"}
                                    << QList<int>{0, 0, 0, 0};
    QTest::newRow("every kind") << mixedRow() << QStringList{"插件 0/3", "WTF配置 2", "材质 0/1", "字体 0/2"}
                                << QList<int>{3, 2, 1, 2};
    // The "checkbox" values for i = 0, 4 and 8 come out true. That is three of twelve, hence "插件
    // 3/12".
    QJsonArray addons;
    for (int i = 0; i < 12; ++i) {
        QJsonObject a = tabBarItem(i + 1, 1, QStringLiteral("A%1").arg(i));
        a["checkbox"] = i % 4 == 0;
        addons.append(a);
    }
    QTest::newRow("3 of 12 ticked") << preparedRow(addons) << QStringList{"插件 3/12", "WTF配置 0", "材质 0/0", "字体 0/0"}
                                    << QList<int>{12, 0, 0, 0};
    // Kinds 2 and 6 add to no tab count and get no line.
    QTest::newRow("kinds 2 and 6 only")
        << preparedRow({tabBarItem(1, 2, "ACC1"), tabBarItem(2, 6, "ACC1"), tabBarItem(3, 2, "ACC2")})
        << QStringList{"插件 0/0", "WTF配置 0", "材质 0/0", "字体 0/0"} << QList<int>{0, 0, 0, 0};
    // A tick without a value counts as none; an tabBarItem that is not a map is nowhere.
    QTest::newRow("odd items") << preparedRow({QJsonObject{{"id", 1}, {"type", 5}, {"name", "a.ttf"}}, QJsonValue(5), "x"})
                               << QStringList{"插件 0/0", "WTF配置 0", "材质 0/0", "字体 0/1"} << QList<int>{0, 0, 0, 1};
}

void TestAddDialogTabBar::countsAndLines()
{
    QFETCH(BackupRow, row);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, lines);
    // Built with an empty callback and character id 0. Nothing is clicked here, so the callback is
    // never called.
    share::AddDialogTabBar picker(row, {}, 0);
    QCOMPARE(::labels(picker), labels);
    // Line counts per tab: tick boxes for add-ons, textures and fonts, and choice buttons for
    // characters.
    QCOMPARE((QList<int>{int(picker.ticks(share::AddDialogTabBar::Addons).size()), int(picker.characters().size()),
                         int(picker.ticks(share::AddDialogTabBar::Textures).size()),
                         int(picker.ticks(share::AddDialogTabBar::Fonts).size())}),
             lines);
    // Every tick tab has its header, whatever it lists; the character tab has none.
    QVERIFY(picker.allBox(share::AddDialogTabBar::Addons) && picker.allBox(share::AddDialogTabBar::Textures)
            && picker.allBox(share::AddDialogTabBar::Fonts));
    QVERIFY(!picker.allBox(share::AddDialogTabBar::Wtf));
}

void TestAddDialogTabBar::ticksWriteTheRowAndTellTheOwner()
{
    const BackupRow row = mixedRow();
    Heard heard;
    // The id 31 given at construction is what each callback reports until a choice button changes
    // it.
    share::AddDialogTabBar picker(row, heard.callback(), 31);
    picker.resize(400, 300);
    picker.show();
    // Lines in list order with their names, as plain text.
    QCOMPARE(names(picker.names(share::AddDialogTabBar::Addons)), (QStringList{"Bagnon", "大脚插件", "DBM"}));
    QCOMPARE(names(picker.names(share::AddDialogTabBar::Fonts)), (QStringList{"fzxh.ttf", "arial.ttf"}));
    // The names are plain text, so a name containing markup is shown as written.
    QCOMPARE(picker.names(share::AddDialogTabBar::Addons)[0]->textFormat(), Qt::PlainText);

    // The third add-on line is DBM, which is info index 4. That is why position 4 is the only true
    // entry.
    picker.ticks(share::AddDialogTabBar::Addons)[2]->click();
    QCOMPARE(itemTicks(row), (QList<bool>{false, false, false, false, true, false, false, false, false, false}));
    QCOMPARE(labels(picker), (QStringList{"插件 1/3", "WTF配置 2", "材质 0/1", "字体 0/2"}));
    QCOMPARE(heard.calls, (QList<QPair<QJsonObject*, int>>{{row.get(), 31}}));

    // Three clicks in all give three callbacks. The second click on DBM unticks it again, back to
    // 0/3.
    picker.ticks(share::AddDialogTabBar::Fonts)[1]->click();
    picker.ticks(share::AddDialogTabBar::Addons)[2]->click();
    QCOMPARE(labels(picker), (QStringList{"插件 0/3", "WTF配置 2", "材质 0/1", "字体 1/2"}));
    QCOMPARE(shown(picker.ticks(share::AddDialogTabBar::Fonts)), (QList<bool>{false, true}));
    QCOMPARE(shown(picker.ticks(share::AddDialogTabBar::Addons)), (QList<bool>{false, false, false}));
    QCOMPARE(heard.calls.size(), 3);
    // Kinds 2, 3 and 6 never get a tick.
    const QJsonArray list = row->value("info_list").toArray();
    // Positions 2, 3, 6 and 9 are the account, the two characters and the macro cache in mixedRow.
    for (int i : {2, 3, 6, 9})
        QVERIFY(!list[i].toObject().value("checkbox").toBool());
}

void TestAddDialogTabBar::selectAllOwnsItsFlag()
{
    const BackupRow row = mixedRow();
    Heard heard;
    share::AddDialogTabBar picker(row, heard.callback(), 0);
    CheckBox* all = picker.allBox(share::AddDialogTabBar::Addons);

    // Ticking every tabBarItem one by one leaves "全选" off.
    for (CheckBox* tick : picker.ticks(share::AddDialogTabBar::Addons))
        tick->click();
    QCOMPARE(labels(picker)[0], QStringLiteral("插件 3/3"));
    QVERIFY(!all->isChecked());
    QVERIFY(!row->value("addons_checkbox_all").toBool());

    // "全选" off unticks every add-on, and only add-ons.
    picker.ticks(share::AddDialogTabBar::Textures)[0]->click();
    // Turning select-all on and then off writes all add-on ticks to false. The texture tick made
    // just before must survive.
    all->click();   // on (all were ticked already)
    all->click();   // off
    QVERIFY(!row->value("addons_checkbox_all").toBool());
    QCOMPARE(shown(picker.ticks(share::AddDialogTabBar::Addons)), (QList<bool>{false, false, false}));
    QCOMPARE(labels(picker), (QStringList{"插件 0/3", "WTF配置 2", "材质 1/1", "字体 0/2"}));

    // "全选" on ticks them all; unticking one afterwards leaves "全选" on.
    all->click();
    QVERIFY(row->value("addons_checkbox_all").toBool());
    QCOMPARE(shown(picker.ticks(share::AddDialogTabBar::Addons)), (QList<bool>{true, true, true}));
    // Unticking Bagnon while select-all is on changes only that item and leaves the flag set.
    picker.ticks(share::AddDialogTabBar::Addons)[1]->click();
    QVERIFY(all->isChecked());
    QVERIFY(row->value("addons_checkbox_all").toBool());
    QCOMPARE(labels(picker)[0], QStringLiteral("插件 2/3"));
    // Index 0 (Bagnon) is true, index 1 is false because it was just unticked, index 4 (DBM) is
    // true and index 5 (the texture) is true.
    QCOMPARE(itemTicks(row), (QList<bool>{true, false, false, false, true, true, false, false, false, false}));
    QVERIFY(!row->value("textures_checkbox_all").toBool());
    QVERIFY(!row->value("fonts_checkbox_all").toBool());
    // Callbacks counted: three single ticks, one texture tick, select-all on and off, select-all
    // on again, and the final untick.
    QCOMPARE(heard.calls.size(), 3 + 1 + 2 + 1 + 1);
}

void TestAddDialogTabBar::selectAllOnAnEmptyTabSetsOnlyTheFlag()
{
    const BackupRow row = preparedRow({tabBarItem(1, 1, "Bagnon")});
    Heard heard;
    share::AddDialogTabBar picker(row, heard.callback(), 0);
    // The font tab of this row is empty, yet the click still sets the flag and shows the box
    // checked.
    picker.allBox(share::AddDialogTabBar::Fonts)->click();
    QVERIFY(row->value("fonts_checkbox_all").toBool());
    QVERIFY(picker.allBox(share::AddDialogTabBar::Fonts)->isChecked());
    // The lone add-on stays unticked: select-all on one tab leaves other tabs alone.
    QCOMPARE(itemTicks(row), QList<bool>{false});
    QCOMPARE(labels(picker), (QStringList{"插件 0/1", "WTF配置 0", "材质 0/0", "字体 0/0"}));
    QCOMPARE(heard.calls.size(), 1);
}

void TestAddDialogTabBar::theCharacterChoice()
{
    // Two items of the same character are two lines with their own ids.
    const BackupRow row = preparedRow({character(30, "ACC1", "金色平原", "张三"), tabBarItem(1, 1, "Bagnon"),
                                       character(31, "ACC1", "金色平原", "张三"),
                                       character(32, "A&B", "影之哀伤", "李四")});
    Heard heard;
    // An id that matches no character: none shown chosen, and still reported.
    share::AddDialogTabBar picker(row, heard.callback(), 99);
    const QList<ChoiceRadioButton*> radios = picker.characters();
    QCOMPARE(radios.size(), 3);
    QCOMPARE(radios[0]->text(), QStringLiteral("ACC1 - 金色平原 - 张三"));
    QCOMPARE(radios[1]->text(), QStringLiteral("ACC1 - 金色平原 - 张三"));
    // The & is doubled because button text treats a single & as a shortcut marker. Doubling it
    // shows a literal &.
    QCOMPARE(radios[2]->text(), QStringLiteral("A&&B - 影之哀伤 - 李四"));
    for (ChoiceRadioButton* r : radios)
        QVERIFY(!r->isChecked());
    picker.ticks(share::AddDialogTabBar::Addons)[0]->click();
    // The add-on tick reports 99, even though no choice button is checked.
    QCOMPARE(heard.calls.last().second, 99);

    radios[1]->click();
    QCOMPARE(picker.characterId(), 31);
    QCOMPARE(heard.calls.last(), (QPair<QJsonObject*, int>{row.get(), 31}));
    QVERIFY(!radios[0]->isChecked() && radios[1]->isChecked() && !radios[2]->isChecked());
    // No way back to none: the chosen one ignores a click; another replaces it.
    const int before = int(heard.calls.size());
    // A click on the already chosen button changes nothing and sends no callback.
    radios[1]->click();
    QVERIFY(radios[1]->isChecked());
    QCOMPARE(heard.calls.size(), before);
    radios[0]->click();
    QCOMPARE(heard.calls.last().second, 30);
    QVERIFY(radios[0]->isChecked() && !radios[1]->isChecked());
    // Choosing and ticking never change the character count.
    QCOMPARE(labels(picker), (QStringList{"插件 1/1", "WTF配置 3", "材质 0/0", "字体 0/0"}));
    // The choice lives in the picker and its owner, not in the row.
    QCOMPARE(itemTicks(row), (QList<bool>{false, true, false, false}));
}

void TestAddDialogTabBar::rebuildsTakeTheRowAndIdAgain()
{
    const BackupRow first = mixedRow();
    const BackupRow second = preparedRow({tabBarItem(9, 5, "simhei.ttf"), character(90, "X", "Y", "Z")});
    Heard heard;
    share::AddDialogTabBar picker(first, heard.callback(), 0);
    picker.ticks(share::AddDialogTabBar::Addons)[0]->click();
    // Chooses the second character line of mixedRow, id 31.
    picker.characters()[1]->click();

    // The rebuild takes the new row and id as given. The second row has one font and one
    // character.
    picker.rebuild(second, 90);
    QCOMPARE(labels(picker), (QStringList{"插件 0/0", "WTF配置 1", "材质 0/0", "字体 0/1"}));
    QCOMPARE(picker.characterId(), 90);
    QVERIFY(picker.characters()[0]->isChecked());
    QVERIFY(picker.ticks(share::AddDialogTabBar::Addons).isEmpty());
    picker.ticks(share::AddDialogTabBar::Fonts)[0]->click();
    // The callback now reports the second row's object and id 90.
    QCOMPARE(heard.calls.last(), (QPair<QJsonObject*, int>{second.get(), 90}));

    // Back to the first backup: its ticks are still in its row.
    picker.rebuild(first, 31);
    // The Bagnon tick made before the first rebuild is still in the first row's info_list, so the
    // count reads 1/3 again.
    QCOMPARE(labels(picker), (QStringList{"插件 1/3", "WTF配置 2", "材质 0/1", "字体 0/2"}));
    QCOMPARE(shown(picker.ticks(share::AddDialogTabBar::Addons)), (QList<bool>{true, false, false}));
    // The second choice is checked because the id 31 passed to this rebuild matches that
    // character.
    QVERIFY(!picker.characters()[0]->isChecked() && picker.characters()[1]->isChecked());
    // A row changed behind the picker's back is counted afresh at the rebuild.
    QJsonArray list = first->value("info_list").toArray();
    // Index 7 is fzxh.ttf. The array and object are copies, so each must be written back into the
    // row.
    QJsonObject font = list[7].toObject();
    font["checkbox"] = true;
    list[7] = font;
    first->insert("info_list", list);
    // Id 0 matches no character, so no choice button is checked.
    picker.rebuild(first, 0);
    QCOMPARE(labels(picker)[3], QStringLiteral("字体 1/2"));
    QCOMPARE(picker.characterId(), 0);
    for (ChoiceRadioButton* r : picker.characters())
        QVERIFY(!r->isChecked());
}

void TestAddDialogTabBar::theOwnerMayRebuildOrDropThePickerFromItsCallback()
{
    const BackupRow row = mixedRow();
    QPointer<share::AddDialogTabBar> picker;
    int calls = 0;
    // An owner that redraws on every change, as the dialogs do.
    picker = new share::AddDialogTabBar(row, [&](const BackupRow& r, int id) {
        ++calls;
        picker->rebuild(r, id);
    }, 0);
    picker->show();
    picker->ticks(share::AddDialogTabBar::Addons)[1]->click();
    // Ticks are fetched again after the rebuild, and the new lines show what the row holds.
    QCOMPARE(shown(picker->ticks(share::AddDialogTabBar::Addons)), (QList<bool>{false, true, false}));
    picker->characters()[0]->click();
    QVERIFY(picker->characters()[0]->isChecked());
    QCOMPARE(labels(*picker)[0], QStringLiteral("插件 1/3"));
    QCOMPARE(calls, 2);
    // The lines replaced under the clicks are gone from the picker.
    QCOMPARE(picker->ticks(share::AddDialogTabBar::Addons).size(), 3);
    // Deleting through the QPointer before reassigning it leaves it null.
    delete picker.data();

    // An owner that drops the picker when told.
    auto* dropped = new share::AddDialogTabBar(row, [&](const BackupRow&, int) { delete picker.data(); }, 0);
    picker = dropped;
    dropped->ticks(share::AddDialogTabBar::Fonts)[0]->click();
    QVERIFY(!picker);
    // The font tick (index 7) is already in the row, although the picker was deleted while telling
    // its owner.
    QCOMPARE(itemTicks(row)[7], true);
}

void TestAddDialogTabBar::preparingRows()
{
    // These rows are raw, as the service sends them, with items under "infos" and no info_list.
    const auto row = [](const QJsonObject& o) { return std::make_shared<QJsonObject>(o); };
    QJsonObject tickedBefore = tabBarItem(2, 1, "DBM");
    tickedBefore["checkbox"] = true;
    // The cases are a stale tick with a stale select-all flag, infos that is not an array, no
    // infos at all, and an infos entry that is not an object.
    const BackupRows rows{
        row({{"id", 5}, {"name", "a"}, {"infos", QJsonArray{QJsonObject{{"id", 1}, {"type", 1}}, tickedBefore}},
             {"addons_checkbox_all", true}}),
        row({{"id", 6}, {"infos", "not a list"}}),
        row({{"id", 8}}),
        row({{"id", 9}, {"infos", QJsonArray{QJsonObject{{"id", 3}, {"type", 3}}, 42}}}),
    };
    // The result is keyed by each row's "id" value.
    const QHash<int, BackupRow> byId = prepareBackupRows(rows);
    QCOMPARE(byId.keys().size(), 4);
    for (const BackupRow& r : rows) {
        // In place: the cache's own objects.
        QCOMPARE(byId.value(r->value("id").toInt()).get(), r.get());
        // Every row gets all three flags forced to false, including row 5 whose flag came in as
        // true.
        QCOMPARE(r->value("addons_checkbox_all"), QJsonValue(false));
        QCOMPARE(r->value("textures_checkbox_all"), QJsonValue(false));
        QCOMPARE(r->value("fonts_checkbox_all"), QJsonValue(false));
        QVERIFY(r->value("info_list").isArray());
        for (const QJsonValue& v : r->value("info_list").toArray())
            QCOMPARE(v.toObject().value("checkbox"), QJsonValue(false));
    }
    // Row 0 keeps both items, in their order. Row 3 drops the number 42 and keeps its one object.
    QCOMPARE(rows[0]->value("info_list").toArray().size(), 2);
    QCOMPARE(rows[0]->value("info_list").toArray()[1].toObject().value("name").toString(), QStringLiteral("DBM"));
    QCOMPARE(rows[0]->value("name").toString(), QStringLiteral("a"));
    QVERIFY(rows[1]->value("info_list").toArray().isEmpty());
    QVERIFY(rows[2]->value("info_list").toArray().isEmpty());
    QCOMPARE(rows[3]->value("info_list").toArray().size(), 1);
    // "infos" itself stays as the service sent it.
    QVERIFY(rows[0]->value("infos").toArray()[1].toObject().value("checkbox").toBool());

    // Prepared again (the dialog opened anew): the earlier ticks go.
    share::AddDialogTabBar picker(rows[0], {}, 0);
    picker.ticks(share::AddDialogTabBar::Addons)[0]->click();
    // Preparing the same rows again rewrites info_list in place and clears that tick.
    prepareBackupRows(rows);
    QCOMPARE(itemTicks(rows[0]), (QList<bool>{false, false}));
}

QTEST_MAIN(TestAddDialogTabBar)
#include "tst_add_dialog_tab_bar.moc"
