/*
 * Builds the navigation gallery pages: a TreeView page, a TabView page and a NavigationView page,
 * each a GalleryFrame with intro text, subtitles and sample cards holding code text. TreeViewPage
 * logs selection, invocation and secondary taps of its trees through qDebug, and fills its lazy
 * item's children after a timed wait. TabViewPage keeps m_list, the tab numbers and colours, in
 * step with the TabView's add, close and move signals. Its settings widgets write page fields,
 * which refreshSettings pushes to the view and the code text. NavigationViewPage shows one section
 * for the current display mode. When the mode changes, it throws that section away and builds a
 * new one, carrying the chosen transition, indicator and selected index across.
 */
#include "gallery/gallery_pages.h"
#include "gallery/gallery_rules.h"

#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/timer_source.h"
#include "ui/navigation_view.h"
#include "ui/tab_view.h"
#include "ui/tree_view.h"
#include "ui/page.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zorvu::gallery {

namespace {

// Formats an item as "TreeViewItem(<first-column text>, value: <value>)" for the log lines. It
// dereferences item, so item must not be null.
QString itemText(const QTreeWidgetItem* item)
{
    return QStringLiteral("TreeViewItem(%1, value: %2)").arg(item->text(0), TreeView::valueOf(item));
}

} // namespace

// ---------------------------------------------------------------------------------------

