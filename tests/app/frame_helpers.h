#pragma once

#include "launch/start_page.h"

#include <QString>
#include <QWidget>

namespace zorvu::test {

// The page a routed widget stands for: its class name.
inline QString pageNameOf(const QWidget* page)
{
    if (!page)
        return QStringLiteral("<none>");
    QString name = QString::fromLatin1(page->metaObject()->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

// The section a start page was built for; 0 for any other page.
inline int sectionOf(const QWidget* page)
{
    const auto* start = qobject_cast<const StartPage*>(page);
    return start ? start->section() : 0;
}

} // namespace zorvu::test
