/*
 * Holds the small rules that gallery pages share: one seedable random engine, black-or-white text
 * choice from sRGB relative luminance, clipboard code-name builders, accent shade lookup, icon
 * filtering and naming, the tile colour chosen by index, and number formatting.
 */
#include "gallery/gallery_rules.h"

#include <QRegularExpression>
#include <cmath>

namespace zorvu::gallery {

std::mt19937& randomEngine()
{
    // Created on the first call and seeded once from random_device. seedRandom reseeds this same
    // object, so later draws repeat for a given seed.
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

void seedRandom(unsigned seed)
{
    randomEngine().seed(seed);
}

double randomUnit()
{
    // A fresh distribution on each call carries no state, so only the engine decides the draw.
    return std::uniform_real_distribution<double>(0.0, 1.0)(randomEngine());
}

double relativeLuminance(const QColor& color)
{
    // Standard sRGB linearisation. A grey with channels of 0.5 gives (0.555/1.055)^2.4 ≈ 0.214, so
    // textColorOn picks white, while pure white gives 1 and gets black text.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor textColorOn(const QColor& color)
{
    return relativeLuminance(color) >= 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

namespace codeName {
QString accent(const QString& displayName)
{
    // "Yellow" becomes "accents.yellow", and characters outside Latin-1 turn into '?' in the
    // conversion.
    return QStringLiteral("accents.") + QString::fromLatin1(displayName.toLatin1().toLower());
}
QString accentShade(const QString& displayName, const QString& shade)
{
    return accent(displayName) + u'.' + shade;
}
QString info(InfoSeverity severity, bool secondary)
{
    QString name;
    switch (severity) {
    case InfoSeverity::Warning: name = QStringLiteral("warning"); break;
    case InfoSeverity::Error: name = QStringLiteral("error"); break;
    case InfoSeverity::Success: name = QStringLiteral("success"); break;
    case InfoSeverity::Info: name = QStringLiteral("info"); break;
    }
    return QStringLiteral("infos.") + name + (secondary ? QStringLiteral(".secondary") : QStringLiteral(".primary"));
}
QString grey(int key) { return QStringLiteral("greys.") + QString::number(key); }
QString black() { return QStringLiteral("colors.black"); }
QString white() { return QStringLiteral("colors.white"); }
QString icon(const QString& key) { return QStringLiteral("icons.") + key; }
} // namespace codeName

QStringList shadeNames()
{
    return {QStringLiteral("darkest"), QStringLiteral("darker"), QStringLiteral("dark"), QStringLiteral("normal"),
            QStringLiteral("light"), QStringLiteral("lighter"), QStringLiteral("lightest")};
}

QColor shadeOf(const AccentColor& a, int i)
{
    const QColor shades[] = {a.darkest, a.darker, a.dark, a.normal, a.light, a.lighter, a.lightest};
    // Indexes follow shadeNames(), and any index outside 0 to 6 gives an invalid QColor.
    return i >= 0 && i < 7 ? shades[i] : QColor();
}

bool iconPassesFilter(const QString& key, const QString& filter)
{
    if (filter.isEmpty())
        return true;
    // Underscores are removed from the key and spaces from the filter, and both are compared in
    // lowercase. For example, the filter "Arrow D" becomes "arrowd", which is found in
    // "arrow_down" once it becomes "arrowdown".
    QString name = key;
    name.remove(u'_');
    QString wanted = filter.toLower();
    wanted.remove(u' ');
    return name.toLower().contains(wanted);
}

QStringList filterIcons(const QStringList& keys, const QString& filter)
{
    QStringList out;
    for (const QString& key : keys)
        if (iconPassesFilter(key, filter))
            out << key;
    return out;
}

QString snakeCaseToSentenceCase(const QString& key)
{
    if (key.isEmpty())
        return key;
    // Only the first character is uppercased, and each run of _ or - becomes one space, so
    // "arrow__down-left" becomes "Arrow down left".
    QString out = key.left(1).toUpper() + key.mid(1);
    static const QRegularExpression runs(QStringLiteral("[_-]+"));
    return out.replace(runs, QStringLiteral(" "));
}

QColor tileBoxColor(int tileIndex)
{
    const auto& accents = AppTheme::toolkitAccents();
    // Each accent covers twenty tiles: tile 45 gives 45 / 20 = 2, the third accent. Indexes past
    // the last accent stay on it, and negative ones use the first.
    const int i = std::clamp(tileIndex / 20, 0, int(accents.size()) - 1);
    return accents[i].color.normal;
}

QString progressLabel(double value)
{
    // trunc drops the fraction toward zero, so 99.9 gives "Progress: 99" and -0.5 gives "Progress:
    // 0".
    return QStringLiteral("Progress: ") + QString::number(static_cast<long long>(std::trunc(value)));
}

QString wholeNumber(double value)
{
    return QString::number(static_cast<long long>(std::trunc(value)));
}

std::optional<bool> threeStateNext(std::optional<bool> reported)
{
    if (!reported)
        return false;
    if (*reported)
        return true;
    return std::nullopt;
}

} // namespace zorvu::gallery