TreeViewPage::TreeViewPage(QWidget* parent) : GalleryFrame(QStringLiteral("TreeView"), parent)
{
    addIntro(QStringLiteral("The tree view control enables a hierarchical list with expanding and collapsing nodes that "
                            "contain nested items. It can be used to illustrate a folder structure or nested "
                            "relationships in your UI.\n\nThe tree view uses a combination of indentation and icons "
                            "to represent the nested relationship between parent nodes and child nodes. Collapsed "
                            "nodes use a chevron pointing to the right, and expanded nodes use a chevron pointing down."));

    addSubtitle(QStringLiteral("A TreeView with Multi-selection enabled"));
    m_tree = new TreeView;
    m_tree->setObjectName(QStringLiteral("TreeView key"));
    m_tree->setMultipleSelection(true);
    {
        TreeView* t = m_tree;
        // Builds a three-level tree under "Personal Documents". Each addItem returns the new item,
        // which becomes the parent for the next level down.
        QTreeWidgetItem* personal = t->addItem(nullptr, QStringLiteral("Personal Documents"), QStringLiteral("personal_docs"));
        QTreeWidgetItem* remodel = t->addItem(personal, QStringLiteral("Home Remodel"), QStringLiteral("home_remodel"));
        t->addItem(remodel, QStringLiteral("Contractor Contact Info"), QStringLiteral("contr_cont_inf"));
        t->addItem(remodel, QStringLiteral("Paint Color Scheme"), QStringLiteral("paint_color_scheme"));
        t->addItem(remodel, QStringLiteral("Flooring weedgrain type"), QStringLiteral("flooring_weedgrain_type"));
        t->addItem(remodel, QStringLiteral("Kitchen cabinet style"), QStringLiteral("kitch_cabinet_style"));
        QTreeWidgetItem* tax = t->addItem(personal, QStringLiteral("Tax Documents"), QStringLiteral("tax_docs"));
        t->addItem(tax, QStringLiteral("2017"), QStringLiteral("tax_2017"));
        QTreeWidgetItem* middle = t->addItem(tax, QStringLiteral("Middle Years"), QStringLiteral("tax_middle_years"));
        t->addItem(middle, QStringLiteral("2018"), QStringLiteral("tax_2018"));
        t->addItem(middle, QStringLiteral("2019"), QStringLiteral("tax_2019"), true);
        t->addItem(middle, QStringLiteral("2020"), QStringLiteral("tax_2020"));
        t->addItem(tax, QStringLiteral("2021"), QStringLiteral("tax_2021"));
        t->addItem(tax, QStringLiteral("Current Year"), QStringLiteral("tax_cur"));
    }
    m_tree->setFixedHeight(300);
    // report attaches the logging handlers and is called for both trees on this page.
    report(m_tree);
    addSample(m_tree, QStringLiteral(
                          "TreeView(\n  key: treeViewKey,\n  selectionMode: TreeViewSelectionMode.multiple,\n  shrinkWrap: true,\n"
                          "  items: items,\n  onItemInvoked: (item, reason) async => debugPrint('onItemInvoked(reason=$reason): $item'),\n"
                          "  onSelectionChanged: (selectedItems) async => debugPrint(\n"
                          "      'onSelectionChanged: ${selectedItems.map((i) => i.value)}'),\n"
                          "  onSecondaryTap: (item, details) async {\n"
                          "    debugPrint('onSecondaryTap $item at ${details.globalPosition}');\n  },\n)"));

    addSubtitle(QStringLiteral("A TreeView with lazy-loading items"));
    m_lazy = new TreeView;
    // The loader receives the item being expanded and a done callback. Every path through it calls
    // done exactly once, either straight away or after the wait.
    m_lazy->addLazyItem(nullptr, QStringLiteral("Item with lazy loading"), QStringLiteral("lazy_load"),
                        [tree = m_lazy](QTreeWidgetItem* item, std::function<void()> done) {
                            // An item that already has children, as on a second expansion,
                            // finishes at once without waiting.
                            if (item->childCount() > 0) {
                                done();
                                return;
                            }
                            // Leaving the page drops the tree and with it the wait.
                            TimerSource::current().singleShot(kLazyWait, tree, [tree, item, done] {
                                // The check is repeated after the wait because two expansions
                                // during one wait each start a timer. Only the first timer to fire
                                // adds the four items; both still call done.
                                if (item->childCount() == 0) {
                                    tree->addItem(item, QStringLiteral("Lazy item 1"), QStringLiteral("lazy_1"));
                                    tree->addItem(item, QStringLiteral("Lazy item 2"), QStringLiteral("lazy_2"));
                                    tree->addItem(item, QStringLiteral("Lazy item 3"), QStringLiteral("lazy_3"));
                                    tree->addItem(item, QStringLiteral("Lazy item 4 (this text should not overflow)"),
                                                  QStringLiteral("lazy_4"));
                                }
                                done();
                            });
                        });
    m_lazy->setFixedHeight(180);
    report(m_lazy);
    addSample(m_lazy, QStringLiteral(
                          "TreeView(\n  shrinkWrap: true,\n  items: lazyItems,\n"
                          "  onItemInvoked: (item, reason) async => debugPrint('onItemInvoked(reason=$reason): $item'),\n"
                          "  onSelectionChanged: (selectedItems) async => debugPrint(\n"
                          "      'onSelectionChanged: ${selectedItems.map((i) => i.value)}'),\n"
                          "  onSecondaryTap: (item, details) async {\n"
                          "    debugPrint('onSecondaryTap $item at ${details.globalPosition}');\n  },\n)\n\n"
                          "TreeViewItem(\n  content: const Text('Item with lazy loading'),\n  value: 'lazy_load',\n"
                          "  lazy: true,\n  children: [],\n  onExpandToggle: (item, getsExpanded) async {\n"
                          "    if (item.children.isNotEmpty) return;\n    await Future.delayed(const Duration(seconds: 2));\n"
                          "    item.children.addAll([ /* Lazy item 1 to 4 */ ]);\n  },\n)"));
}

