#pragma once

#include <QWidget>

class QVariantAnimation;

namespace zorvu {

// What the ring and the bar share: a value clamped to a range, or no value at all
// (indeterminate), shown by an animation that runs only while the control is visible.
class ProgressIndicator : public QWidget {
    Q_OBJECT
public:
    void setRange(double minimum, double maximum);
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    // Clamped into the range.
    void setValue(double value);
    double value() const { return m_value; }
    // Where the value sits in the range, 0 to 1.
    double fraction() const;

    void setIndeterminate(bool on);
    bool isIndeterminate() const { return m_indeterminate; }

    // Length of one cycle of the indeterminate animation.
    void setAnimationPeriod(int msecs);
    bool isAnimating() const;

    // Width of the drawn stroke; 0 (the default) lets each control pick its own.
    void setStrokeWidth(double width);
    double strokeWidth() const { return m_strokeWidth; }

protected:
    explicit ProgressIndicator(QWidget* parent);
    // Position in the current animation cycle, 0 to 1.
    double phase() const;
    static QColor fillColor();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation(bool visible);

    QVariantAnimation* m_animation;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_value = 0;
    double m_strokeWidth = 0;
    bool m_indeterminate = false;
};

// A circular progress indicator.
class ProgressRing : public ProgressIndicator {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zorvu
