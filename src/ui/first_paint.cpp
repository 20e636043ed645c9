#include "ui/first_paint.h"

#include <QList>
#include <QPointer>

#include <utility>

namespace zorvu {

namespace {

struct Gate {
    bool held = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

Gate& gate()
{
    static Gate instance;
    return instance;
}

} // namespace

void afterFirstPaint(QObject* context, std::function<void()> work)
{
    Gate& g = gate();
    if (!g.held) {
        work();
        return;
    }
    g.waiting.append({QPointer<QObject>(context), std::move(work)});
}

void holdUntilFirstPaint()
{
    gate().held = true;
}

void firstPaintDone()
{
    Gate& g = gate();
    g.held = false;
    // Work may queue more work; the gate is open by then, so that runs at once.
    const auto waiting = std::exchange(g.waiting, {});
    for (const auto& [context, work] : waiting) {
        if (context)
            work();
    }
}

} // namespace zorvu
