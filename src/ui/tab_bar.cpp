#include "ui/tab_bar.h"

#include <QWheelEvent>

namespace zorvu {

TabBar::TabBar(QWidget* parent) : QTabBar(parent) {}

void TabBar::wheelEvent(QWheelEvent* event)
{
    // Ignored, the event goes on to the parents: the scroll area around scrolls.
    event->ignore();
}

} // namespace zorvu
