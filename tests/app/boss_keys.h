#pragma once

#include "core/settings/store_keys.h"
#include "platform/window_system.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zorvu::test {

inline constexpr HotKeyModifiers kAlt = HotKeyModifier::Alt;
inline constexpr HotKeyModifiers kShift = HotKeyModifier::Shift;
inline constexpr HotKeyModifiers kControl = HotKeyModifier::Control;

// The settings that hold the two boss keys.
inline const QList<StoreKeys> kBossKeys{StoreKeys::bossComeKeyModifierName, StoreKeys::bossComeKeyCodeId,
                                        StoreKeys::bossGoKeyModifierName, StoreKeys::bossGoKeyCodeId};

// Types `keys` (xdotool's notation) on the X server of DISPLAY.
inline bool press(const QString& keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

} // namespace zorvu::test
