#pragma once

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QList>
#include <QObject>
#include <optional>

class QApplication;

namespace zorvu {

// An accent colour with the seven shades the controls pick from.
struct AccentColor {
    QColor darkest, darker, dark, normal, light, lighter, lightest;
    static AccentColor fromColor(const QColor& accent);
};

// One of the toolkit's named accent colours (the gallery lists them in this order).
struct NamedAccent {
    QString name;
    AccentColor color;
};

// The type ramp; sizes are logical pixels.
enum class TextStyle { Caption, Body, BodyStrong, BodyLarge, Subtitle, Title, TitleLarge, Display };

enum class InfoSeverity { Info, Warning, Error, Success };

// The one appearance state of the program. Listeners of changed() restyle at once, so a
// new font or language takes effect without a restart.
class AppTheme : public QObject {
    Q_OBJECT
public:
    AppTheme(const QString& font, const QString& language, QObject* parent = nullptr);
    ~AppTheme() override;

    static AppTheme& instance();
    static bool hasInstance();

    QString font() const { return m_font; }
    void setFont(const QString& family);

    AccentColor accent() const { return m_accent; }

    // nullopt until a language is chosen: the system language decides then.
    std::optional<QLocale> locale() const { return m_locale; }
    void setLocale(const std::optional<QLocale>& locale);
    // The locale texts are shown in: the chosen one, else the best match of the system.
    QLocale effectiveLocale() const;
    // The program's language for a system locale: English for English, else Chinese.
    static QLocale localeForSystem(const QLocale& system);

    // Applies palette, font and base style sheet to the application.
    void apply(QApplication& app) const;

    // The platform's accent (its palette highlight) as read at start-up, falling back to
    // the classic blue where the platform has none.
    static void captureSystemAccent();
    static AccentColor systemAccentColor();
    // The accent of the theme in use, or the system's while there is none; unlike
    // instance(), it never makes a theme.
    static AccentColor currentAccent();

    // Named colours of the dark theme shared by every control.
    static QColor windowColor();
    static QColor surfaceColor();
    static QColor cardColor();
    static QColor strokeColor();
    static QColor textColor();
    static QColor secondaryTextColor();
    static QColor disabledTextColor();

    // A font of the type ramp. It sets size and weight only, so the family is the
    // application's (see apply()) and follows font changes.
    static QFont textFont(TextStyle style);
    static int textPixelSize(TextStyle style);
    // The weight of strong texts: the lightest face from DemiBold up that the application
    // font's first installed family has (Bold for fonts with Regular and Bold only), Bold
    // where it has none, so Qt draws it heavier itself. Asking for a weight the family lacks
    // makes a font engine of its own for the same face.
    static QFont::Weight strongWeight();
    // The same for a list of families, the first installed one deciding.
    static QFont::Weight strongWeightOf(const QStringList& families);

    // Yellow, Orange, Red, Magenta, Purple, Blue, Teal, Green with their seven shades.
    static const QList<NamedAccent>& toolkitAccents();
    // One of them by name; the first (Yellow) for an unknown name.
    static AccentColor toolkitAccent(const QString& name);

    // Severity colours: the strong fill (toasts, colour blocks) and the dark surface of an
    // in-page bar, plus the glyph colour that reads on that surface.
    static QColor severityPrimaryColor(InfoSeverity severity);
    static QColor severitySurfaceColor(InfoSeverity severity);
    static QColor severityIconColor(InfoSeverity severity);
    // The light two-shade companions of the warning, error and success colours (Info has
    // none and gives the card colour): `dark` picks the darker shade.
    static QColor severitySecondaryColor(InfoSeverity severity, bool dark);

    // The neutral ramp, keyed 10 (lightest) to 220 (darkest) in steps of 10; other keys give
    // an invalid colour.
    static QList<int> greyKeys();
    static QColor grey(int key);

signals:
    void changed();

private:
    QString m_font;
    AccentColor m_accent;
    std::optional<QLocale> m_locale;
};

} // namespace zorvu
