#include "ui/app_theme.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace zorvu {

namespace {

AppTheme* g_theme = nullptr;
QColor g_systemAccent;

const QColor kFallbackAccent(0x00, 0x78, 0xD4);

QColor shade(const QColor& base, double lightnessShift)
{
    float h = 0, s = 0, l = 0, a = 0;
    base.toHsl().getHslF(&h, &s, &l, &a);
    const float shifted = std::clamp(l + float(lightnessShift), 0.0f, 1.0f);
    return QColor::fromHslF(h, s, shifted, a).toRgb();
}

QLocale resolvedFromSystem()
{
    return QLocale::system().language() == QLocale::English ? QLocale(QLocale::English) : QLocale(QLocale::Chinese);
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
    if (language == QLatin1String("zh") || language == QLatin1String("en"))
        m_locale = QLocale(language);
    S::load(effectiveLocale());
    g_theme = this;
}

AppTheme& AppTheme::instance()
{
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
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        apply(*app);
    emit changed();
}

void AppTheme::setLocale(const std::optional<QLocale>& locale)
{
    dd(QStringLiteral("设置了local"));
    if (locale) {
        m_locale = locale;
    } else {
        dd(QStringLiteral("默认的语言为"));
        m_locale = resolvedFromSystem();
    }
    S::load(*m_locale);
    emit changed();
}

QLocale AppTheme::effectiveLocale() const
{
    return m_locale.value_or(resolvedFromSystem());
}

void AppTheme::captureSystemAccent()
{
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    g_systemAccent = highlight.isValid() ? highlight : kFallbackAccent;
}

AccentColor AppTheme::systemAccentColor()
{
    return AccentColor::fromColor(g_systemAccent.isValid() ? g_systemAccent : kFallbackAccent);
}

QColor AppTheme::windowColor() { return QColor(0x20, 0x20, 0x20); }
QColor AppTheme::surfaceColor() { return QColor(0x2B, 0x2B, 0x2B); }
QColor AppTheme::cardColor() { return QColor(0x32, 0x32, 0x32); }
QColor AppTheme::strokeColor() { return QColor(0x3D, 0x3D, 0x3D); }
QColor AppTheme::textColor() { return QColor(0xFF, 0xFF, 0xFF); }
QColor AppTheme::secondaryTextColor() { return QColor(0xC5, 0xC5, 0xC5); }
QColor AppTheme::disabledTextColor() { return QColor(0x78, 0x78, 0x78); }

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
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledTextColor());
    app.setPalette(p);

    QFont font = QApplication::font();
    if (!m_font.isEmpty())
        font.setFamilies({m_font, QStringLiteral("Noto Sans CJK SC")});
    else
        font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")});
    font.setPointSizeF(10);
    app.setFont(font);
}

} // namespace zorvu
