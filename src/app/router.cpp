/*
 * Holds the program's route table and the process-wide router that walks it. The table is built
 * once, on the first call to routes(). Lookups by path or by name scan it in order and return the
 * first match. go() and pushNamed() change the router's stack of locations and announce the new
 * top through locationChanged; buildCurrentPage() then makes a fresh page for that top. The pane
 * items are built in the current language at each call. calculateSelectedIndex() maps a location
 * back to a pane position by counting keyed items across both lists.
 */
#include "app/router.h"

#include "app/boss_breaker_page.h"
#include "app/settings_page.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/net/built_in.h"
#include "customize/super_macro_page.h"
#include "gallery/gallery_pages.h"
#include "launch/realm_login_log_page.h"
#include "launch/start_page.h"

namespace zorvu::app {

namespace {

// Every launcher route shows StartPage. The lambda captures section by value, so each visit builds
// a new StartPage for that section.
Route startRoute(const char* path, const char* name, int section)
{
    return {QString::fromLatin1(path), QString::fromLatin1(name), QStringLiteral("StartPage"), section,
            [section]() -> QWidget* { return new StartPage(section); }};
}

// A route whose page is built anew at every visit.
template <typename PageType>
Route builtRoute(const char* path, const char* name, const char* pageName)
{
    // Non-launcher routes keep section 0. PageType must be default-constructible, because each
    // visit calls new PageType.
    return {QString::fromLatin1(path), QString::fromLatin1(name), QString::fromLatin1(pageName), 0,
            []() -> QWidget* { return new PageType; }};
}

QList<Route> makeRoutes()
{
    // Lookups take the first route that matches, so each path and each name must appear once, or
    // later entries become unreachable. Each "_0" path builds the same page as its plain twin. The
    // launch page's path is "/", not "/start".
    return {
        startRoute("/", "start", 1),
        startRoute("/start_0", "start_0", 1),
        startRoute("/local_addons", "local_addons", 2),
        startRoute("/local_addons_0", "local_addons_0", 2),
        startRoute("/backup", "backup", 6),
        startRoute("/backup_0", "backup_0", 6),
        startRoute("/share_list", "share_list", 7),
        startRoute("/share_list_0", "share_list_0", 7),
        startRoute("/share_addons_list", "share_addons_list", 8),
        startRoute("/share_addons_list_0", "share_addons_list_0", 8),
        startRoute("/macro_list", "macro_list", 9),
        startRoute("/macro_list_0", "macro_list_0", 9),
        builtRoute<SuperMacroPage>("/super_macro", "super_macro", "SuperMacroPage"),
        startRoute("/change_model", "change_model", 3),
        builtRoute<SettingsPage>("/settings", "settings", "SettingsPage"),
        builtRoute<SettingsPage>("/settings_0", "settings_0", "SettingsPage"),
        startRoute("/yellow", "yellow", 4),
        startRoute("/yellow_0", "yellow_0", 4),
        builtRoute<RealmLoginLogPage>("/realm_login_log", "realm_login_log", "RealmLoginLogPage"),
        builtRoute<RealmLoginLogPage>("/realm_login_log_0", "realm_login_log_0", "RealmLoginLogPage"),
        builtRoute<BossBreakerPage>("/boss_breaker", "boss_breaker", "BossBreakerPage"),
        builtRoute<BossBreakerPage>("/boss_breaker_0", "boss_breaker_0", "BossBreakerPage"),

        // The control gallery: reachable by location only.
        builtRoute<gallery::ButtonPage>("/inputs/buttons", "inputs_buttons", "ButtonPage"),
        builtRoute<gallery::CheckBoxPage>("/inputs/checkbox", "inputs_checkbox", "CheckBoxPage"),
        builtRoute<gallery::SliderPage>("/inputs/slider", "inputs_slider", "SliderPage"),
        builtRoute<gallery::ToggleSwitchPage>("/inputs/toggle_switch", "inputs_toggle_switch", "ToggleSwitchPage"),
        builtRoute<gallery::TextBoxPage>("/forms/text_box", "forms_text_box", "TextBoxPage"),
        builtRoute<gallery::AutoSuggestBoxPage>("/forms/auto_suggest_box", "forms_auto_suggest_box", "AutoSuggestBoxPage"),
        builtRoute<gallery::ComboBoxPage>("/forms/combobox", "forms_combobox", "ComboBoxPage"),
        builtRoute<gallery::TimePickerPage>("/forms/time_picker", "forms_time_picker", "TimePickerPage"),
        builtRoute<gallery::DatePickerPage>("/forms/date_picker", "forms_date_picker", "DatePickerPage"),
        builtRoute<gallery::NavigationViewPage>("/navigation/navigation_view", "navigation_nav_view", "NavigationViewPage"),
        builtRoute<gallery::TabViewPage>("/navigation/tab_view", "navigation_tab_view", "TabViewPage"),
        builtRoute<gallery::TreeViewPage>("/navigation/tree_view", "navigation_tree_view", "TreeViewPage"),
        builtRoute<gallery::AcrylicPage>("/surfaces/acrylic", "surfaces_acrylic", "AcrylicPage"),
        builtRoute<gallery::CommandBarsPage>("/surfaces/command_bar", "surfaces_command_bar", "CommandBarsPage"),
        builtRoute<gallery::ExpanderPage>("/surfaces/expander", "surfaces_expander", "ExpanderPage"),
        builtRoute<gallery::InfoBarsPage>("/surfaces/info_bar", "surfaces_info_bar", "InfoBarsPage"),
        builtRoute<gallery::ProgressIndicatorsPage>("/surfaces/progress_indicators", "surfaces_progress_indicators", "ProgressIndicatorsPage"),
        builtRoute<gallery::TilesPage>("/surfaces/tiles", "surfaces_tiles", "TilesPage"),
        builtRoute<gallery::ContentDialogPage>("/popups/content_dialog", "popups_content_dialog", "ContentDialogPage"),
        builtRoute<gallery::TooltipPage>("/popups/tooltip", "popups_tooltip", "TooltipPage"),
        builtRoute<gallery::Flyout2Screen>("/popups/flyout", "popups_flyout", "Flyout2Screen"),
        builtRoute<gallery::ColorsPage>("/theming/colors", "theming_colors", "ColorsPage"),
        builtRoute<gallery::TypographyPage>("/theming/typography", "theming_typography", "TypographyPage"),
        builtRoute<gallery::IconsPage>("/theming/icons", "theming_icons", "IconsPage"),
        builtRoute<gallery::RevealFocusPage>("/theming/reveal_focus", "theming_reveal_focus", "RevealFocusPage"),
    };
}

// Keeps the pane key, which calculateSelectedIndex() compares against, apart from the location a
// tap goes to. For the launch item they differ: key "/start", location "/". The tap copies the
// location and goes through the singleton router.
PaneItem goItem(const QString& title, const char* icon, const char* key, const char* location)
{
    const QString target = QString::fromLatin1(location);
    return PaneItem::item(title, QString::fromLatin1(icon), QString::fromLatin1(key),
                          [target] { router().go(target); });
}

} // namespace

Router::Router(QObject* parent) : QObject(parent) {}

const QList<Route>& Router::routes()
{
    // A function-local static is built once, on first use. The list is never changed afterwards,
    // so the Route pointers returned by the lookups stay valid for the whole run.
    static const QList<Route> table = makeRoutes();
    return table;
}

const Route* Router::routeForPath(const QString& path)
{
    // Linear scan in table order; the first route with an equal path wins, and null means the path
    // is unknown.
    for (const Route& route : routes())
        if (route.path == path)
            return &route;
    return nullptr;
}

const Route* Router::routeNamed(const QString& name)
{
    for (const Route& route : routes())
        if (route.name == name)
            return &route;
    return nullptr;
}

// A known location replaces the whole stack with that one entry. locationChanged fires only when
// the top changes: with a stack of ["/"], go("/") emits nothing, while ["/", "/settings"] followed
// by go("/") emits "/".
void Router::go(const QString& location)
{
    if (!routeForPath(location)) {
        ddErr(QStringLiteral("没有这个页面"), location);
        return;
    }
    const bool changed = location != this->location();
    m_stack = {location};
    if (changed)
        emit locationChanged(location);
}

void Router::pushNamed(const QString& name)
{
    const Route* route = routeNamed(name);
    if (!route) {
        ddErr(QStringLiteral("没有这个页面"), name);
        return;
    }
    // Unlike go(), this always grows the stack by one and always emits, even when the route's path
    // is already on top.
    m_stack.append(route->path);
    emit locationChanged(route->path);
}

QWidget* Router::buildCurrentPage() const
{
    // location() reads the stack's last entry. The stack starts with "/", go() always leaves one
    // entry, and pushNamed() only appends, so it is never empty here.
    const Route* route = routeForPath(location());
    return route ? route->build() : nullptr;
}

Router& router()
{
    // Created on first use and never deleted, so it outlives every page and tap lambda that calls
    // router().
    static auto* instance = new Router;
    return *instance;
}

QList<PaneItem> getOriginalItems2()
{
    // Titles are read from S::current() at each call, so a later call picks up a changed language.
    const S& s = S::current();
    return {
        goItem(s.launchGame(), "play", "/start", "/"),
        goItem(s.ModifyModel(), "brush", "/change_model", "/change_model"),
        goItem(s.SuperMacro(), "lightning", "/super_macro", "/super_macro"),
        goItem(s.localAddons(), "puzzle", "/local_addons", "/local_addons"),
        goItem(s.AddonsSharing(), "share", "/share_addons_list", "/share_addons_list"),
        goItem(s.macroSharing(), "keyboard", "/macro_list", "/macro_list"),
        goItem(s.profileSharing(), "document", "/share_list", "/share_list"),
        goItem(s.cloudBackup(), "cloud", "/backup", "/backup"),
        goItem(s.resourceDownload(), "download", "/yellow", "/yellow"),
        goItem(s.bossKiller(), "hide", "/boss_breaker", "/boss_breaker"),
        goItem(s.locationLookup(), "location", "/realm_login_log", "/realm_login_log"),
    };
}

QList<PaneItem> getFooterItems2()
{
    const S& s = S::current();
    return {
        PaneItem::separator(),
        PaneItem::item(s.settings(), QStringLiteral("settings"), QStringLiteral("/settings"),
                       [] {
                           // Settings opens above the current page, but never twice.
                           if (router().location() != QLatin1String("/settings"))
                               router().pushNamed(QStringLiteral("settings"));
                       }),
        PaneItem::link(s.qnaCommunity(), QStringLiteral("help"), QStringLiteral("/wendashequ"),
                       builtIn::qnaCommunityAddress()),
        PaneItem::link(s.userGuide(), QStringLiteral("open_in_new_window"), QStringLiteral("/shiyongshouche"),
                       builtIn::userGuideAddress()),
    };
}

// Counts only items with a non-empty key, main items first and then footer items, and returns the
// count at the first match. Example: "/super_macro" is the third keyed item and gives 2. "/"
// matches no key, because the launch item's key is "/start", so it falls back to 0, which is that
// same item.
int calculateSelectedIndex(const QString& location)
{
    int keyed = 0;
    // Both lists are built anew, titles included, on every call.
    for (const QList<PaneItem>& items : {getOriginalItems2(), getFooterItems2()}) {
        for (const PaneItem& item : items) {
            if (item.key.isEmpty())
                continue;
            if (item.key == location)
                return keyed;
            ++keyed;
        }
    }
    return 0;
}

} // namespace zorvu::app
