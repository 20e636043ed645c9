/*
 * Holds the program's single appearance state together with the fixed dark-theme colour and type
 * tables that the controls read. Each AppTheme registers itself in a file-level pointer when
 * built, and instance() and currentAccent() consult that pointer; instance() creates a theme owned
 * by the application when none exists. The constructor reads the stored system accent, so
 * captureSystemAccent() has to run before a theme is built for the platform highlight to become
 * its accent; otherwise the fallback colour is used. The font and locale setters reapply or
 * reload, then emit changed() so listeners restyle.
 */
#include "ui/app_theme.h"
#include "ui/qt_translations.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace zorvu {

namespace {

// The theme registered by the most recently constructed AppTheme; only that theme's destructor
// clears it.
AppTheme* g_theme = nullptr;
// Invalid until captureSystemAccent() runs; every reader falls back to kFallbackAccent while it is
// invalid.
QColor g_systemAccent;

const QColor kFallbackAccent(0x00, 0x78, 0xD4);

// Moves the HSL lightness by lightnessShift, clamped to 0..1, and keeps hue, saturation and alpha.
// A lightness of 0.85 shifted by +0.30 gives 1.0, not 1.15, so the lighter shades of a pale accent
// can come out the same.
QColor shade(const QColor& base, double lightnessShift)
{
    float h = 0, s = 0, l = 0, a = 0;
    base.toHsl().getHslF(&h, &s, &l, &a);
    const float shifted = std::clamp(l + float(lightnessShift), 0.0f, 1.0f);
    return QColor::fromHslF(h, s, shifted, a).toRgb();
}

// Passes the current system locale through localeForSystem, so it yields only English or Chinese.
QLocale resolvedFromSystem()
{
    return AppTheme::localeForSystem(QLocale::system());
}

} // namespace

AccentColor AccentColor::fromColor(const QColor& accent)
{
    return {shade(accent, -0.30), shade(accent, -0.20), shade(accent, -0.10), accent,
            shade(accent, 0.10), shade(accent, 0.20), shade(accent, 0.30)};
}

AppTheme::AppTheme(const QString& font, const QString& language, QObject* parent)
    : QObject(parent), m_font(font), m_accent(systemAccentColor())
{
    // Only "zh" and "en" pin a locale; any other string, the empty one included, leaves m_locale
    // empty so the system language decides.
    if (language == QLatin1String("zh") || language == QLatin1String("en"))
        m_locale = QLocale(language);
    // Texts are loaded for the effective locale before this theme becomes the registered one.
    S::load(effectiveLocale());
    // Overwrites any earlier registration, so a second theme replaces the first as the one
    // instance() returns.
    g_theme = this;
}

AppTheme::~AppTheme()
{
    // instance() must not hand out a theme that has gone.
    if (g_theme == this)
        g_theme = nullptr;
}

AppTheme& AppTheme::instance()
{
    // Creates a theme lazily, with no font and no pinned language, owned by the application object
    // so it goes away with it.
    if (!g_theme)
        g_theme = new AppTheme(QString(), QString(), qApp);
    return *g_theme;
}

bool AppTheme::hasInstance()
{
    return g_theme != nullptr;
}

void AppTheme::setFont(const QString& family)
{
    m_font = family;
    // Restyles only when a QApplication exists; in a core-only application just the stored family
    // changes, but changed() is still emitted.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        apply(*app);
    emit changed();
}

void AppTheme::setLocale(const std::optional<QLocale>& locale)
{
    dd(QStringLiteral("设置了local"));
    // nullopt is resolved to the system language at once and stored, so after this call m_locale
    // holds a value in both branches. Unlike the constructor, any locale passed in is accepted.
    if (locale) {
        m_locale = locale;
    } else {
        dd(QStringLiteral("默认的语言为"));
        m_locale = resolvedFromSystem();
    }
    // The program's texts and Qt's own translations are both reloaded for the new locale before
    // listeners hear changed().
    S::load(*m_locale);
    loadQtTranslations(*m_locale);
    emit changed();
}


