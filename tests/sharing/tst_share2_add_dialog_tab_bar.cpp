// The add-on content picker: what it offers of a backup row, how picks and removals tick the
// row's items by position, the tab counts, and the texts of its two tabs.

#include "core/l10n/l10n.h"
#include "sharing/backup_rows.h"
#include "sharing/share2_add_dialog_tab_bar.h"
#include "ui/multi_select_box.h"
#include "ui/text_box.h"

#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace zorvu;

namespace {

// Tests share2::AddDialogTabBar on backup rows built from JSON, where each info has an id, a type
// and a name, and its position in the list is how it is ticked. The picker offers items of type 1
// on the add-on tab and type 4 on the textures tab. Each pick or removal sets the checkbox flag of
// the matching entry in the row's info_list, which ticks() reads back. Because the ticks live in
// the row, rebuilding the picker on another row and back shows the first row's picks again.
QJsonObject share2TabItem(int id, int type, const QString& name)
{
    return QJsonObject{{"id", id}, {"type", type}, {"name", name}};
}

// A prepared row: every kind once, two add-ons named alike.
BackupRow share2PreparedRow(const QJsonArray& infos)
{
    auto row = std::make_shared<QJsonObject>(QJsonObject{{"id", 5}, {"name", "b"}, {"infos", infos}});
    // Preparation gives the row the info_list that ticks() reads, with one entry per info in the
    // same order, as the nine-flag comparisons show.
    prepareBackupRows({row});
    return row;
}

QJsonArray everyKind()
{
    // Add-ons sit at positions 0, 2 and 6, and textures at 4 and 8; the two Bagnon entries differ
    // only by position.
    return QJsonArray{share2TabItem(1, 1, "DBM"), share2TabItem(2, 2, "ACC"), share2TabItem(3, 1, "Bagnon"), share2TabItem(4, 3, "Hero"),
                      share2TabItem(5, 4, "MyTex"), share2TabItem(6, 5, "font.ttf"), share2TabItem(7, 1, "Bagnon"), share2TabItem(8, 6, "macros"),
                      share2TabItem(9, 4, "Skins")};
}

QList<bool> ticks(const BackupRow& row)
{
    QList<bool> list;
    for (const QJsonValue& v : row->value("info_list").toArray())
        list << v.toObject().value("checkbox").toBool();
    return list;
}

QStringList names(const QList<share2::Country>& options)
{
    QStringList list;
    for (const share2::Country& c : options)
        list << QStringLiteral("%1:%2").arg(c.position).arg(c.name);
    return list;
}

void clickOption(MultiSelectBox* box, int row)
{
    QListWidget* list = box->optionList();
    // A real click on the item's centre in viewport coordinates, rather than setting the selection
    // directly.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

class TestShare2AddDialogTabBar : public QObject {
    Q_OBJECT

private slots:
    // The tab and placeholder texts are compared in this locale.
    void initTestCase() { S::load(QLocale(QLocale::Chinese, QLocale::China)); }

    void offersOnlyAddonsAndTextures()
    {
        const BackupRow row = share2PreparedRow(everyKind());
        share2::AddDialogTabBar picker(row);
        picker.resize(600, 500);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Addons), "选择插件 0/3");
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Textures), "选择材质 0/2");
        // Option 2 on the add-on tab is therefore the second Bagnon, at position 6 of the row.
        QCOMPARE(names(picker.options(share2::AddDialogTabBar::Addons)), (QStringList{"0:DBM", "2:Bagnon", "6:Bagnon"}));
        QCOMPARE(names(picker.options(share2::AddDialogTabBar::Textures)), (QStringList{"4:MyTex", "8:Skins"}));
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Addons)->options(), (QStringList{"DBM", "Bagnon", "Bagnon"}));
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Addons)->searchBox()->placeholderText(),
                 "请选择分享的插件文件夹，有时候一个插件不止一个文件夹哦");
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Textures)->searchBox()->placeholderText(), "如果插件包含自定义材质，请勾选");
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Addons)->noMatchText(), S::current().multiSelectNoMatch());

        // The second "Bagnon" ticks its own share2TabItem only.
        clickOption(picker.selector(share2::AddDialogTabBar::Addons), 2);
        QCOMPARE(ticks(row), (QList<bool>{false, false, false, false, false, false, true, false, false}));
        // To the textures and back: the add-on count is one up.
        picker.tabBar()->setCurrentIndex(share2::AddDialogTabBar::Textures);
        // Option 1 on the textures tab is Skins, at position 8.
        clickOption(picker.selector(share2::AddDialogTabBar::Textures), 1);
        picker.tabBar()->setCurrentIndex(share2::AddDialogTabBar::Addons);
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Addons), "选择插件 1/3");
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Textures), "选择材质 1/2");
        QCOMPARE(names(picker.picked(share2::AddDialogTabBar::Addons)), QStringList{"6:Bagnon"});

        // Removing unticks.
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Addons)->removeButtons().size(), 1);
        // There is one remove button per picked option; with a single add-on picked, index 0 is
        // the Bagnon at position 6.
        QTest::mouseClick(picker.selector(share2::AddDialogTabBar::Addons)->removeButtons().at(0), Qt::LeftButton);
        // Flag 6 is cleared while the texture at 8 stays set.
        QCOMPARE(ticks(row), (QList<bool>{false, false, false, false, false, false, false, false, true}));
        picker.tabBar()->setCurrentIndex(share2::AddDialogTabBar::Textures);
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Addons), "选择插件 0/3");
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Textures), "选择材质 1/2");
    }

    void aRowWithoutAddonsOffersNothing()
    {
        // Types 2, 5 and 4: only Tex qualifies, as a texture, so the add-on tab offers nothing.
        const BackupRow row = share2PreparedRow(QJsonArray{share2TabItem(1, 2, "ACC"), share2TabItem(2, 5, "f.ttf"), share2TabItem(3, 4, "Tex")});
        share2::AddDialogTabBar picker(row);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Addons), "选择插件 0/0");
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Addons)->options(), QStringList());
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Addons)->optionList()->count(), 0);
        // An empty option list shows the no-match label.
        QVERIFY(picker.selector(share2::AddDialogTabBar::Addons)->noMatchLabel()->isVisible());

        // A texture search that matches nothing.
        picker.tabBar()->setCurrentIndex(share2::AddDialogTabBar::Textures);
        MultiSelectBox* textures = picker.selector(share2::AddDialogTabBar::Textures);
        QVERIFY(textures->optionList()->isVisible());
        // Typing into the search filters the textures; with no match, the list hides and the label
        // shows.
        QTest::keyClicks(textures->searchBox(), QStringLiteral("zzz"));
        QVERIFY(!textures->optionList()->isVisible());
        QVERIFY(textures->noMatchLabel()->isVisible());
        QCOMPARE(textures->noMatchLabel()->text(), "这里空空入也~");
        // Nothing outside add-ons and textures can be ticked here.
        QCOMPARE(ticks(row), (QList<bool>{false, false, false}));
    }

    void anotherRowAndBackShowsItsPicks()
    {
        const BackupRow first = share2PreparedRow(everyKind());
        const BackupRow second = share2PreparedRow(QJsonArray{share2TabItem(11, 1, "WeakAuras")});
        share2::AddDialogTabBar picker(first);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        clickOption(picker.selector(share2::AddDialogTabBar::Addons), 0);
        // The second row's count starts from its own ticks, of which there are none.
        picker.rebuild(second);
        QCOMPARE(picker.row(), second);
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Addons), "选择插件 0/1");
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Addons)->pickedOptions(), QList<int>());
        picker.rebuild(first);
        QCOMPARE(picker.tabText(share2::AddDialogTabBar::Addons), "选择插件 1/3");
        // Option 0, DBM, shows as picked again because its tick was kept in the first row.
        QCOMPARE(picker.selector(share2::AddDialogTabBar::Addons)->pickedOptions(), QList<int>{0});
        // Picks made on one row never touch another.
        QCOMPARE(ticks(second), QList<bool>{false});
    }
};

QTEST_MAIN(TestShare2AddDialogTabBar)
#include "tst_share2_add_dialog_tab_bar.moc"
