#pragma once

#include <QTabBar>

namespace zorvu {

// The kit's tab strip: a QTabBar that leaves the mouse wheel to the page or dialog it sits
// in. A plain QTabBar switches tabs on the wheel, so scrolling a page would switch the
// tabs of every strip that passed under the pointer; tabs change by click and keyboard.
class TabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TabBar(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace zorvu
