/*
 * A two-tab picker over one backup row's info_list. The first tab offers items of type 1 (add-on
 * folders) and the second items of type 4 (texture folders), each in its own MultiSelectBox on a
 * stacked page. init rebuilds the option and picked lists from the row, counting an item as picked
 * when its checkbox flag is set, and writes the counts into the tab labels. fillSelectors then
 * pushes those lists into the boxes. A pick or removal in a box writes the tick back into the row
 * through setItemTicked, and init re-reads the row so the counts follow.
 */
#include "sharing/share2_add_dialog_tab_bar.h"

#include "core/files/native_names.h"
#include "sharing/backup_rows.h"
#include "ui/multi_select_box.h"
#include "ui/tab_bar.h"

#include <QJsonArray>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zorvu::share2 {

namespace {

const QString kAddonInfoList = QStringLiteral("info_list");
const QString kAddonCheckbox = QStringLiteral("checkbox");

// The item kind each tab offers: add-on folders and texture folders.
constexpr std::array<int, 2> kTabKinds{1, 4};

} // namespace

AddDialogTabBar::AddDialogTabBar(BackupRow row, QWidget* parent)
    : QWidget(parent), m_tabBar(new TabBar), m_pages(new QStackedWidget)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_tabBar->setObjectName(QStringLiteral("addonPickerTabs"));
    m_tabBar->setExpanding(false);
    m_tabBar->setElideMode(Qt::ElideNone);
    m_tabBar->setDrawBase(false);
    // Both tabs start with empty text; init writes their labels.
    m_tabBar->addTab(QString());
    m_tabBar->addTab(QString());
    layout->addWidget(m_tabBar);
    layout->addWidget(m_pages);

    const std::array<QString, 2> hints{QStringLiteral("请选择分享的插件文件夹，有时候一个插件不止一个文件夹哦"),
                                       QStringLiteral("如果插件包含自定义材质，请勾选")};
    for (Tab tab : {Addons, Textures}) {
        auto* selector = new MultiSelectBox;
        // Tab values serve as indexes into hints, kTabKinds, the selectors and the tab bar alike.
        selector->setHint(hints[tab]);
        connect(selector, &MultiSelectBox::optionPicked, this, [this, tab](int option) { setTick(tab, option, true); });
        connect(selector, &MultiSelectBox::optionRemoved, this, [this, tab](int option) { setTick(tab, option, false); });
        m_selectors[tab] = selector;
        m_pages->addWidget(selector);
    }
    m_selectors[Textures]->setNoMatchText(QStringLiteral("这里空空入也~"));
    // A tab switch redraws, so the labels are current.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        // Only init runs here: the labels are recounted from the row, while the boxes keep their
        // options and selection.
        init();
    });

    rebuild(std::move(row));
}

void AddDialogTabBar::rebuild(BackupRow row)
{
    // A null row is replaced by an empty object, so init and setTick never read through null. An
    // empty row shows 0/0 on both tabs.
    m_row = row ? std::move(row) : std::make_shared<QJsonObject>();
    init();
    fillSelectors();
}

QString AddDialogTabBar::tabText(Tab tab) const
{
    return m_tabBar->tabText(int(tab));
}

void AddDialogTabBar::init()
{
    for (Tab tab : {Addons, Textures}) {
        m_options[tab].clear();
        m_picked[tab].clear();
    }
    const QJsonArray list = m_row->value(kAddonInfoList).toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject item = list[i].toObject();
        const int kind = item.value(QStringLiteral("type")).toInt();
        for (Tab tab : {Addons, Textures}) {
            if (kind != kTabKinds[tab])
                continue;
            // Each option keeps i, the item's position in info_list, which is how a tick later
            // finds its row entry.
            const Country option{i, shownServiceName(item.value(QStringLiteral("name")).toString())};
            m_options[tab].append(option);
            // An item already flagged in the row starts out picked.
            if (item.value(kAddonCheckbox).toBool())
                m_picked[tab].append(option);
        }
    }
    // Three add-on items with one ticked give "选择插件 1/3".
    m_tabBar->setTabText(Addons, QStringLiteral("选择插件 %1/%2").arg(m_picked[Addons].size()).arg(m_options[Addons].size()));
    m_tabBar->setTabText(Textures, QStringLiteral("选择材质 %1/%2").arg(m_picked[Textures].size()).arg(m_options[Textures].size()));
}

void AddDialogTabBar::fillSelectors()
{
    for (Tab tab : {Addons, Textures}) {
        QStringList names;
        QList<int> picked;
        for (int i = 0; i < m_options[tab].size(); ++i) {
            names.append(m_options[tab][i].name);
            // Picked entries are matched by row position and turned into box indexes. With options
            // at positions 0, 2 and 5 and position 5 picked, the box is given index 2.
            for (const Country& p : std::as_const(m_picked[tab]))
                if (p.position == m_options[tab][i].position)
                    picked.append(i);
        }
        m_selectors[tab]->setOptions(names, picked);
    }
}

void AddDialogTabBar::setTick(Tab tab, int option, bool on)
{
    // An option index outside this tab's list is ignored.
    if (option < 0 || option >= m_options[tab].size())
        return;
    // The counts follow at once rather than at the next tab switch: a stale count misleads.
    if (setItemTicked(m_row, m_options[tab][option].position, on))
        init();
}

} // namespace zorvu::share2
