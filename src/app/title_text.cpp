/*
 * Builds the window's title strings from the version, the current language's strings and the
 * client type; titleBarText appends the type's family name from the store and its release from
 * releaseName.
 */
#include "app/title_text.h"

#include "core/l10n/l10n.h"
#include "core/settings/store.h"

namespace zorvu::app {

QString releaseName(int type)
{
    switch (type) {
    case ClientType::V112:
    case ClientType::Turtle: return QStringLiteral("1.12.1");
    case ClientType::V114:
    case ClientType::V114b: return QStringLiteral("1.14.2");
    case ClientType::V243: return QStringLiteral("2.4.3");
    case ClientType::V253: return QStringLiteral("2.5.3");
    case ClientType::V335: return QStringLiteral("3.3.5");
    case ClientType::V343: return QStringLiteral("3.4.3");
    // Every type not listed above lands here, so the title bar always gets a release segment.
    default: return QStringLiteral("未知版本");
    }
}

QString longTitleText(const QString& version)
{
    const S& s = S::current();
    return s.ZORVU() + QStringLiteral(" - V") + version + QStringLiteral(" - ") + s.TITLE_BETA();
}

QString titleBarText(int type, const QString& version)
{
    return longTitleText(version) + QStringLiteral(" - ") + Store::getClientVersionNameById(type)
           + QStringLiteral(" - ") + releaseName(type);
}

QString shortTitleFor(const QString& languageSetting)
{
    // Only the exact setting "en" gives the upper-case form; "en_US" or an empty setting gives
    // "Zorvu".
    return languageSetting == QLatin1String("en") ? QStringLiteral("ZORVU") : QStringLiteral("Zorvu");
}

int familyTypeForIndex(int index)
{
    switch (index) {
    case 2: return ClientType::V253;
    case 3: return ClientType::V343;
    // Indexes 0 and 1, and any index other than 2 or 3, negatives included, give V114.
    default: return ClientType::V114;
    }
}

} // namespace zorvu::app
