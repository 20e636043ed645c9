/*
 * Builds the four-tab content picker over one backup row. Tabs Addons, Textures and Fonts each get
 * a "全选" box and one tick line per "info_list" item of their kind, and tab Wtf gets one radio
 * button per character item (kind 3). Every user action writes into the shared row in place (an
 * item's "checkbox", a tab's flag) or sets the chosen character id. changed() then recounts the
 * tab titles, calls the owner's OnChange and, if this widget still exists, refresh() sets every
 * box from the row again. rebuild() runs init, buildLines and refresh in that order: titles, then
 * widgets, then their states.
 */
#include "sharing/add_dialog_tab_bar.h"

#include "core/files/native_names.h"
#include "sharing/backup_rows.h"

#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/elided_label.h"
#include "ui/plain_text.h"
#include "ui/tab_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace zorvu::share {

namespace {

// "info_list" is the item array prepareBackupRows writes into the row; "checkbox" is each item's
// tick inside it.
const QString kInfoList = QStringLiteral("info_list");
const QString kCheckbox = QStringLiteral("checkbox");

// Pixel height a list grows to before it scrolls.
constexpr int kListMaxHeight = 320;

// The item kind each tick tab lists, and the row flag of its "全选".
int kindOf(AddDialogTabBar::Tab tab)
{
    switch (tab) {
    case AddDialogTabBar::Addons: return 1;
    case AddDialogTabBar::Textures: return 4;
    case AddDialogTabBar::Fonts: return 5;
    case AddDialogTabBar::Wtf: break;
    }
    // Wtf, and any value outside the enum, gives 3, the character kind, whose items become radio
    // buttons rather than ticks.
    return 3;
}

QString flagOf(AddDialogTabBar::Tab tab)
{
    switch (tab) {
    case AddDialogTabBar::Addons: return QStringLiteral("addons_checkbox_all");
    case AddDialogTabBar::Textures: return QStringLiteral("textures_checkbox_all");
    case AddDialogTabBar::Fonts: return QStringLiteral("fonts_checkbox_all");
    case AddDialogTabBar::Wtf: break;
    }
    // Wtf has no "全选" box and so no flag; setAll is only connected for the three tick tabs.
    return {};
}

// The tabs with tick lines and a "全选" box. refresh dereferences m_all for each of these, so Wtf,
// whose m_all entry stays null, must not be added here.
constexpr std::array<AddDialogTabBar::Tab, 3> kTickTabs{AddDialogTabBar::Addons, AddDialogTabBar::Textures,
                                                         AddDialogTabBar::Fonts};

// Returns the array by value; any edit must be written back with insert, as setAll and
// setItemTicked do.
QJsonArray infoList(const BackupRow& row)
{
    return row->value(kInfoList).toArray();
}

// A list as tall as its lines, up to kListMaxHeight, then scrolling. QScrollArea keeps the
// size its content had when set (empty here: the lines come later), so a list inside a
// scrolling dialog would stay two lines high.
class ListArea : public QScrollArea {
public:
    // Resizable so the content follows the viewport width. The filter on the content lets the area
    // notice when lines are added after construction.
    explicit ListArea(QWidget* content)
    {
        setWidget(content);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setMaximumHeight(kListMaxHeight);
        content->installEventFilter(this);
    }

