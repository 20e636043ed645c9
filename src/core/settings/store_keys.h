/*
 * Declares every persisted setting once, in the ZORVU_STORE_KEYS X-macro list. The enum below and
 * the name table in store_keys.cpp are both expanded from it, so they cannot disagree in count or
 * order. Adding a key means adding one X(name) entry here.
 */
#pragma once

#include <QString>

namespace zorvu {

// Every persisted setting. Only the names reach the settings file ("StoreKeys." + name),
// so a value may be moved but never renamed.
#define ZORVU_STORE_KEYS(X) \
    X(appWidth) X(appHeight) X(clientVersionType) \
    X(clientPath_112) X(clientPath_114) X(clientPath_243) X(clientPath_253) \
    X(clientPath_335) X(clientPath_343) X(clientPath_turtle) \
    X(realmlist) X(realmlist70) X(realmlist80) X(turtleServerAddress) \
    X(realmlistStandbyList) X(realmlistStandbyList70) X(realmlistStandbyList80) \
    X(accountName) X(accountName70) X(accountName80) \
    X(client112PPatcher) X(client112CameraSkipFix) X(client112PlusFarClip) X(client112PlusFov) \
    X(client112PlusGrassDistance) X(client112PlusLargeAddressAware2) X(client112PlusMaxCameraDistance) \
    X(client112PlusNamPower) X(client112PlusNameplateRange) X(client112PlusQuickLoot) \
    X(client112PlusSoundBackground) X(client112PlusSoundChannel) X(client112PlusSuperWoW) \
    X(client112PlusUnitXP_SP3) X(client112PlusVanillaMultiMonitorFix) \
    X(clientTurtlePPatcher) X(clientTurtleCameraSkipFix) X(clientTurtlePlusFarClip) X(clientTurtlePlusFov) \
    X(clientTurtlePlusGrassDistance) X(clientTurtlePlusLargeAddressAware2) X(clientTurtlePlusMaxCameraDistance) \
    X(clientTurtlePlusNamPower) X(clientTurtlePlusQuickLoot) X(clientTurtlePlusSoundBackground) \
    X(clientTurtlePlusSoundChannel) \
    X(client243PlusCameraPatch) X(client243PlusCameraPatchFov) X(client243PlusLargeAddressAware) \
    X(client335PlusAreaTriggerTimer) X(client335PlusAttackAnim) X(client335PlusBlueMoon) \
    X(client335PlusCameraPatch) X(client335PlusCameraPatch2) X(client335PlusDeadChat) \
    X(client335PlusLargeAddressAware) X(client335PlusMailPatch) X(client335PlusNakedCharacter) \
    X(client335PlusNoAfk) X(client335PlusSpellAnim) X(client335PlusWinModeToFullScreen) \
    X(velmoProxyPort) X(velmoProxyPort70) X(velmoProxyPort80) X(velmoPrintDebugLog) \
    X(velmoProxyRename_114) X(velmoSpecialSetting3) X(velmoSpecialSetting4) X(velmoSpecialSetting5) \
    X(cloudSaveAccountData_114) \
    X(hermesProxyAccountDataDir_114) X(hermesProxyAccountDataDir_253) X(hermesProxyAccountDataDir_343) \
    X(cm112Mode) X(cm243Mode) X(cm335Mode) \
    X(cm112ProxyPort) X(cm243ProxyPort) X(cm335ProxyPort) \
    X(cm112DropCall) X(cm243DropCall) X(cm335DropCall) \
    X(cm112SimulateEnglishClient) X(cm243SimulateEnglishClient) X(cm335SimulateEnglishClient) \
    X(bossComeKeyCodeId) X(bossGoKeyCodeId) X(bossComeKeyModifierName) X(bossGoKeyModifierName) \
    X(font) X(language) X(enableTestVersion) X(openZorVuAwsProxy) \
    X(showCase) X(token) X(cloudflareFastIp)

// Enumerators count from 0 in list order, and that number only indexes the name table; it is never
// written to the file. Inserting or reordering keys is therefore harmless, but a renamed key reads
// as absent, so its getters give nullopt or its default.
enum class StoreKeys {
// Each name expands to one enumerator and a comma; the trailing comma after the last is allowed in
// an enum.
#define ZORVU_KEY_ENUM(name) name,
    ZORVU_STORE_KEYS(ZORVU_KEY_ENUM)
#undef ZORVU_KEY_ENUM
};

// The bare name of a key, e.g. "velmoProxyRename_114".
QString storeKeyName(StoreKeys key);
// The name under which the key is stored: "StoreKeys." + name.
QString storeKeyPath(StoreKeys key);
// Every key, in declaration order.
const QList<StoreKeys>& allStoreKeys();

} // namespace zorvu
