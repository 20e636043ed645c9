/*
 * Describes the level-60 client family for FamilyNavPage: an object name, a second name string,
 * and one entry per client type with its label, route name, button and a factory lambda that
 * creates that type's page with new. The 1.14.2 entry is listed first and is also the family's
 * default type.
 */
#include "launch/start60_nav.h"

#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "launch/launch_112.h"
#include "launch/launch_114.h"
#include "launch/launch_turtle.h"
#include "launch/proxy_client_page.h"
#include "launch/start112_page.h"
#include "launch/start112_turtle_page.h"

namespace zorvu {

// Called from the constructor's initializer, so labels are read from S::current() each time a
// shell is built.
NavFamily Start60NavPage::family()
{
    const S& s = S::current();
    return {
        QStringLiteral("start60NavPage"),
        QStringLiteral("start60_nav"),
        {
            {ClientType::V114, s.CLIENT_VERSION_114(), QStringLiteral("release114"), &start114Button,
             [] () -> QWidget* { return new Start114Page; }},
            {ClientType::V112, s.CLIENT_VERSION_112(), QStringLiteral("release112"), &start112Button,
             [] () -> QWidget* { return new Start112Page; }},
            // Reached only through a stored setting: no pane item leads back to it.
            {ClientType::Turtle, QString(), QString(), &start112TurtleButton,
             [] () -> QWidget* { return new Start112TurtlePage; }},
        },
        ClientType::V114,
        false,
    };
}

} // namespace zorvu
