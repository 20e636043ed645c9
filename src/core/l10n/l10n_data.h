#pragma once

// Compiled-in message tables, defined in the generated tables.cpp. Internal to l10n.

#include <QtCore/QStringView>

namespace zorvu::l10n_data {

extern const qsizetype keyCount;
extern const QStringView keyNames[];
extern const QStringView zhTexts[];
extern const QStringView enTexts[];

} // namespace zorvu::l10n_data