void TreeViewPage::report(TreeView* tree)
{
    // Each handler has this page as its context, so logging stops when the page is destroyed. A
    // selection prints as, for example, "onSelectionChanged: (tax_2018, tax_2019)".
    connect(tree, &TreeView::selectionValuesChanged, this, [](const QStringList& values) {
        qDebug().noquote() << QStringLiteral("onSelectionChanged: (") + values.join(QStringLiteral(", ")) + u')';
    });
    connect(tree, &TreeView::itemInvoked, this, [](QTreeWidgetItem* item, const QString& reason) {
        qDebug().noquote() << QStringLiteral("onItemInvoked(reason=") + reason + QStringLiteral("): ") + itemText(item);
    });
    // The tap position prints as Offset(x, y), built from the point's integer coordinates.
    connect(tree, &TreeView::secondaryTapped, this, [](QTreeWidgetItem* item, const QPoint& at) {
        qDebug().noquote() << QStringLiteral("onSecondaryTap ") + itemText(item)
                                  + QStringLiteral(" at Offset(%1, %2)").arg(at.x()).arg(at.y());
    });
}

// ---------------------------------------------------------------------------------------

namespace {

// Gives the enumerator's name, used both as the combo box label and in the code text. A value not
// listed here gives an empty string.
const char* widthName(TabWidthBehavior width)
{
    switch (width) {
    case TabWidthBehavior::SizeToContent: return "sizeToContent";
    case TabWidthBehavior::Equal: return "equal";
    case TabWidthBehavior::Compact: return "compact";
    }
    return "";
}

// Same scheme as widthName, for the close-button setting.
const char* closeName(CloseButtonVisibility close)
{
    switch (close) {
    case CloseButtonVisibility::Never: return "never";
    case CloseButtonVisibility::Always: return "always";
    case CloseButtonVisibility::OnHover: return "onHover";
    }
    return "";
}

// A colour-filled area: the body of a sample tab.
class ColorBody final : public QWidget {
public:
    // Fills the background through the Window palette role. The TabView page reads the chosen
    // colour back from that same role.
    explicit ColorBody(const QColor& color)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
    }
};

} // namespace

