/*
 * Holds the output text of each proxy in objects that live for the whole process. Each add or
 * clear emits changed, so a view can redraw from text().
 */
#include "core/console/proxy_console.h"

namespace zorvu {

void ProxyConsole::add(const QString& text)
{
    // Dropping everything, not the oldest part, keeps the cost of a long run flat.
    if (m_text.size() + text.size() > limit)
        m_text.clear();
    else
        m_text += text;
    emit changed();
}

void ProxyConsole::clear()
{
    m_text.clear();
    emit changed();
}

Cm112ProxyConsole& cm112ProxyConsole()
{
    // Created on first use and never deleted, so the buffer outlives any page. Each accessor owns
    // its own separate instance.
    static auto* console = new Cm112ProxyConsole;
    return *console;
}

Cm112ProxyConsole& cm243ProxyConsole()
{
    static auto* console = new Cm112ProxyConsole;
    return *console;
}

Cm112ProxyConsole& cm335ProxyConsole()
{
    static auto* console = new Cm112ProxyConsole;
    return *console;
}

VelmoProxyConsole& velmoProxyConsole()
{
    static auto* console = new VelmoProxyConsole;
    return *console;
}

VelmoProxyConsole& velmoProxyConsole70()
{
    static auto* console = new VelmoProxyConsole;
    return *console;
}

VelmoProxyConsole& velmoProxyConsole80()
{
    static auto* console = new VelmoProxyConsole;
    return *console;
}

} // namespace zorvu
