#pragma once

#include <QWidget>
#include <functional>

namespace zorvu {

// A slider over a real range (QSlider knows integers only). While the thumb is dragged a
// label beside it shows the value, formatted by labelFormatter (two decimals by default).
class Slider : public QWidget {
    Q_OBJECT
public:
    explicit Slider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    void setRange(double minimum, double maximum);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double value() const { return m_value; }
    Qt::Orientation orientation() const { return m_orientation; }
    void setLabelFormatter(std::function<QString(double)> formatter) { m_format = std::move(formatter); }
    QString valueLabel() const;
    bool isDragging() const { return m_dragging; }

    // Where on the track a value sits, in widget coordinates; and the value at a point.
    QPoint positionOf(double value) const;
    double valueAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

public slots:
    // Clamped into the range; valueChanged() only on a real change.
    void setValue(double value);

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRectF track() const;
    void showValueLabel();

    Qt::Orientation m_orientation;
    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    bool m_dragging = false;
    std::function<QString(double)> m_format;
};

} // namespace zorvu
