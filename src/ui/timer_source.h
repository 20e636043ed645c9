#pragma once

#include <QObject>
#include <chrono>
#include <functional>

namespace zorvu {

// Where the controls get their one-shot timers (toast and info-bar life, the copy check
// mark). Tests swap in a manual clock so that timing rules are checked without waiting.
class TimerSource {
public:
    virtual ~TimerSource() = default;

    // Calls `fn` once after `delay`, unless `context` is gone by then.
    virtual void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) = 0;

    // The source in use: the real event-loop timers unless a test installed another.
    static TimerSource& current();
    // nullptr restores the real timers.
    static void setCurrent(TimerSource* source);
};

// Installs a source for the life of the guard.
class ScopedTimerSource {
public:
    explicit ScopedTimerSource(TimerSource& source) { TimerSource::setCurrent(&source); }
    ~ScopedTimerSource() { TimerSource::setCurrent(nullptr); }
    ScopedTimerSource(const ScopedTimerSource&) = delete;
    ScopedTimerSource& operator=(const ScopedTimerSource&) = delete;
};

} // namespace zorvu
