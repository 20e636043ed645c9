#pragma once

#include <QString>

namespace zorvu {

// Addresses fixed when the program is built (cmake/BuildSettings.cmake). The service
// bases each end with "/"; tests replace them at run time through the endpoint settings.
namespace builtIn {
QString primaryApiBase();
QString fallbackApiBase();
QString primaryStaticBase();
QString fallbackStaticBase();

QString homePageAddress();
QString updateLogAddress();
QString userGuideAddress();
QString qnaCommunityAddress();
QString defaultAvatarAddress();
QString docSiteAddress();
QString turtleAsiaLogonHost();
QString turtleEuropeLogonHost();
QString practiceRealmLogonAddress();
QString practiceRealmRegistrationAddress();
QString nampowerProjectAddress();
QString superWowProjectAddress();
QString unitXpProjectAddress();
QString oauthAuthorizeAddress();
QString oauthClientId();
QString cdnDomain();
QString cdnDomainPub();
} // namespace builtIn

} // namespace zorvu
