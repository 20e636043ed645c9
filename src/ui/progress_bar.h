#pragma once

#include "ui/progress_ring.h"

namespace zorvu {

// A thin horizontal progress indicator: a filled share of the track, or a segment sliding
// along it while indeterminate.
class ProgressBar : public ProgressIndicator {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zorvu
