/*
 * Each function returns one address or identifier that the build fixes as a compile definition of
 * this file. The string is made from a literal on every call and reads no run-time state. If
 * either of the two definitions checked above is missing, the #error stops the build.
 */
#include "core/net/built_in.h"

// The values come from the build as compile definitions of this file alone.
#if !defined(ZORVU_PRIMARY_API_BASE) || !defined(ZORVU_TURTLE_ASIA_LOGON_HOST)
#error "built-in addresses missing: cmake/BuildSettings.cmake sets them"
#endif

namespace zorvu::builtIn {

// builtInNetSettings copies these four base functions into NetSettings as defaults. apiBase and
// staticBase then read those settings, not these functions, so run-time settings can replace the
// bases.
QString primaryApiBase() { return QStringLiteral(ZORVU_PRIMARY_API_BASE); }
QString fallbackApiBase() { return QStringLiteral(ZORVU_FALLBACK_API_BASE); }
QString primaryStaticBase() { return QStringLiteral(ZORVU_PRIMARY_STATIC_BASE); }
QString fallbackStaticBase() { return QStringLiteral(ZORVU_FALLBACK_STATIC_BASE); }

QString homePageAddress() { return QStringLiteral(ZORVU_HOME_PAGE_ADDRESS); }
QString updateLogAddress() { return QStringLiteral(ZORVU_UPDATE_LOG_ADDRESS); }
QString userGuideAddress() { return QStringLiteral(ZORVU_USER_GUIDE_ADDRESS); }
QString qnaCommunityAddress() { return QStringLiteral(ZORVU_QNA_COMMUNITY_ADDRESS); }
QString defaultAvatarAddress() { return QStringLiteral(ZORVU_DEFAULT_AVATAR_ADDRESS); }
QString docSiteAddress() { return QStringLiteral(ZORVU_DOC_SITE_ADDRESS); }
QString turtleAsiaLogonHost() { return QStringLiteral(ZORVU_TURTLE_ASIA_LOGON_HOST); }
QString turtleEuropeLogonHost() { return QStringLiteral(ZORVU_TURTLE_EUROPE_LOGON_HOST); }
QString practiceRealmLogonAddress() { return QStringLiteral(ZORVU_PRACTICE_REALM_LOGON_ADDRESS); }
QString practiceRealmRegistrationAddress() { return QStringLiteral(ZORVU_PRACTICE_REALM_REGISTRATION_ADDRESS); }
QString nampowerProjectAddress() { return QStringLiteral(ZORVU_NAMPOWER_PROJECT_ADDRESS); }
QString superWowProjectAddress() { return QStringLiteral(ZORVU_SUPERWOW_PROJECT_ADDRESS); }
QString unitXpProjectAddress() { return QStringLiteral(ZORVU_UNITXP_PROJECT_ADDRESS); }
QString oauthAuthorizeAddress() { return QStringLiteral(ZORVU_OAUTH_AUTHORIZE_ADDRESS); }
QString oauthClientId() { return QStringLiteral(ZORVU_OAUTH_CLIENT_ID); }
QString cdnDomain() { return QStringLiteral(ZORVU_CDN_DOMAIN); }
QString cdnDomainPub() { return QStringLiteral(ZORVU_CDN_DOMAIN_PUB); }

} // namespace zorvu::builtIn
