#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

namespace zorvu::test {
class FakeService;
}

// The demo data a newcomer sees outside sharing and backups: service configuration with
// the left advertisement, banner slots and slides, the live report, the version check, the
// resources, the practice realm's code and the realm log.
// `publicBase` is where the launcher reaches the service ("http://127.0.0.1:18080"),
// used for the full picture addresses the configuration hands out.
void registerDemoRoutes(zorvu::test::FakeService& service, const QString& publicBase);

// A banner-like picture (PNG): a diagonal gradient with a caption.
QByteArray demoPicture(const QSize& size, const QColor& from, const QColor& to, const QString& caption);
