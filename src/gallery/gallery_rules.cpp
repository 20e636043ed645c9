#include "gallery/gallery_rules.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace zorvu::gallery {

std::mt19937& randomEngine()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

void seedRandom(unsigned seed)
{
    randomEngine().seed(seed);
}

double randomUnit()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(randomEngine());
}

double relativeLuminance(const QColor& color)
{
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
    return i >= 0 && i < 7 ? shades[i] : QColor();
}

bool iconPassesFilter(const QString& key, const QString& filter)
{
    if (filter.isEmpty())
        return true;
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
    QString out = key.left(1).toUpper() + key.mid(1);
    static const QRegularExpression runs(QStringLiteral("[_-]+"));
    return out.replace(runs, QStringLiteral(" "));
}

QColor tileBoxColor(int tileIndex)
{
    const auto& accents = AppTheme::toolkitAccents();
    const int i = std::clamp(tileIndex / 20, 0, int(accents.size()) - 1);
    return accents[i].color.normal;
}

QString progressLabel(double value)
{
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

const QStringList& catBreeds()
{
    static const QStringList breeds = QString::fromUtf8(
        "Abyssinian;Aegean;American Bobtail;American Curl;American Ringtail;American Shorthair;American Wirehair;"
        "Aphrodite Giant;Arabian Mau;Asian cat;Asian Semi-longhair;Australian Mist;Balinese;Bambino;Bengal;Birman;"
        "Bombay;Brazilian Shorthair;British Longhair;British Shorthair;Burmese;Burmilla;California Spangled;"
        "Chantilly-Tiffany;Chartreux;Chausie;Colorpoint Shorthair;Cornish Rex;Cymric;Cyprus;Devon Rex;Donskoy;"
        "Dragon Li;Dwelf;Egyptian Mau;European Shorthair;Exotic Shorthair;Foldex;German Rex;Havana Brown;Highlander;"
        "Himalayan;Japanese Bobtail;Javanese;Kanaani;Khao Manee;Kinkalow;Korat;Korean Bobtail;Korn Ja;"
        "Kurilian Bobtail;Lambkin;LaPerm;Lykoi;Maine Coon;Manx;Mekong Bobtail;Minskin;Napoleon;Munchkin;Nebelung;"
        "Norwegian Forest Cat;Ocicat;Ojos Azules;Oregon Rex;Oriental Bicolor;Oriental Longhair;Oriental Shorthair;"
        "Persian (modern);Persian (traditional);Peterbald;Pixie-bob;Ragamuffin;Ragdoll;Raas;Russian Blue;"
        "Russian White;Sam Sawet;Savannah;Scottish Fold;Selkirk Rex;Serengeti;Serrade Petit;Siamese;"
        "Siberian or\u00B4Siberian Forest Cat;Singapura;Snowshoe;Sokoke;Somali;Sphynx;Suphalak;Thai;Thai Lilac;"
        "Tonkinese;Toyger;Turkish Angora;Turkish Van;Turkish Vankedisi;Ukrainian Levkoy;Wila Krungthep;"
        "York Chocolate")
                                          .split(u';');
    return breeds;
}

const QList<Cat>& cats()
{
    static const QList<Cat> records = [] {
        static const QSet<int> tagged{1,  2,  4,  6,  8,  10, 15, 17, 19, 21, 24, 25, 27, 35, 39, 40,
                                      41, 42, 43, 44, 45, 46, 47, 49, 51, 53, 54, 56, 57, 59, 63, 64,
                                      66, 68, 69, 70, 73, 74, 75, 76, 77, 86, 90, 91, 95, 96, 100, 101};
        QList<Cat> out;
        const QStringList& names = catBreeds();
        for (int k = 1; k <= names.size(); ++k)
            out.append({k, names[k - 1], tagged.contains(k)});
        return out;
    }();
    return records;
}

QString catLine(const Cat& cat)
{
    return QStringLiteral("Cat #%1 \"%2\" ").arg(cat.id).arg(cat.name)
           + (cat.hasTag ? QString::fromUtf8("[\U0001F3F7 TAGGED]") : QString::fromUtf8("[\u274C NON TAGGED]"));
}

QStringList colorNames()
{
    return {QStringLiteral("Blue"), QStringLiteral("Green"), QStringLiteral("Red"), QStringLiteral("Yellow"),
            QStringLiteral("Grey"), QStringLiteral("Magenta"), QStringLiteral("Orange"), QStringLiteral("Purple"),
            QStringLiteral("Teal")};
}

QColor namedColor(const QString& name)
{
    if (name == QLatin1String("Grey"))
        return QColor(0xFF323130);
    return AppTheme::toolkitAccent(name).normal;
}

QString colorValidator(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("Please provide a value");
    if (colorNames().mid(4).contains(value))
        return {};
    return value + QStringLiteral(" is not a valid value today");
}

QList<double> fontSizes()
{
    return {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
}

std::optional<int> parseFontSize(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int size = text.toInt(&ok);
    if (!ok || size < 8 || size > 100)
        return std::nullopt;
    return size;
}

int currentAfterClose(int current, int closed)
{
    if (closed < current)
        return current - 1;
    if (closed == current)
        return std::max(0, current - 1);
    return current;
}

int finalIndexOfDrop(int from, int dropAt)
{
    return from < dropAt ? dropAt - 1 : dropAt;
}

int currentAfterMove(int current, int from, int to)
{
    if (current == from)
        return to;
    if (from < current && to >= current)
        return current - 1;
    if (from > current && to <= current)
        return current + 1;
    return current;
}

} // namespace zorvu::gallery
