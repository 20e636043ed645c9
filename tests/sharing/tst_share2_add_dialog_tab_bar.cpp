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
using share2::AddDialogTabBar;

namespace {

QJsonObject item(int id, int type, const QString& name)
{
    return QJsonObject{{"id", id}, {"type", type}, {"name", name}};
}

// A prepared row: every kind once, two add-ons named alike.
BackupRow preparedRow(const QJsonArray& infos)
{
    auto row = std::make_shared<QJsonObject>(QJsonObject{{"id", 5}, {"name", "b"}, {"infos", infos}});
    prepareBackupRows({row});
    return row;
}

QJsonArray everyKind()
{
    return QJsonArray{item(1, 1, "DBM"), item(2, 2, "ACC"), item(3, 1, "Bagnon"), item(4, 3, "Hero"),
                      item(5, 4, "MyTex"), item(6, 5, "font.ttf"), item(7, 1, "Bagnon"), item(8, 6, "macros"),
                      item(9, 4, "Skins")};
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
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

class TestShare2AddDialogTabBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { S::load(QLocale(QLocale::Chinese, QLocale::China)); }

    void offersOnlyAddonsAndTextures()
    {
        const BackupRow row = preparedRow(everyKind());
        AddDialogTabBar picker(row);
        picker.resize(600, 500);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.tabText(AddDialogTabBar::Addons), "选择插件 0/3");
        QCOMPARE(picker.tabText(AddDialogTabBar::Textures), "选择材质 0/2");
        QCOMPARE(names(picker.options(AddDialogTabBar::Addons)), (QStringList{"0:DBM", "2:Bagnon", "6:Bagnon"}));
        QCOMPARE(names(picker.options(AddDialogTabBar::Textures)), (QStringList{"4:MyTex", "8:Skins"}));
        QCOMPARE(picker.selector(AddDialogTabBar::Addons)->options(), (QStringList{"DBM", "Bagnon", "Bagnon"}));
        QCOMPARE(picker.selector(AddDialogTabBar::Addons)->searchBox()->placeholderText(),
                 "请选择分享的插件文件夹，有时候一个插件不止一个文件夹哦");
        QCOMPARE(picker.selector(AddDialogTabBar::Textures)->searchBox()->placeholderText(), "如果插件包含自定义材质，请勾选");
        QCOMPARE(picker.selector(AddDialogTabBar::Addons)->noMatchText(), S::current().multiSelectNoMatch());

        // The second "Bagnon" ticks its own item only.
        clickOption(picker.selector(AddDialogTabBar::Addons), 2);
        QCOMPARE(ticks(row), (QList<bool>{false, false, false, false, false, false, true, false, false}));
        // To the textures and back: the add-on count is one up.
        picker.tabBar()->setCurrentIndex(AddDialogTabBar::Textures);
        clickOption(picker.selector(AddDialogTabBar::Textures), 1);
        picker.tabBar()->setCurrentIndex(AddDialogTabBar::Addons);
        QCOMPARE(picker.tabText(AddDialogTabBar::Addons), "选择插件 1/3");
        QCOMPARE(picker.tabText(AddDialogTabBar::Textures), "选择材质 1/2");
        QCOMPARE(names(picker.picked(AddDialogTabBar::Addons)), QStringList{"6:Bagnon"});

        // Removing unticks.
        QCOMPARE(picker.selector(AddDialogTabBar::Addons)->removeButtons().size(), 1);
        QTest::mouseClick(picker.selector(AddDialogTabBar::Addons)->removeButtons().at(0), Qt::LeftButton);
        QCOMPARE(ticks(row), (QList<bool>{false, false, false, false, false, false, false, false, true}));
        picker.tabBar()->setCurrentIndex(AddDialogTabBar::Textures);
        QCOMPARE(picker.tabText(AddDialogTabBar::Addons), "选择插件 0/3");
        QCOMPARE(picker.tabText(AddDialogTabBar::Textures), "选择材质 1/2");
    }

    void aRowWithoutAddonsOffersNothing()
    {
        const BackupRow row = preparedRow(QJsonArray{item(1, 2, "ACC"), item(2, 5, "f.ttf"), item(3, 4, "Tex")});
        AddDialogTabBar picker(row);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.tabText(AddDialogTabBar::Addons), "选择插件 0/0");
        QCOMPARE(picker.selector(AddDialogTabBar::Addons)->options(), QStringList());
        QCOMPARE(picker.selector(AddDialogTabBar::Addons)->optionList()->count(), 0);
        QVERIFY(picker.selector(AddDialogTabBar::Addons)->noMatchLabel()->isVisible());

        // A texture search that matches nothing.
        picker.tabBar()->setCurrentIndex(AddDialogTabBar::Textures);
        MultiSelectBox* textures = picker.selector(AddDialogTabBar::Textures);
        QVERIFY(textures->optionList()->isVisible());
        QTest::keyClicks(textures->searchBox(), QStringLiteral("zzz"));
        QVERIFY(!textures->optionList()->isVisible());
        QVERIFY(textures->noMatchLabel()->isVisible());
        QCOMPARE(textures->noMatchLabel()->text(), "这里空空入也~");
        // Nothing outside add-ons and textures can be ticked here.
        QCOMPARE(ticks(row), (QList<bool>{false, false, false}));
    }

    void anotherRowAndBackShowsItsPicks()
    {
        const BackupRow first = preparedRow(everyKind());
        const BackupRow second = preparedRow(QJsonArray{item(11, 1, "WeakAuras")});
        AddDialogTabBar picker(first);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        clickOption(picker.selector(AddDialogTabBar::Addons), 0);
        picker.rebuild(second);
        QCOMPARE(picker.row(), second);
        QCOMPARE(picker.tabText(AddDialogTabBar::Addons), "选择插件 0/1");
        QCOMPARE(picker.selector(AddDialogTabBar::Addons)->pickedOptions(), QList<int>());
        picker.rebuild(first);
        QCOMPARE(picker.tabText(AddDialogTabBar::Addons), "选择插件 1/3");
        QCOMPARE(picker.selector(AddDialogTabBar::Addons)->pickedOptions(), QList<int>{0});
        QCOMPARE(ticks(second), QList<bool>{false});
    }
};

QTEST_MAIN(TestShare2AddDialogTabBar)
#include "tst_share2_add_dialog_tab_bar.moc"
