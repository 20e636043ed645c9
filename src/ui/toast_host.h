#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>

namespace zorvu {

class InfoBar;

enum class ToastKind { Error, Success };

// Shows short notices at the top centre of a window, in a filled coloured style; each
// closes by itself after the host's duration and several stack below each other.
class ToastHost : public QObject {
    Q_OBJECT
public:
    explicit ToastHost(QWidget* window);

    // A toast of the same kind and text already on screen is not stacked again: it starts
    // its time anew and is returned. Beyond kMaxToasts the oldest toast leaves.
    InfoBar* showToast(ToastKind kind, const QString& message);

    std::chrono::milliseconds duration() const { return m_duration; }
    void setDuration(std::chrono::milliseconds duration) { m_duration = duration; }

    // Every error and success notice of the program becomes a toast of this host.
    void followNotices();

    // Toasts on screen, oldest first.
    QList<InfoBar*> toasts() const;

    static constexpr std::chrono::milliseconds kDefaultDuration{5000};
    static constexpr int kMaxToasts = 4;

private:
    QWidget* stackHost() const;

    QPointer<QWidget> m_window;
    std::chrono::milliseconds m_duration = kDefaultDuration;
};

} // namespace zorvu
