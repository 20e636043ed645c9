#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zorvu {

// Carries the latest user-visible message; every add() notifies, also for a repeated text.
// add() may be called from any thread: the notification is delivered on the interface
// thread, in call order.
class Notice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QString message() const;
    void add(const QString& text);
signals:
    void notified(const QString& text);
private:
    void deliverPending();

    mutable QMutex m_mutex;
    QString m_message;
    QStringList m_pending;      // texts added but not yet delivered, oldest first
    bool m_deliveryPosted = false;
};

class ErrAlert final : public Notice { Q_OBJECT public: using Notice::Notice; };
class SuccessAlert final : public Notice { Q_OBJECT public: using Notice::Notice; };

ErrAlert& errAlert();
SuccessAlert& successAlert();

} // namespace zorvu