TabViewPage::TabViewPage(QWidget* parent) : GalleryFrame(QStringLiteral("TabView"), parent)
{
    addIntro(QStringLiteral("The TabView control is a way to display a set of tabs and their respective content. "
                            "TabViews are useful for displaying several pages (or documents) of content while giving "
                            "a user the capability to rearrange, open, or close new tabs."));
    addSubtitle(QStringLiteral("A TabView with support for adding, closing and rearraging tabs"));

    // Settings.
    auto* settings = new QWidget;
    // The settings controls sit in a FlowLayout so they can wrap. Each control's handler updates a
    // page field and then calls refreshSettings.
    auto* flow = new FlowLayout(settings, 10, 10);
    m_widthChoice = new ComboBox;
    m_widthChoice->setFixedWidth(150);
    // Each item stores its enumerator's integer as item data. The handler converts it back, and
    // refreshSettings finds the item again with findData, so item order and enum values need not
    // match.
    for (auto width : {TabWidthBehavior::SizeToContent, TabWidthBehavior::Equal, TabWidthBehavior::Compact})
        m_widthChoice->addItem(QString::fromLatin1(widthName(width)), {}, int(width));
    connect(m_widthChoice, &ComboBox::activated, this, [this](int i) {
        m_width = TabWidthBehavior(m_widthChoice->itemData(i).toInt());
        refreshSettings();
    });
    flow->addWidget(withHeader(QStringLiteral("Tab width behavior"), m_widthChoice));
    m_closeChoice = new ComboBox;
    m_closeChoice->setFixedWidth(150);
    for (auto close : {CloseButtonVisibility::Never, CloseButtonVisibility::Always, CloseButtonVisibility::OnHover})
        m_closeChoice->addItem(QString::fromLatin1(closeName(close)), {}, int(close));
    connect(m_closeChoice, &ComboBox::activated, this, [this](int i) {
        m_close = CloseButtonVisibility(m_closeChoice->itemData(i).toInt());
        refreshSettings();
    });
    flow->addWidget(withHeader(QStringLiteral("Close button visbility"), m_closeChoice));
    m_scrollCheck = new CheckBox(QStringLiteral("Show scroll buttons"));
    // clicked flips the page field instead of reading the box. refreshSettings then sets the box
    // from that field, so the field and the box stay equal.
    connect(m_scrollCheck, &QAbstractButton::clicked, this, [this] {
        m_scrollButtons = !m_scrollButtons;
        refreshSettings();
    });
    flow->addWidget(m_scrollCheck);
    m_wheelCheck = new CheckBox(QStringLiteral("Wheel scroll"));
    connect(m_wheelCheck, &QAbstractButton::clicked, this, [this] {
        m_wheel = !m_wheel;
        refreshSettings();
    });
    flow->addWidget(m_wheelCheck);
    flow->setLineAlignment(Qt::AlignLeft);
    addWidget(new Card(settings));

    // The tab view.
    m_tabs = new TabView;
    m_tabs->setFixedHeight(400);
    // m_list starts with tabs numbered 0, 1 and 2. Their colours are left empty until generateTab
    // has chosen one.
    for (int n = 0; n < 3; ++n)
        m_list.append(Tab{n, QColor()});
    for (int i = 0; i < m_list.size(); ++i) {
        TabItem tab = generateTab(m_list[i].number);
        // The colour is read back from the body's palette, so m_list records the random accent
        // that was actually used.
        m_list[i].color = tab.body->palette().color(QPalette::Window);
        m_tabs->addTab(tab);
    }
    m_tabs->setCurrentIndex(m_current);
    connect(m_tabs, &TabView::currentChanged, this, [this](int index) { m_current = index; });
    // A new tab is numbered as the current count plus one. With the three starting tabs numbered 0
    // to 2, the first added tab is "Document 4".
    connect(m_tabs, &TabView::addRequested, this, [this] {
        const int number = int(m_list.size()) + 1;
        TabItem tab = generateTab(number);
        m_list.append({number, tab.body->palette().color(QPalette::Window)});
        m_tabs->addTab(tab);
    });
    connect(m_tabs, &TabView::closeRequested, this, [this](int index) {
        // Indexes outside m_list are ignored, so m_list and the tabs keep the same length.
        if (index < 0 || index >= m_list.size())
            return;
        // The next current index is worked out before anything is removed, from the old current
        // index and the closed index.
        const int next = currentAfterClose(m_current, index);
        m_list.removeAt(index);
        {
            // Blocking the view's signals stops any currentChanged caused by the removal from
            // overwriting m_current before it is recomputed below.
            const QSignalBlocker quiet(m_tabs);
            m_tabs->removeTab(index);
        }
        // The result is clamped to the last remaining tab: for example, next = 2 with two tabs
        // left gives 1. With no tabs left it becomes 0.
        m_current = m_list.isEmpty() ? 0 : std::min(next, int(m_list.size()) - 1);
        m_tabs->setCurrentIndex(m_current);
    });
    connect(m_tabs, &TabView::tabMoved, this, [this](int from, int to) {
        // m_current is recomputed from the old positions, and then m_list is reordered the same
        // way as the tabs.
        m_current = currentAfterMove(m_current, from, to);
        m_list.move(from, to);
    });
    // The card starts with empty code text. refreshSettings fills it in, so it must run after
    // m_card is set.
    m_card = addSample(m_tabs, {});
    refreshSettings();
}

// Picks one of AppTheme::toolkitAccents() uniformly at random, with an index from 0 to size−1, and
// uses that accent's normal colour for the body. The tab text and the accessible name both carry
// the number.
TabItem TabViewPage::generateTab(int number)
{
    const auto& accents = AppTheme::toolkitAccents();
    const auto pick = std::uniform_int_distribution<int>(0, int(accents.size()) - 1)(randomEngine());
    TabItem tab;
    tab.text = QStringLiteral("Document %1").arg(number);
    tab.accessibleName = QStringLiteral("Document #%1").arg(number);
    tab.icon = icons::icon(QStringLiteral("game"), AppTheme::textColor());
    tab.body = new ColorBody(accents[pick].color.normal);
    return tab;
}

