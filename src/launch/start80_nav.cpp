/*
 * Describes the level-80 client family for FamilyNavPage: its object name, a second name string,
 * and two entries pairing a client type with its label, route name, button and a factory lambda
 * that creates the page. 3.4.3 is listed first and is the default; unlike the other two families,
 * its final flag is true.
 */
#include "launch/start80_nav.h"

#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "launch/launch_114.h"
#include "launch/launch_243_335.h"
#include "launch/proxy_client_page.h"
#include "launch/realm_list_client_page.h"

namespace zorvu {

NavFamily Start80NavPage::family()
{
    const S& s = S::current();
    return {
        QStringLiteral("start80NavPage"),
        QStringLiteral("start80_nav"),
        {
            {ClientType::V343, s.CLIENT_VERSION_343(), QStringLiteral("release343"), &start343Button,
             [] () -> QWidget* { return new Start343Page; }},
            {ClientType::V335, s.CLIENT_VERSION_335(), QStringLiteral("release335"), &start335Button,
             [] () -> QWidget* { return new Start335Page; }},
        },
        ClientType::V343,
        true,
    };
}

} // namespace zorvu