QLocale AppTheme::localeForSystem(const QLocale& system)
{
    // Any language other than English, unknown ones included, falls to Chinese; the country of the
    // system locale is dropped.
    return system.language() == QLocale::English ? QLocale(QLocale::English) : QLocale(QLocale::Chinese);
}

QLocale AppTheme::effectiveLocale() const
{
    // The system fallback is worked out on every call, so until a language is set the result
    // follows the system locale.
    return m_locale.value_or(resolvedFromSystem());
}

void AppTheme::captureSystemAccent()
{
    // Reads the active highlight of the current application palette; apply() later replaces that
    // palette with the theme's own, after which this would read the theme's accent.
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    g_systemAccent = highlight.isValid() ? highlight : kFallbackAccent;
}

AccentColor AppTheme::systemAccentColor()
{
    return AccentColor::fromColor(g_systemAccent.isValid() ? g_systemAccent : kFallbackAccent);
}

AccentColor AppTheme::currentAccent()
{
    // Does not create a theme, so callers that run before one exists get the system accent
    // instead.
    return g_theme ? g_theme->accent() : systemAccentColor();
}

QColor AppTheme::windowColor() { return QColor(0x20, 0x20, 0x20); }
QColor AppTheme::surfaceColor() { return QColor(0x2B, 0x2B, 0x2B); }
QColor AppTheme::cardColor() { return QColor(0x32, 0x32, 0x32); }
QColor AppTheme::strokeColor() { return QColor(0x3D, 0x3D, 0x3D); }
QColor AppTheme::textColor() { return QColor(0xFF, 0xFF, 0xFF); }
QColor AppTheme::secondaryTextColor() { return QColor(0xC5, 0xC5, 0xC5); }
QColor AppTheme::disabledTextColor() { return QColor(0x78, 0x78, 0x78); }

int AppTheme::textPixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::Caption: return 12;
    case TextStyle::Body:
    case TextStyle::BodyStrong: return 14;
    case TextStyle::BodyLarge: return 18;
    case TextStyle::Subtitle: return 20;
    case TextStyle::Title: return 28;
    case TextStyle::TitleLarge: return 40;
    case TextStyle::Display: return 68;
    }
    // Reached only for a value outside the enum, because every listed style returns inside the
    // switch.
    return 14;
}

QFont AppTheme::textFont(TextStyle style)
{
    // Only size and weight are set: the family stays the application's, so a widget given
    // this font follows a font change of the theme at once.
    QFont font;
    font.setPixelSize(textPixelSize(style));
    // BodyStrong, Subtitle, Title, TitleLarge and Display are drawn strong; Caption, Body and
    // BodyLarge stay Normal.
    const bool strong = style != TextStyle::Caption && style != TextStyle::Body && style != TextStyle::BodyLarge;
    font.setWeight(strong ? strongWeight() : QFont::Normal);
    return font;
}

QFont::Weight AppTheme::strongWeightOf(const QStringList& families)
{
    // Only the first family the font database knows decides, even when it has no upright face of
    // DemiBold or heavier. Upright styles weighing 400, 600 and 700 give 600; a family with only
    // 400 gives Bold.
    for (const QString& family : families) {
        if (!QFontDatabase::hasFamily(family))
            continue;
        int lightest = 0;
        for (const QString& style : QFontDatabase::styles(family)) {
            // Italic styles are skipped, so the weight comes from upright faces only.
            if (QFontDatabase::italic(family, style))
                continue;
            const int weight = QFontDatabase::weight(family, style);
            if (weight >= QFont::DemiBold && (lightest == 0 || weight < lightest))
                lightest = weight;
        }
        return lightest ? QFont::Weight(lightest) : QFont::Bold;
    }
    return QFont::Bold;
}

QFont::Weight AppTheme::strongWeight()
{
    // Asked for by every strong text: looked up again only when the application font changes.
    static QStringList families;
    static QFont::Weight weight = QFont::Bold;
    static bool known = false;
    const QStringList current = QGuiApplication::font().families();
    // The family list is compared with the one seen last, so a change of the application font
    // triggers a fresh lookup.
    if (!known || current != families) {
        families = current;
        weight = strongWeightOf(current);
        known = true;
    }
    return weight;
}

