/*
 * current() hands out the real QTimer-backed source, or the one installed by setCurrent through a
 * plain global pointer.
 */
#include "ui/timer_source.h"

#include <QTimer>

namespace zorvu {

namespace {

class EventLoopTimers final : public TimerSource {
public:
    void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) override
    {
        QTimer::singleShot(delay, context, std::move(fn));
    }
};

// Not owned here: the installer must clear it before the source is destroyed.
TimerSource* g_override = nullptr;

} // namespace

TimerSource& TimerSource::current()
{
    static EventLoopTimers real;
    return g_override ? *g_override : real;
}

void TimerSource::setCurrent(TimerSource* source)
{
    g_override = source;
}

} // namespace zorvu
