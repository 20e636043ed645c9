#pragma once

#include <QObject>
#include <QVariant>

namespace zorvu {

// A change notifier whose only operation ignores its value and notifies listeners.
class Counter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notify(const QVariant& = {}) { emit notified(); }
signals:
    void notified();
};

// A notifier holding one integer; listeners hear every change of the value.
class IntNotifier : public QObject {
    Q_OBJECT
public:
    explicit IntNotifier(int initial = 0, QObject* parent = nullptr) : QObject(parent), m_value(initial) {}
    int value() const { return m_value; }
    void setValue(int value)
    {
        if (value == m_value)
            return;
        m_value = value;
        emit valueChanged(value);
    }
signals:
    void valueChanged(int value);
private:
    int m_value;
};

} // namespace zorvu