// Returns the tab numbers in current tab order, as kept by the add, close and move handlers.
QList<int> TabViewPage::tabNumbers() const
{
    QList<int> out;
    for (const Tab& tab : m_list)
        out << tab.number;
    return out;
}

// Returns the body colours in current tab order, matching tabNumbers entry for entry.
QList<QColor> TabViewPage::tabColors() const
{
    QList<QColor> out;
    for (const Tab& tab : m_list)
        out << tab.color;
    return out;
}

// Pushes the page fields into every settings widget and into the tab view, then rewrites the code
// text. The handlers call it after each change, so the widgets, the view and the text stay in
// agreement.
void TabViewPage::refreshSettings()
{
    m_widthChoice->setCurrentIndex(m_widthChoice->findData(int(m_width)));
    m_closeChoice->setCurrentIndex(m_closeChoice->findData(int(m_close)));
    m_scrollCheck->setValue(m_scrollButtons);
    m_wheelCheck->setValue(m_wheel);
    m_tabs->setTabWidthBehavior(m_width);
    m_tabs->setCloseButtonVisibility(m_close);
    m_tabs->setShowScrollButtons(m_scrollButtons);
    // The placeholders are filled in order: width name, close-button name, scroll-buttons flag and
    // wheel flag.
    m_card->setText(QStringLiteral(
                        "TabView(\n  tabs: tabs!,\n  currentIndex: currentIndex,\n"
                        "  onChanged: (index) => setState(() => currentIndex = index),\n"
                        "  tabWidthBehavior: TabWidthBehavior.%1,\n  closeButtonVisibility: CloseButtonVisibilityMode.%2,\n"
                        "  showScrollButtons: %3,\n  wheelScroll: %4,\n"
                        "  onNewPressed: () => setState(() => tabs!.add(generateTab(tabs!.length + 1))),\n"
                        "  onReorder: (from, to) {\n    // `to` is where the tab ends up; the current tab stays current.\n"
                        "    setState(() => tabs!.insert(to, tabs!.removeAt(from)));\n  },\n)")
                        .arg(QString::fromLatin1(widthName(m_width)), QString::fromLatin1(closeName(m_close)),
                             m_scrollButtons ? QStringLiteral("true") : QStringLiteral("false"),
                             m_wheel ? QStringLiteral("true") : QStringLiteral("false")));
}

} // namespace zorvu::gallery

namespace zorvu::gallery {

namespace {

// Returns the lowercase mode name used in the code text; capitalised turns it into the combo
// label, so "compact" becomes "Compact". A mode not listed gives an empty string.
QString modeName(PaneDisplayMode mode)
{
    switch (mode) {
    case PaneDisplayMode::Top: return QStringLiteral("top");
    case PaneDisplayMode::Open: return QStringLiteral("open");
    case PaneDisplayMode::Compact: return QStringLiteral("compact");
    case PaneDisplayMode::Minimal: return QStringLiteral("minimal");
    case PaneDisplayMode::Auto: return QStringLiteral("auto");
    }
    return {};
}

QString capitalised(const QString& text)
{
    // Upper-cases only the first character. An empty string stays empty.
    return text.left(1).toUpper() + text.mid(1);
}

// Display names for the page transitions, in combo box order. The code text looks an entry up by
// int(m_transition), so each entry's position must equal its transition's integer value.
const QList<QPair<QString, NavigationViewPage::Transition>>& transitions()
{
    using T = NavigationViewPage::Transition;
    static const QList<QPair<QString, T>> list{{QStringLiteral("Default"), T::Default},
                                               {QStringLiteral("Entrance"), T::Entrance},
                                               {QStringLiteral("Drill in"), T::DrillIn},
                                               {QStringLiteral("Horizontal"), T::Horizontal}};
    return list;
}

// The indicator names in their order; both animate over 500 ms on a straight line.
const QList<QPair<QString, IndicatorStyle>>& indicators()
{
    static const QList<QPair<QString, IndicatorStyle>> list{{QStringLiteral("Sticky"), IndicatorStyle::Sticky},
                                                            {QStringLiteral("End"), IndicatorStyle::End}};
    return list;
}

// The body shown for a pane item: a padded page under a header.
QWidget* navigationBodyItem(const QString& header = {}, const QString& content = {})
{
    // An empty header falls back to a fixed title, and empty content adds no text label. The
    // trailing stretch keeps the title at the top of the page.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(8);
    auto* title = new QLabel(header.isEmpty() ? QStringLiteral("This is a header text") : header);
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppTheme::textFont(TextStyle::Title));
    layout->addWidget(title);
    if (!content.isEmpty())
        layout->addWidget(textLabel(content));
    layout->addStretch(1);
    return page;
}

} // namespace

