#pragma once

// A turn of a plain mouse wheel (no pixel scrolling) over a widget, delivered as the
// application delivers one: to the widget first, then up its parents while none takes it.

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace zorvu::test {

// `notches` down when positive (a notch is 120 eighths of a degree), up when negative.
inline void turnWheel(QWidget* widget, QPoint at, int notches)
{
    const QPoint global = widget->mapToGlobal(at);
    QWheelEvent event(at, global, QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only an event from the window system goes on to the parents; sendEvent would make
    // it the application's own again, so it goes to notify as QTest's own key events do.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

} // namespace zorvu::test
