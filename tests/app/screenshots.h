#pragma once

// Pictures the x11 tests leave in the build folder's "screenshots" for a look.

#include <QDir>
#include <QTest>
#include <QWidget>

namespace zorvu::test {

inline void saveScreenshot(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
    const QString path = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/") + name;
    QVERIFY2(widget->grab().save(path), qPrintable(path));
}

} // namespace zorvu::test
