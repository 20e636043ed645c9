#pragma once

#include <QLocale>

namespace zorvu {

// Loads Qt's own translations for `locale` in place of the previous ones; false when there
// are none (English, or the files are not installed), and Qt then speaks English.
bool loadQtTranslations(const QLocale& locale);

} // namespace zorvu
