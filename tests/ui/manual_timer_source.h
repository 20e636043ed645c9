#pragma once

#include "ui/timer_source.h"

#include <QPointer>
#include <algorithm>
#include <vector>

namespace zorvu::test {

// A clock that only moves when the test says so. Callbacks run in due order (ties in
// scheduling order) and are skipped when their context is gone.
class ManualTimerSource final : public TimerSource {
public:
    void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) override
    {
        m_pending.push_back({m_now + delay, m_seq++, context, std::move(fn)});
    }

    void advance(std::chrono::milliseconds by)
    {
        const auto until = m_now + by;
        for (;;) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Entry& a, const Entry& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (next == m_pending.end() || next->due > until)
                break;
            Entry entry = std::move(*next);
            m_pending.erase(next);
            m_now = entry.due;
            if (entry.context)
                entry.fn();
        }
        m_now = until;
    }

    std::chrono::milliseconds now() const { return m_now; }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Entry {
        std::chrono::milliseconds due;
        quint64 seq;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::vector<Entry> m_pending;
    std::chrono::milliseconds m_now{0};
    quint64 m_seq = 0;
};

} // namespace zorvu::test
