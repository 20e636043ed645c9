#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace zorvu {

// An on/off switch with a text beside it that names the current state ("On"/"Off",
// "Working"/"Do work"). Clicking anywhere on it or pressing Space flips it; toggled() tells.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    ToggleSwitch(const QString& onContent, const QString& offContent, QWidget* parent = nullptr);

    // Plain texts shown while on and while off; empty shows the switch alone.
    void setOnContent(const QString& text);
    void setOffContent(const QString& text);
    // Sets both: the same text whatever the state.
    void setContent(const QString& text);
    QString content() const;

    // Length of the knob's slide; 0 jumps.
    void setAnimationDuration(int msecs) { m_duration = msecs; }
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void checkStateSet() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void contentChanged();
    void slideTo(double position);

    QVariantAnimation* m_animation;
    QString m_onContent;
    QString m_offContent;
    double m_position = 0; // knob: 0 off, 1 on
    int m_duration = 120;
    bool m_hovered = false;
};

} // namespace zorvu
