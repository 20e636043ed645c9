/*
 * Describes the level-70 client family for FamilyNavPage: its object name, a second name string,
 * and two entries pairing a client type with its label, route name, button and a factory lambda
 * that creates the page. 2.5.3 is listed first and is also the default type.
 */
#include "launch/start70_nav.h"

#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "launch/launch_114.h"
#include "launch/launch_243_335.h"
#include "launch/proxy_client_page.h"
#include "launch/realm_list_client_page.h"

namespace zorvu {

NavFamily Start70NavPage::family()
{
    const S& s = S::current();
    return {
        QStringLiteral("start70NavPage"),
        QStringLiteral("start70_nav"),
        {
            {ClientType::V253, s.CLIENT_VERSION_253(), QStringLiteral("release253"), &start253Button,
             [] () -> QWidget* { return new Start253Page; }},
            {ClientType::V243, s.CLIENT_VERSION_243(), QStringLiteral("release243"), &start243Button,
             [] () -> QWidget* { return new Start243Page; }},
        },
        ClientType::V253,
        false,
    };
}

} // namespace zorvu
