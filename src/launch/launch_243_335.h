#pragma once

#include "core/settings/store_keys.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zorvu {

// The client enhancement settings of 2.4.3 and 3.3.5, in the order the client pages store
// them (1 means on).
const QList<StoreKeys>& plus243Keys();
const QList<StoreKeys>& plus335Keys();

// The values of `keys` as stored now, missing ones as 0.
QList<qint64> readPlusValues(const QList<StoreKeys>& keys);

// The 3.3.5 values, read in plus335Keys() order, as the launch needs them.
struct Plus335Settings {
    QList<qint64> values;

    qint64 largeAddress() const;
    // Whether the patch launcher is needed: any option but the large-address flag, which
    // the patched copy serves alone.
    bool needRunWithPlus() const;
    // The patch launcher's twelve arguments: the launch path, then every option but the
    // large-address flag, in decimal.
    QStringList launcherArguments(const QString& launchPath) const;

    static Plus335Settings read();
};

// The launch actions of the 2.4.3 and 3.3.5 clients: the default account and the realm list
// (through our model modifier when it listens), the patched executable copy when an
// enhancement asks for it, then the client, directly or (3.3.5) through the patch launcher.
// Keep the busy contract of launch_common.h; every failure is shown as a notice.
void start243Button(std::function<void()> busyOn, std::function<void()> busyOff);
void start335Button(std::function<void()> busyOn, std::function<void()> busyOff);

} // namespace zorvu