NavigationViewPage::NavigationViewPage(QWidget* parent) : GalleryFrame(QStringLiteral("NavigationView"), parent)
{
    addIntro(QStringLiteral("The NavigationView control provides top-level navigation for your app. It adapts to a "
                            "variety of screen sizes and supports both top and left navigation styles."));
    // A fixed 10-pixel spacer comes before the section; rebuild then appends the section after it.
    auto* gap = new QWidget;
    gap->setFixedHeight(10);
    addWidget(gap);
    rebuild();
}

QList<PaneDisplayMode> NavigationViewPage::modes()
{
    // These are the modes the combo box offers, and rebuild's table has one section for each of
    // them. PaneDisplayMode::Auto is not among them.
    return {PaneDisplayMode::Top, PaneDisplayMode::Open, PaneDisplayMode::Compact, PaneDisplayMode::Minimal};
}

QString NavigationViewPage::sectionTitle() const
{
    // Returns an empty string until a section has been built.
    return m_sectionTitle ? m_sectionTitle->text() : QString();
}

void NavigationViewPage::rebuild()
{
    // hide takes the old section off screen at once. deleteLater frees it only after control
    // returns to the event loop.
    if (m_section) {
        m_section->hide();
        m_section->deleteLater();
    }
    // m_section is reset so that it stays null if no table entry matches m_mode.
    m_section = nullptr;
    const struct {
        PaneDisplayMode mode;
        const char* title;
        const char* description;
    } sections[] = {
        {PaneDisplayMode::Top, "Top display mode", "The pane is positioned above the content."},
        {PaneDisplayMode::Open, "Open display mode", "The pane is expanded and positioned to the left of the content."},
        {PaneDisplayMode::Compact, "Compact display mode",
         "The pane shows only icons until opened and is positioned to the left of the content. When opened, the pane "
         "overlays the content."},
        {PaneDisplayMode::Minimal, "Minimal display mode",
         "Only the menu button is shown until the pane is opened. When opened, the pane overlays the left side of the "
         "content."},
    };
    // buildDisplayMode returns null for every mode except m_mode, and each mode appears once in
    // the table, so at most one section is built and kept.
    for (const auto& section : sections)
        if (QWidget* built = buildDisplayMode(section.mode, QString::fromLatin1(section.title),
                                              QString::fromLatin1(section.description))) {
            m_section = built;
            addWidget(built);
        }
}

