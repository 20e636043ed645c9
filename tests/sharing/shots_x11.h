#pragma once

// What the share pictures taken for a look set up alike: a real X server, the program's
// theme and the two window sizes.

#include "ui/app_theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSize>
#include <QTest>

namespace zorvu::test {

// The program's theme on an X server; false without one. Call with QVERIFY2.
inline bool startShotsOnX11()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    AppTheme::instance().apply(*qApp);
    return true;
}

// Column size: the window sizes the pictures are taken at.
inline void addShotSizeRows()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1200x800") << QSize(1200, 800);
}

// Layouts are redone by posted events, nested ones a round apart: a short pause on a loaded
// machine can end before the last of them, so places read after it are not yet final.
inline void settleLayouts()
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace zorvu::test