AccentColor AppTheme::toolkitAccent(const QString& name)
{
    // A linear search by exact, case-sensitive name.
    for (const NamedAccent& accent : toolkitAccents()) {
        if (accent.name == name)
            return accent.color;
    }
    return toolkitAccents().constFirst().color;
}

const QList<NamedAccent>& AppTheme::toolkitAccents()
{
    // Built once on first use by the immediately invoked lambda; each entry's seven values fill
    // darkest to lightest in order.
    static const QList<NamedAccent> accents = [] {
        auto make = [](const char* name, std::initializer_list<QRgb> shades) {
            const QList<QRgb> s(shades);
            return NamedAccent{QString::fromLatin1(name),
                               AccentColor{QColor::fromRgba(s[0]), QColor::fromRgba(s[1]), QColor::fromRgba(s[2]),
                                           QColor::fromRgba(s[3]), QColor::fromRgba(s[4]), QColor::fromRgba(s[5]),
                                           QColor::fromRgba(s[6])}};
        };
        return QList<NamedAccent>{
            make("Yellow", {0xFFF9A825, 0xFFFBC02D, 0xFFFDD835, 0xFFFFEB3B, 0xFFFFEE58, 0xFFFFF176, 0xFFFFF59D}),
            make("Orange", {0xFF993D07, 0xFFAC4508, 0xFFD1540A, 0xFFF7630C, 0xFFF87A30, 0xFFF99154, 0xFFFA9E68}),
            make("Red", {0xFF8F0A15, 0xFFA20B18, 0xFFB90D1C, 0xFFE81123, 0xFFEC404F, 0xFFEE5865, 0xFFF06B76}),
            make("Magenta", {0xFF6F0061, 0xFF7E006E, 0xFF90007E, 0xFFB4009E, 0xFFC333B1, 0xFFCA4CBB, 0xFFD060C2}),
            make("Purple", {0xFF472F68, 0xFF513576, 0xFF644293, 0xFF744DA9, 0xFF8664B4, 0xFF9D82C2, 0xFFA890C9}),
            make("Blue", {0xFF004A83, 0xFF005494, 0xFF0066B4, 0xFF0078D4, 0xFF268CDA, 0xFF4CA0E0, 0xFF60ABE4}),
            make("Teal", {0xFF006E5B, 0xFF007C67, 0xFF00977D, 0xFF00B294, 0xFF26BDA4, 0xFF4CC9B4, 0xFF60CFBC}),
            make("Green", {0xFF094C09, 0xFF0C5D0C, 0xFF0E6F0E, 0xFF107C10, 0xFF278927, 0xFF4B9C4B, 0xFF6AAD6A}),
        };
    }();
    return accents;
}

QColor AppTheme::severitySecondaryColor(InfoSeverity severity, bool dark)
{
    // dark picks between the two fixed companions of each severity; Info breaks out to the card
    // colour whatever dark is.
    switch (severity) {
    case InfoSeverity::Warning: return QColor::fromRgba(dark ? 0xFF433519 : 0xFFFFF4CE);
    case InfoSeverity::Error: return QColor::fromRgba(dark ? 0xFF442726 : 0xFFFDE7E9);
    case InfoSeverity::Success: return QColor::fromRgba(dark ? 0xFF393D1B : 0xFFDFF6DD);
    case InfoSeverity::Info: break;
    }
    return cardColor();
}

namespace {
constexpr QRgb kGreys[22] = {0xFFFAF9F8, 0xFFF3F2F1, 0xFFEDEBE9, 0xFFE1DFDD, 0xFFD2D0CE, 0xFFC8C6C4,
                             0xFFBEBBB8, 0xFFB3B0AD, 0xFFA19F9D, 0xFF979593, 0xFF8A8886, 0xFF797775,
                             0xFF605E5C, 0xFF484644, 0xFF3B3A39, 0xFF323130, 0xFF292827, 0xFF252423,
                             0xFF201F1E, 0xFF1B1A19, 0xFF161514, 0xFF11100F};
} // namespace