QWidget* NavigationViewPage::buildDisplayMode(PaneDisplayMode mode, const QString& title, const QString& description)
{
    // Only the current mode gets a section. The combo boxes, title label and view it creates
    // replace the page's member pointers to the previous ones.
    if (mode != m_mode)
        return nullptr;
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* choices = new QWidget;
    auto* flow = new FlowLayout(choices, 10, 10);
    m_modeChoice = new ComboBox;
    for (PaneDisplayMode m : modes())
        m_modeChoice->addItem(capitalised(modeName(m)), {}, int(m));
    m_modeChoice->setCurrentIndex(m_modeChoice->findData(int(mode)));
    connect(m_modeChoice, &ComboBox::activated, this, [this](int i) {
        const auto chosen = PaneDisplayMode(m_modeChoice->itemData(i).toInt());
        // Picking the mode that is already shown does nothing, so the section is not rebuilt.
        if (chosen == m_mode)
            return;
        m_mode = chosen;
        // Rebuilt once the choice has finished running: the box that asked goes with the old section.
        QMetaObject::invokeMethod(this, &NavigationViewPage::rebuild, Qt::QueuedConnection);
    });
    flow->addWidget(withHeader(QStringLiteral("Display mode"), m_modeChoice));
    m_transitionChoice = new ComboBox;
    for (const auto& [name, transition] : transitions())
        m_transitionChoice->addItem(name, {}, int(transition));
    m_transitionChoice->setCurrentIndex(m_transitionChoice->findData(int(m_transition)));
    connect(m_transitionChoice, &ComboBox::activated, this, [this](int i) {
        // m_transition is stored whether or not a view exists, so a rebuilt section picks it up.
        // The array is indexed by int(m_transition), so each entry's position must match its
        // Transition value.
        m_transition = Transition(m_transitionChoice->itemData(i).toInt());
        static const BodyTransition kinds[] = {BodyTransition::Default, BodyTransition::Entrance, BodyTransition::DrillIn,
                                               BodyTransition::HorizontalFromLeft};
        if (m_view)
            m_view->setBodyTransition(kinds[int(m_transition)]);
    });
    flow->addWidget(withHeader(QStringLiteral("Page Transition"), m_transitionChoice));
    m_indicatorChoice = new ComboBox;
    // Indicator items carry their name as item data, and m_indicator holds a name, so findData and
    // the lookups below match by name.
    for (const auto& [name, style] : indicators())
        m_indicatorChoice->addItem(name, {}, name);
    m_indicatorChoice->setCurrentIndex(m_indicatorChoice->findData(m_indicator));
    connect(m_indicatorChoice, &ComboBox::activated, this, [this](int i) {
        // The name is looked up in indicators() to find its style. A name that is not in the list
        // changes nothing.
        m_indicator = m_indicatorChoice->itemText(i);
        for (const auto& [name, style] : indicators())
            if (name == m_indicator && m_view)
                m_view->setIndicatorStyle(style);
    });
    flow->addWidget(withHeader(QStringLiteral("Indicator"), m_indicatorChoice));
    for (ComboBox* box : {m_modeChoice, m_transitionChoice, m_indicatorChoice})
        box->setMinimumWidth(150);
    layout->addWidget(choices);

    m_sectionTitle = new QLabel(title);
    m_sectionTitle->setTextFormat(Qt::PlainText);
    layout->addWidget(PageMixin::subtitle(m_sectionTitle));
    layout->addWidget(PageMixin::description(description));

    m_view = new NavigationView;
    m_view->setFixedHeight(300);
    auto* appTitle = new QLabel(QStringLiteral("NavigationView"));
    appTitle->setContentsMargins(12, 0, 0, 0);
    m_view->setAppBar(appTitle);
    m_view->setCompactPaneToggle(true);
    m_view->setIndicatorTiming(std::chrono::milliseconds(500), QEasingCurve::Linear);
    // The stored indicator and transition are applied to the new view, so a rebuilt section keeps
    // the earlier choices.
    for (const auto& [name, style] : indicators())
        if (name == m_indicator)
            m_view->setIndicatorStyle(style);
    static const BodyTransition kinds[] = {BodyTransition::Default, BodyTransition::Entrance, BodyTransition::DrillIn,
                                           BodyTransition::HorizontalFromLeft};
    m_view->setBodyTransition(kinds[int(m_transition)]);

    auto glyph = [](char32_t code) { return icons::glyphFor(code); };
    // Each pane item gets its own body page. The Account expander holds an "Apps" header plus Mail
    // and Calendar, and Settings goes in the footer list.
    PaneItem home = PaneItem::item(QStringLiteral("Home"), glyph(0xE80F), QStringLiteral("home"));
    home.body = navigationBodyItem();
    PaneItem orders = PaneItem::item(QStringLiteral("Track orders"), glyph(0xEEC0), QStringLiteral("track_orders"));
    orders.infoBadge = QStringLiteral("8");
    orders.body = navigationBodyItem(
        QStringLiteral("Badging"),
        QStringLiteral("Badging is a non-intrusive and intuitive way to display notifications or bring focus to an area "
                       "within an app - whether that be for notifications, indicating new content, or showing an alert. "
                       "An InfoBadge is a small piece of UI that can be added into an app and customized to display a "
                       "number, icon, or a simple dot."));
    PaneItem disabled = PaneItem::item(QStringLiteral("Disabled Item"), glyph(0xE8D8), QStringLiteral("disabled"));
    disabled.enabled = false;
    disabled.body = navigationBodyItem();
    PaneItem mail = PaneItem::item(QStringLiteral("Mail"), glyph(0xE715), QStringLiteral("mail"));
    mail.body = navigationBodyItem();
    PaneItem calendar = PaneItem::item(QStringLiteral("Calendar"), glyph(0xE787), QStringLiteral("calendar"));
    calendar.body = navigationBodyItem();
    PaneItem account = PaneItem::expander(QStringLiteral("Account"), glyph(0xF55C), QStringLiteral("account"),
                                          {PaneItem::header(QStringLiteral("Apps")), mail, calendar});
    account.trailingIconSize = 8;
    account.body = navigationBodyItem(
        QStringLiteral("PaneItemExpander"),
        QStringLiteral("Some apps may have a more complex hierarchical structure that requires more than just a flat "
                       "list of navigation items. You may want to use top-level navigation items to display categories "
                       "of pages, with children items displaying specific pages. It is also useful if you have "
                       "hub-style pages that only link to other pages. For these kinds of cases, you should create a "
                       "hierarchical NavigationView."));
    PaneItem settings = PaneItem::item(QStringLiteral("Settings"), glyph(0xE713), QStringLiteral("settings"));
    settings.body = navigationBodyItem();
    m_view->setItems({home, orders, disabled, account});
    m_view->setFooterItems({settings});
    // The mode, the saved selection and the selection handler are set only after the items exist,
    // so m_selected applies to the new item list and carries over a mode change.
    m_view->setDisplayMode(mode);
    m_view->setSelectedIndex(m_selected);
    connect(m_view, &NavigationView::selectedIndexChanged, this, [this](int index) { m_selected = index; });

    // The code text names the mode, the indicator and the transition's display name. The
    // transition name is looked up by position in transitions().
    layout->addWidget(sampleCard(
        m_view,
        QStringLiteral("NavigationView(\n  appBar: const NavigationAppBar(title: Text('NavigationView')),\n"
                       "  onDisplayModeChanged: (mode) => debugPrint('Changed to $mode'),\n"
                       "  pane: NavigationPane(\n    selected: topIndex,\n    onChanged: (index) => setState(() => topIndex = index),\n"
                       "    displayMode: PaneDisplayMode.%1,\n    indicator: indicators['%2'],\n"
                       "    items: [ /* Home, Track orders, Disabled Item, Account */ ],\n"
                       "    footerItems: [ /* Settings */ ],\n  ),\n  transitionBuilder: /* %3 */,\n)")
            .arg(modeName(mode), m_indicator, transitions().value(int(m_transition)).first)));
    return section;
}

} // namespace zorvu::gallery
