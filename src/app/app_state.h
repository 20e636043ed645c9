#pragma once

#include <QString>

namespace zorvu::app {

// Process-wide values of the shell, set during start-up.
struct AppState {
    QString appVersion;
    QString longTitle;
    QString shortTitle = QStringLiteral("Zorvu");
    QString defaultFont;
    QString storedLanguage;   // "", "zh" or "en"
};

AppState& state();

// Names of the three targets of the first-run showcase.
inline constexpr auto showCaseOneKey = "showCaseOne";
inline constexpr auto showCaseTwoKey = "showCaseTwo";
inline constexpr auto showCaseThreeKey = "showCaseThree";

QString makeLongTitle(const QString& version);

} // namespace zorvu::app
