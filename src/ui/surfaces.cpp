/*
 * AcrylicSurface paints a blurred copy of the sibling widgets stacked beneath it, then a grey
 * luminosity layer and a tint layer, all clipped to a rounded rectangle. Its setters clamp their
 * input and repaint, and the elevation setter also creates, adjusts or removes a drop shadow.
 * MicaSurface hosts one child widget in a rounded frame filled with the window colour mixed with a
 * little of the accent colour.
 */
#include "ui/surfaces.h"

#include "ui/app_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zorvu {

AcrylicSurface::AcrylicSurface(QWidget* parent) : QFrame(parent) {}

QColor AcrylicSurface::defaultTintColor()
{
    return QColor(0x2C, 0x2C, 0x2C);
}

QColor AcrylicSurface::effectiveTintColor() const
{
    // With no tint set, the default dark grey is used.
    return m_tint.value_or(defaultTintColor());
}

void AcrylicSurface::setTintColor(const std::optional<QColor>& color)
{
    m_tint = color;
    update();
}

void AcrylicSurface::setTintOpacity(double opacity)
{
    m_tintOpacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void AcrylicSurface::setLuminosityOpacity(double opacity)
{
    m_luminosityOpacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void AcrylicSurface::setBlurAmount(double amount)
{
    m_blur = std::clamp(amount, 0.0, 100.0);
    update();
}

void AcrylicSurface::setElevation(double elevation)
{
    // Elevation stays within 0..20; an elevation of 8 gives a shadow blur of 16 and an offset of 4
    // downward.
    m_elevation = std::clamp(elevation, 0.0, 20.0);
    if (m_elevation <= 0) {
        // Installing a null effect deletes the shadow that is already installed.
        setGraphicsEffect(nullptr);
    } else {
        // An existing shadow is reused, so repeated calls only adjust its blur and offset.
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
        if (!shadow) {
            shadow = new QGraphicsDropShadowEffect(this);
            shadow->setColor(QColor(0, 0, 0, 150));
            setGraphicsEffect(shadow);
        }
        shadow->setBlurRadius(m_elevation * 2);
        shadow->setOffset(0, m_elevation / 2);
    }
    update();
}

QImage AcrylicSurface::backdrop()
{
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels, and with the ratio set on it, painting into it uses
    // logical coordinates.
    QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // Areas that no sibling covers show the card colour.
    image.fill(AppTheme::cardColor());
    QWidget* parent = parentWidget();
    if (!parent)
        return image;
    // Only what is stacked below us: the siblings before us in the parent's child order.
    for (QObject* child : parent->children()) {
        if (child == this)
            break;
        auto* sibling = qobject_cast<QWidget*>(child);
        if (!sibling || sibling->isHidden() || sibling->isWindow() || !sibling->geometry().intersects(geometry()))
            continue;
        // For a surface at (100,50) sized 200x100 over a sibling at (80,40) sized 300x300, the
        // source is (20,10,200,100) in the sibling and it lands at (0,0) in the image.
        const QRect source = geometry().translated(-sibling->pos()).intersected(sibling->rect());
        sibling->render(&image, sibling->pos() + source.topLeft() - pos(), QRegion(source), QWidget::DrawChildren);
    }
    return image;
}

QImage AcrylicSurface::blur(const QImage& image, double amount)
{
    if (amount <= 0 || image.isNull())
        return image;
    // Shrinking and growing back twice approximates a Gaussian closely enough for a backdrop
    // and stays cheap at any radius.
    const double factor = 1.0 + amount / 4.0;
    const QSize full = image.size();
    const QSize small(std::max(1, int(full.width() / factor)), std::max(1, int(full.height() / factor)));
    QImage out = image;
    for (int pass = 0; pass < 2; ++pass)
        out = out.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The result keeps the device pixel ratio of the source.
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage AcrylicSurface::blurredBackdrop()
{
    return blur(backdrop(), m_blur);
}

void AcrylicSurface::paintEvent(QPaintEvent*)
{
    // This guard makes a paint request that arrives while the backdrop is being rendered return at
    // once.
    if (m_painting)
        return;
    m_painting = true;
    const QImage backdropImage = blurredBackdrop();
    m_painting = false;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // Everything below, the fills included, is clipped to the rounded rectangle of radius
    // m_radius.
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(clip);
    p.drawImage(QPoint(0, 0), backdropImage);
    const QColor tint = effectiveTintColor();
    // The luminosity layer keeps the tint's brightness without its hue.
    QColor luminosity = QColor::fromHslF(0, 0, tint.lightnessF());
    // Both layer opacities are multiplied by the tint's own alpha.
    luminosity.setAlphaF(m_luminosityOpacity * tint.alphaF());
    p.fillRect(rect(), luminosity);
    QColor tinted = tint;
    tinted.setAlphaF(m_tintOpacity * tint.alphaF());
    p.fillRect(rect(), tinted);
}

// ---------------------------------------------------------------------------------------

MicaSurface::MicaSurface(QWidget* child, QWidget* parent) : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    if (child)
        layout->addWidget(child);
}

QColor MicaSurface::fillColor() const
{
    const QColor base = AppTheme::windowColor();
    const QColor accent = AppTheme::currentAccent().normal;
    // The accent makes up 6% of the fill.
    constexpr double share = 0.06;
    // A grey window colour of 0.125 and an accent red of 1.0 give a red of 0.1775.
    return QColor::fromRgbF(base.redF() * (1 - share) + accent.redF() * share,
                            base.greenF() * (1 - share) + accent.greenF() * share,
                            base.blueF() * (1 - share) + accent.blueF() * share);
}

void MicaSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::strokeColor(), 1));
    p.setBrush(fillColor());
    // The half-pixel inset keeps the 1-pixel stroke inside the widget's rectangle.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace zorvu
