#pragma once

#include <QColor>
#include <QFrame>
#include <optional>

namespace zorvu {

// A translucent pane: what lies under it inside its parent (the siblings painted before it)
// is blurred, then covered by a luminosity layer and a tint layer at their opacities; an
// elevation above 0 casts a shadow. Children sit on top as on any frame.
class AcrylicSurface : public QFrame {
    Q_OBJECT
public:
    explicit AcrylicSurface(QWidget* parent = nullptr);

    // nullopt: the default tint of the dark theme.
    void setTintColor(const std::optional<QColor>& color);
    std::optional<QColor> tintColor() const { return m_tint; }
    QColor effectiveTintColor() const;
    static QColor defaultTintColor();

    void setTintOpacity(double opacity);
    double tintOpacity() const { return m_tintOpacity; }
    void setLuminosityOpacity(double opacity);
    double luminosityOpacity() const { return m_luminosityOpacity; }
    // 0 (sharp) to 100.
    void setBlurAmount(double amount);
    double blurAmount() const { return m_blur; }
    // 0 (flat) to 20.
    void setElevation(double elevation);
    double elevation() const { return m_elevation; }
    void setCornerRadius(qreal radius) { m_radius = radius; update(); }

    // The backdrop as it is blurred now (for checks and for the look).
    QImage blurredBackdrop();
    // A soft blur of `image` whose radius grows with `amount` (0 returns it unchanged).
    static QImage blur(const QImage& image, double amount);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage backdrop();

    std::optional<QColor> m_tint;
    double m_tintOpacity = 0.8;
    double m_luminosityOpacity = 0.8;
    double m_blur = 30;
    double m_elevation = 0;
    qreal m_radius = 4;
    bool m_painting = false;
};

// The quiet base surface for settings panels: a flat fill of the window colour tinted
// lightly with the accent (the translucent system material has no match on Linux).
class MicaSurface : public QFrame {
    Q_OBJECT
public:
    explicit MicaSurface(QWidget* child = nullptr, QWidget* parent = nullptr);
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zorvu
