/*
 * Keeps at most one stack per host widget and edge, found again by object name. Each added notice
 * becomes a child of the host and gets a removal timer tagged with a fresh id, and only the timer
 * whose id is still current removes it. Host resizes, layout requests and notice deletions all
 * lead to relayout, which centres the notices and stacks them outward from the chosen edge.
 */
#include "ui/notice_stack.h"

#include "ui/timer_source.h"

#include <QEvent>

namespace zorvu {

namespace {

const char* objectNameFor(NoticeStack::Edge edge)
{
    return edge == NoticeStack::Edge::Top ? "zorvuNoticeStackTop" : "zorvuNoticeStackBottom";
}

} // namespace

NoticeStack* NoticeStack::forHost(QWidget* host, Edge edge)
{
    if (!host)
        return nullptr;
    const QString name = QString::fromLatin1(objectNameFor(edge));
    // Only direct children are searched. The name differs per edge, so one host can carry both a
    // top stack and a bottom stack.
    if (auto* existing = host->findChild<NoticeStack*>(name, Qt::FindDirectChildrenOnly))
        return existing;
    auto* stack = new NoticeStack(host, edge);
    stack->setObjectName(name);
    return stack;
}

NoticeStack::NoticeStack(QWidget* host, Edge edge) : QObject(host), m_host(host), m_edge(edge)
{
    host->installEventFilter(this);
}

void NoticeStack::add(QWidget* notice, std::chrono::milliseconds lifetime)
{
    notice->setParent(m_host);
    m_notices.append(notice);
    // A notice deleted from elsewhere loses its lifetime id, and the others close the gap. Its
    // QPointer entry turns null, and relayout purges it.
    connect(notice, &QObject::destroyed, this, [this, notice] {
        m_lifetimeIds.remove(notice);
        relayout();
    });
    notice->show();
    relayout();
    scheduleRemoval(notice, lifetime);
}

void NoticeStack::restartLifetime(QWidget* notice, std::chrono::milliseconds lifetime)
{
    if (m_notices.contains(notice))
        scheduleRemoval(notice, lifetime);
}

void NoticeStack::scheduleRemoval(QWidget* notice, std::chrono::milliseconds lifetime)
{
    // Ids start at 1, so the 0 that value() returns for a missing entry never matches a timer.
    // After a restart, id 3 is replaced by 4, and the timer still carrying 3 does nothing.
    const quint64 id = ++m_nextLifetimeId;
    m_lifetimeIds.insert(notice, id);
    QPointer<NoticeStack> self(this);
    // The QPointer lets the callback notice that the stack itself was deleted before the timer
    // fired.
    TimerSource::current().singleShot(lifetime, notice, [self, notice, id] {
        if (self && self->m_lifetimeIds.value(notice) == id)
            self->remove(notice);
    });
}

void NoticeStack::remove(QWidget* notice)
{
    const auto it = std::find(m_notices.begin(), m_notices.end(), notice);
    if (it == m_notices.end())
        return;
    m_notices.erase(it);
    m_lifetimeIds.remove(notice);
    notice->hide();
    notice->deleteLater();
    relayout();
}

QList<QWidget*> NoticeStack::notices() const
{
    QList<QWidget*> alive;
    for (const auto& n : m_notices)
        if (n)
            alive.append(n);
    return alive;
}

bool NoticeStack::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        relayout();
    return false;
}

void NoticeStack::relayout()
{
    m_notices.removeAll(nullptr);
    const int available = qMax(0, m_host->width() - 2 * kMargin);
    int y = m_edge == Edge::Top ? kMargin : m_host->height() - kMargin;
    for (const auto& n : std::as_const(m_notices)) {
        if (!n)
            continue;
        // The width is the larger of the two size hints, capped at kMaxWidth and at the host width
        // minus both margins. For example, a 500-wide host allows at most 468.
        const int width = qMin(qMin(qMax(n->sizeHint().width(), n->minimumSizeHint().width()), kMaxWidth), available);
        const int height = n->hasHeightForWidth() ? n->heightForWidth(width) : n->sizeHint().height();
        const int x = (m_host->width() - width) / 2;
        if (m_edge == Edge::Top) {
            n->setGeometry(x, y, width, height);
            y += height + kSpacing;
        } else {
            // At the bottom edge, y starts kMargin above the host's bottom and moves upward. The
            // first notice therefore sits nearest the edge.
            y -= height;
            n->setGeometry(x, y, width, height);
            y -= kSpacing;
        }
        n->raise();
    }
}

} // namespace zorvu