    // Tracks the content's current hint instead of the size captured by setWidget, capped so
    // longer lists scroll.
    QSize sizeHint() const override
    {
        const QSize content = widget()->sizeHint();
        return {content.width(), std::min(content.height(), kListMaxHeight)};
    }

protected:
    // Lines inserted into the content post a LayoutRequest. updateGeometry makes the enclosing
    // layouts ask sizeHint again, so the area grows with its list.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

QScrollArea* scrolling(QWidget* content)
{
    return new ListArea(content);
}

} // namespace

AddDialogTabBar::AddDialogTabBar(BackupRow row, OnChange onChange, int characterId, QWidget* parent)
    : QWidget(parent), m_onChange(std::move(onChange)), m_tabBar(new TabBar), m_pages(new QStackedWidget)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setElideMode(Qt::ElideNone);
    m_tabBar->setDrawBase(false);
    // Tab indexes 0 to 3 match the Tab enum, so index i is Tab(i) for tabs, pages, m_all, m_lists
    // and m_lines. Titles stay empty until init() counts the row.
    for (int i = 0; i < 4; ++i)
        m_tabBar->addTab(QString());
    layout->addWidget(m_tabBar);
    layout->addWidget(m_pages, 1);

    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->setSpacing(4);
        const Tab tab = Tab(i);
        // m_all[Wtf] stays nullptr.
        if (tab != Wtf) {
            m_all[i] = new CheckBox(QStringLiteral("全选"));
            connect(m_all[i], &QAbstractButton::clicked, this, [this, tab](bool on) { setAll(tab, on); });
            pageLayout->addWidget(m_all[i]);
        }
        auto* list = new QWidget;
        m_lists[i] = new QVBoxLayout(list);
        m_lists[i]->setContentsMargins(0, 0, 0, 0);
        m_lists[i]->setSpacing(2);
        // The trailing stretch keeps lines at the top; buildLines inserts each one before it at
        // count() - 1.
        m_lists[i]->addStretch(1);
        pageLayout->addWidget(scrolling(list), 1);
        m_pages->addWidget(page);
    }
    // Tab and page indexes coincide, so the tab index selects the page directly.
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    rebuild(std::move(row), characterId);
}

void AddDialogTabBar::rebuild(BackupRow row, int characterId)
{
    // A null row becomes an empty object, so every later m_row-> is valid. An empty row gives zero
    // counts, no lines and no characters.
    m_row = row ? std::move(row) : std::make_shared<QJsonObject>();
    m_characterId = characterId;
    init();
    buildLines();
    refresh();
}

QString AddDialogTabBar::tabText(Tab tab) const
{
    return m_tabBar->tabText(int(tab));
}

CheckBox* AddDialogTabBar::allBox(Tab tab) const
{
    return m_all[int(tab)];
}

QList<CheckBox*> AddDialogTabBar::ticks(Tab tab) const
{
    QList<CheckBox*> list;
    for (const Line& line : m_lines[int(tab)])
        list.append(line.tick);
    return list;
}

QList<QLabel*> AddDialogTabBar::names(Tab tab) const
{
    QList<QLabel*> list;
    for (const Line& line : m_lines[int(tab)])
        list.append(line.name);
    return list;
}

QList<ChoiceRadioButton*> AddDialogTabBar::characters() const
{
    QList<ChoiceRadioButton*> list;
    for (const Character& c : m_characters)
        list.append(c.button);
    return list;
}

void AddDialogTabBar::init()
{
    // One pass over "info_list" counts items per kind and ticked items per tick kind. For example,
    // 5 add-ons with 2 ticked give the title "插件 2/5". Characters are counted without ticks, and
    // kinds 2 and 6 are not counted at all.
    int addons = 0, addonsTicked = 0, textures = 0, texturesTicked = 0, fonts = 0, fontsTicked = 0, characters = 0;
    for (const QJsonValue& value : infoList(m_row)) {
        const QJsonObject item = value.toObject();
        const bool ticked = item.value(kCheckbox).toBool();
        switch (item.value(QStringLiteral("type")).toInt()) {
        case 1: ++addons; addonsTicked += ticked; break;
        case 3: ++characters; break;
        case 4: ++textures; texturesTicked += ticked; break;
        case 5: ++fonts; fontsTicked += ticked; break;
        default: break;
        }
    }
    m_tabBar->setTabText(Addons, QStringLiteral("插件 %1/%2").arg(addonsTicked).arg(addons));
    m_tabBar->setTabText(Wtf, QStringLiteral("WTF配置 %1").arg(characters));
    m_tabBar->setTabText(Textures, QStringLiteral("材质 %1/%2").arg(texturesTicked).arg(textures));
    m_tabBar->setTabText(Fonts, QStringLiteral("字体 %1/%2").arg(fontsTicked).arg(fonts));
}

