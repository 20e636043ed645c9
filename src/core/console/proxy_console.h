#pragma once

#include <QObject>
#include <QString>

namespace zorvu {

// The running output of one proxy program, kept for the process so it survives its page.
// Every add() and clear() notifies, also when nothing changed.
class ProxyConsole : public QObject {
    Q_OBJECT
public:
    // Longest text kept (UTF-16 units); an add() that would pass it empties the buffer.
    static constexpr qsizetype limit = 262144;

    using QObject::QObject;
    const QString& text() const { return m_text; }
    void add(const QString& text);
    void clear();

signals:
    void changed();

private:
    QString m_text;
};

// Model modifier proxies and login proxies: the same buffer under two names.
class Cm112ProxyConsole final : public ProxyConsole {
    Q_OBJECT
public:
    using ProxyConsole::ProxyConsole;
};

class VelmoProxyConsole final : public ProxyConsole {
    Q_OBJECT
public:
    using ProxyConsole::ProxyConsole;
};

Cm112ProxyConsole& cm112ProxyConsole();
Cm112ProxyConsole& cm243ProxyConsole();
Cm112ProxyConsole& cm335ProxyConsole();
VelmoProxyConsole& velmoProxyConsole();
VelmoProxyConsole& velmoProxyConsole70();
VelmoProxyConsole& velmoProxyConsole80();

} // namespace zorvu
