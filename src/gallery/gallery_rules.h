#pragma once

#include "ui/app_theme.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <random>

namespace zorvu::gallery {

// The one random source of the gallery (progress start value, icon shuffle, reveal-focus
// colours); tests seed it to get fixed draws.
std::mt19937& randomEngine();
void seedRandom(unsigned seed);
// Uniform in [0, 1).
double randomUnit();

// Sample texts on a colour: black on light colours (relative luminance 0.5 or more).
double relativeLuminance(const QColor& color);
QColor textColorOn(const QColor& color);

// Clipboard code names, one form per kind of palette entry and for icons.
namespace codeName {
QString accent(const QString& displayName);                      // accents.yellow
QString accentShade(const QString& displayName, const QString& shade); // accents.blue.lightest
QString info(InfoSeverity severity, bool secondary);             // infos.warning.primary
QString grey(int key);                                           // greys.120
QString black();                                                 // colors.black
QString white();                                                 // colors.white
QString icon(const QString& key);                                // icons.add
} // namespace codeName

// The shade names in palette order, "darkest" to "lightest".
QStringList shadeNames();
QColor shadeOf(const AccentColor& accent, int shadeIndex);

// Icon page rules.
bool iconPassesFilter(const QString& key, const QString& filter);
QStringList filterIcons(const QStringList& keys, const QString& filter);
QString snakeCaseToSentenceCase(const QString& key);

// The accent colour of the image box of the tiles page's third list: one colour per run of
// twenty tiles, in the toolkit's order.
QColor tileBoxColor(int tileIndex);

// "Progress: " and the value's whole-number part.
QString progressLabel(double value);

// Whole numbers of the slider page: the fraction dropped (23.9 gives "23").
QString wholeNumber(double value);

// What the three-state check box stores for the value the box reports: ticked for ticked,
// indeterminate (none) for unticked, unticked for none.
std::optional<bool> threeStateNext(std::optional<bool> reported);

} // namespace zorvu::gallery