void AddDialogTabBar::buildLines()
{
    // The owner may rebuild from inside a change callback, under a line's own click.
    const auto drop = [](QWidget* w) {
        w->hide();
        w->deleteLater();
    };
    // Each line's widget is its tick's parent, so dropping it removes the tick and the name
    // together. hide() takes it off screen at once; deleteLater() waits until the click that may
    // be running under it has returned.
    for (auto& lines : m_lines) {
        for (const Line& line : lines)
            drop(line.tick->parentWidget());
        lines.clear();
    }
    for (const Character& c : m_characters)
        drop(c.button);
    m_characters.clear();

    const QJsonArray list = infoList(m_row);
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject item = list[i].toObject();
        const int kind = item.value(QStringLiteral("type")).toInt();
        // A character item becomes one radio button labelled "username - server_name - char_name".
        // Choosing it stores the item's "id", not its position.
        if (kind == 3) {
            const QString text = QStringList{shownServiceName(item.value(QStringLiteral("username")).toString()),
                                             shownServiceName(item.value(QStringLiteral("server_name")).toString()),
                                             shownServiceName(item.value(QStringLiteral("char_name")).toString())}
                                     .join(QStringLiteral(" - "));
            auto* button = new ChoiceRadioButton(escapeMnemonic(text));
            const int id = item.value(QStringLiteral("id")).toInt();
            connect(button, &ChoiceRadioButton::chosen, this, [this, id] { choose(id); });
            QVBoxLayout* layout = m_lists[Wtf];
            layout->insertWidget(layout->count() - 1, button);
            m_characters.append({id, button});
            continue;
        }
        // Kinds 1, 4 and 5 each match exactly one tick tab; any other kind gets no line.
        for (Tab tab : kTickTabs) {
            if (kind != kindOf(tab))
                continue;
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            auto* tick = new CheckBox;
            auto* name = new ElidedLabel(shownServiceName(item.value(QStringLiteral("name")).toString()));
            row->addWidget(tick);
            row->addWidget(name, 1);
            // The captured i is the item's position in the whole "info_list", not within its tab,
            // so setTick reaches the right item even though each tab shows only some of the items.
            connect(tick, &QAbstractButton::clicked, this, [this, i](bool on) { setTick(i, on); });
            QVBoxLayout* layout = m_lists[int(tab)];
            layout->insertWidget(layout->count() - 1, line);
            m_lines[int(tab)].append({i, tick, name});
        }
    }
}

void AddDialogTabBar::refresh()
{
    const QJsonArray list = infoList(m_row);
    for (Tab tab : kTickTabs) {
        // setChecked does not emit clicked, so refresh never re-enters setTick or setAll. The "全选"
        // box follows only the row's flag, so unticking one item leaves it ticked.
        m_all[int(tab)]->setChecked(m_row->value(flagOf(tab)).toBool());
        for (const Line& line : m_lines[int(tab)])
            line.tick->setChecked(list.at(line.item).toObject().value(kCheckbox).toBool());
    }
    for (const Character& c : m_characters)
        c.button->setChecked(c.id == m_characterId);
}

void AddDialogTabBar::changed()
{
    // The titles are recounted before the owner hears of the change.
    init();
    // The owner's callback may delete this widget. The guard skips refresh in that case; if the
    // owner only rebuilt, refresh runs again harmlessly on the new row.
    const QPointer<AddDialogTabBar> self(this);
    if (m_onChange)
        m_onChange(m_row, m_characterId);
    if (self)
        refresh();
}

void AddDialogTabBar::setTick(int item, bool on)
{
    // No change is reported for a position outside the list.
    if (setItemTicked(m_row, item, on))
        changed();
}

void AddDialogTabBar::setAll(Tab tab, bool on)
{
    // The flag is set and every item of the tab's kind gets the same tick; items of other kinds
    // keep theirs. The edited array then replaces "info_list".
    m_row->insert(flagOf(tab), on);
    QJsonArray list = infoList(m_row);
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject o = list[i].toObject();
        if (o.value(QStringLiteral("type")).toInt() != kindOf(tab))
            continue;
        o.insert(kCheckbox, on);
        list[i] = o;
    }
    m_row->insert(kInfoList, list);
    changed();
}

void AddDialogTabBar::choose(int id)
{
    // The id is kept here only; the row is not touched, and the owner receives it through
    // OnChange.
    m_characterId = id;
    changed();
}

} // namespace zorvu::share