QList<int> AppTheme::greyKeys()
{
    QList<int> keys;
    // Yields 10, 20, ... 220, the 22 keys grey() accepts, in table order.
    for (int i = 1; i <= 22; ++i)
        keys << i * 10;
    return keys;
}

QColor AppTheme::grey(int key)
{
    // Keys outside 10..220 and keys that are not multiples of 10 give an invalid colour. Otherwise
    // key/10-1 is the index, so 10 gives index 0 and 220 gives index 21.
    if (key < 10 || key > 220 || key % 10)
        return {};
    return QColor::fromRgba(kGreys[key / 10 - 1]);
}

QColor AppTheme::severityPrimaryColor(InfoSeverity severity)
{
    switch (severity) {
    case InfoSeverity::Warning: return QColor(0xD8, 0x3B, 0x01);
    case InfoSeverity::Error: return QColor(0xA8, 0x00, 0x00);
    case InfoSeverity::Success: return QColor(0x10, 0x7C, 0x10);
    case InfoSeverity::Info: break;
    }
    // Info takes the current accent rather than a fixed colour, so it follows the theme in use.
    return currentAccent().dark;
}

QColor AppTheme::severitySurfaceColor(InfoSeverity severity)
{
    switch (severity) {
    case InfoSeverity::Warning: return QColor(0x43, 0x35, 0x19);
    case InfoSeverity::Error: return QColor(0x44, 0x27, 0x26);
    case InfoSeverity::Success: return QColor(0x39, 0x3D, 0x1B);
    case InfoSeverity::Info: break;
    }
    // Info falls back to the plain surface colour.
    return surfaceColor();
}

QColor AppTheme::severityIconColor(InfoSeverity severity)
{
    switch (severity) {
    case InfoSeverity::Warning: return QColor(0xFC, 0xE1, 0x00);
    case InfoSeverity::Error: return QColor(0xFF, 0x99, 0xA4);
    case InfoSeverity::Success: return QColor(0x6C, 0xCB, 0x5F);
    case InfoSeverity::Info: break;
    }
    // Info's glyph uses a lighter accent shade, so it too follows the theme in use.
    return currentAccent().lighter;
}

void AppTheme::apply(QApplication& app) const
{
    // Fusion draws the same everywhere, so the dark palette looks alike on every system.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);

    QPalette p;
    p.setColor(QPalette::Window, windowColor());
    p.setColor(QPalette::WindowText, textColor());
    p.setColor(QPalette::Base, surfaceColor());
    p.setColor(QPalette::AlternateBase, cardColor());
    p.setColor(QPalette::ToolTipBase, surfaceColor());
    p.setColor(QPalette::ToolTipText, textColor());
    p.setColor(QPalette::PlaceholderText, disabledTextColor());
    p.setColor(QPalette::Text, textColor());
    p.setColor(QPalette::Button, cardColor());
    p.setColor(QPalette::ButtonText, textColor());
    p.setColor(QPalette::BrightText, m_accent.lightest);
    p.setColor(QPalette::Highlight, m_accent.normal);
    p.setColor(QPalette::HighlightedText, QColor(Qt::black));
    p.setColor(QPalette::Link, m_accent.light);
    p.setColor(QPalette::Mid, strokeColor());
    p.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1A));
    // The disabled text roles are set after the colours for all groups, so they override only the
    // disabled state.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledTextColor());
    app.setPalette(p);

    // Starts from the current application font so only families and size change. A chosen family
    // goes first, with a CJK family listed after it for glyphs it lacks.
    QFont font = QApplication::font();
    if (!m_font.isEmpty())
        font.setFamilies({m_font, QStringLiteral("Noto Sans CJK SC")});
    else
        font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")});
    // One fixed point size for the whole application, separate from the pixel sizes of textFont().
    font.setPointSizeF(10);
    app.setFont(font);
}

} // namespace zorvu
