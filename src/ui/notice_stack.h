#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>

namespace zorvu {

// A column of pop-up notices over one widget (a page or a window), centred at its top or
// bottom edge. Notices are children of that widget, so none outlives it; each leaves after
// its own lifetime and the rest close up.
class NoticeStack : public QObject {
    Q_OBJECT
public:
    enum class Edge { Top, Bottom };

    // The stack at one edge of `host`, made on first use.
    static NoticeStack* forHost(QWidget* host, Edge edge);

    // Shows `notice` (reparented to the host) at the end of the column; it is removed
    // after `lifetime` unless removed earlier.
    void add(QWidget* notice, std::chrono::milliseconds lifetime);
    // Gives a notice already in the column a fresh `lifetime` from now; its place stays.
    void restartLifetime(QWidget* notice, std::chrono::milliseconds lifetime);
    void remove(QWidget* notice);
    QList<QWidget*> notices() const;
    QWidget* host() const { return m_host; }

    static constexpr int kMargin = 16;
    static constexpr int kSpacing = 8;
    static constexpr int kMaxWidth = 720;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoticeStack(QWidget* host, Edge edge);
    void relayout();
    void scheduleRemoval(QWidget* notice, std::chrono::milliseconds lifetime);

    QWidget* m_host;
    Edge m_edge;
    QList<QPointer<QWidget>> m_notices;
    // Each notice's latest lifetime; an earlier, restarted one must not remove it.
    QHash<QWidget*, quint64> m_lifetimeIds;
    quint64 m_nextLifetimeId = 0;
};

} // namespace zorvu
