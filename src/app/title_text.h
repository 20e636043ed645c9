#pragma once

#include <QString>

namespace zorvu::app {

// The release a client version type stands for ("1.12.1" ...), "未知版本" for others.
QString releaseName(int type);

// "Zorvu - V<version> - 公益测试版" in the current language: the long title.
QString longTitleText(const QString& version);

// The title bar's text: the long title, the family name and the release of `type`.
QString titleBarText(int type, const QString& version);

// The window's title for the operating system: "ZORVU" for the language setting "en",
// else "Zorvu".
QString shortTitleFor(const QString& languageSetting);

// The client version type a family picker entry stores (1, 2, 3: the three families).
int familyTypeForIndex(int index);

} // namespace zorvu::app
