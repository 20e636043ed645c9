#include "core/log/notices.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace zorvu {

QString Notice::message() const
{
    QMutexLocker lock(&m_mutex);
    return m_message;
}

void Notice::add(const QString& text)
{
    const bool onOwnThread = QThread::currentThread() == thread();
    bool post = false;
    {
        QMutexLocker lock(&m_mutex);
        m_pending << text;
        if (!onOwnThread && !m_deliveryPosted) {
            m_deliveryPosted = true;
            post = true;
        }
    }
    if (onOwnThread) {
        // Texts queued earlier by other threads go out first, so listeners see call order.
        deliverPending();
    } else if (post) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                {
                    QMutexLocker lock(&m_mutex);
                    m_deliveryPosted = false;
                }
                deliverPending();
            },
            Qt::QueuedConnection);
    }
}

void Notice::deliverPending()
{
    for (;;) {
        QString next;
        {
            QMutexLocker lock(&m_mutex);
            if (m_pending.isEmpty())
                return;
            next = m_pending.takeFirst();
            m_message = next;
        }
        emit notified(next);
    }
}

namespace {

// Lives for the whole process and belongs to the interface thread even when a worker
// touches it first.
template <typename T>
T* makeNotice()
{
    auto* notice = new T;
    if (auto* app = QCoreApplication::instance(); app && notice->thread() != app->thread())
        notice->moveToThread(app->thread());
    return notice;
}

} // namespace

ErrAlert& errAlert()
{
    static ErrAlert* notice = makeNotice<ErrAlert>();
    return *notice;
}

SuccessAlert& successAlert()
{
    static SuccessAlert* notice = makeNotice<SuccessAlert>();
    return *notice;
}

} // namespace zorvu
