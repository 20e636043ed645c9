/*
 * Gives typed reads and writes of settings over the one shared SettingsFile, each key stored under
 * its "StoreKeys."-prefixed name. Store holds no state: every call goes to
 * SettingsFile::instance(), and getInstance loads the file before handing out a handle. Typed
 * getters return nullopt for a missing value or one of another JSON kind, and the plain readers
 * then substitute defaults. Writing a client path key or the client version type also signals
 * counters. The process-wide current type is kept in an atomic apart from the stored setting.
 */
#include "core/settings/store.h"

#include "core/l10n/l10n.h"
#include "core/notifier.h"
#include "core/settings/settings_file.h"
#include "core/text/text_helpers.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>

namespace zorvu {

namespace {

// The current type is kept apart from the stored setting and read with relaxed atomics, so it
// orders no other memory.
QAtomicInt g_currentType{0};

constexpr int kMinWidth = 1200;
// Reads clamp the height to at least 800, while writes keep anything from 600 up. A stored 700
// therefore reads back as 800.
constexpr int kMinReadHeight = 800;
constexpr int kMinStoredHeight = 600;
constexpr qint64 kEscapeKeyId = 0x10000001BLL;

QJsonValue stored(StoreKeys key)
{
    return SettingsFile::instance().value(storeKeyPath(key));
}

void store(StoreKeys key, const QJsonValue& value)
{
    SettingsFile::instance().setValue(storeKeyPath(key), value);
}

// True only for the seven client path keys; only their changes reach clientPathCounter.
bool isClientPathKey(StoreKeys key)
{
    switch (key) {
    case StoreKeys::clientPath_112:
    case StoreKeys::clientPath_114:
    case StoreKeys::clientPath_243:
    case StoreKeys::clientPath_253:
    case StoreKeys::clientPath_turtle:
    case StoreKeys::clientPath_335:
    case StoreKeys::clientPath_343:
        return true;
    default:
        return false;
    }
}

} // namespace

int currentClientVersionType()
{
    return g_currentType.loadRelaxed();
}

void setCurrentClientVersionType(int type)
{
    g_currentType.storeRelaxed(type);
}

IntNotifier& titleCounter()
{
    // Created once on first call; function-local static initialisation makes that first call
    // thread-safe, and the object is not destroyed with the statics.
    static auto* counter = new IntNotifier(0);
    return *counter;
}

Counter& Store::clientVersionTypeCounter()
{
    static auto* counter = new Counter;
    return *counter;
}

Counter& Store::clientPathCounter()
{
    // The thread move happens once, at creation; when no application object exists yet, the
    // counter stays on the thread that first asked for it.
    static auto* counter = [] {
        auto* c = new Counter;
        // Listeners live on the interface thread, whichever thread writes first.
        if (QCoreApplication* app = QCoreApplication::instance())
            c->moveToThread(app->thread());
        return c;
    }();
    return *counter;
}

Store Store::getInstance()
{
    // The file is loaded before the handle is returned, so reads through the handle see its
    // contents.
    SettingsFile::instance().load();
    return Store();
}

std::optional<QString> Store::getString(StoreKeys key) const
{
    const QJsonValue v = stored(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> Store::getInt(StoreKeys key) const
{
    return jsonInteger(stored(key));
}

std::optional<QStringList> Store::getStringList(StoreKeys key) const
{
    const QJsonValue v = stored(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    // One element that is not a string rejects the whole list: ["a", 1] gives nullopt, not ["a"].
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

bool Store::setString(StoreKeys key, const QString& value)
{
    // The old value is read before writing. Setting "C:/a" over "C:/a" is silent, while setting
    // any text, even "", over an absent key notifies.
    const bool pathChanged = isClientPathKey(key) && stored(key) != QJsonValue(value);
    store(key, value);
    if (pathChanged)
        clientPathCounter().notify();
    return true;
}

bool Store::setInt(StoreKeys key, qint64 value)
{
    store(key, QJsonValue(value));
    return true;
}

bool Store::setStringList(StoreKeys key, const QStringList& value)
{
    store(key, QJsonArray::fromStringList(value));
    return true;
}

void Store::remove(StoreKeys key)
{
    // Only a key that held some value notifies; removing an absent path is silent.
    const bool pathChanged = isClientPathKey(key) && !stored(key).isUndefined();
    SettingsFile::instance().remove(storeKeyPath(key));
    if (pathChanged)
        clientPathCounter().notify();
}

QString Store::string(StoreKeys key) const
{
    return getString(key).value_or(QString());
}

qint64 Store::integer(StoreKeys key) const
{
    // The default also replaces a stored value that is not an integer, not only a missing one.
    return getInt(key).value_or(defaultInt(key));
}

QStringList Store::stringList(StoreKeys key) const
{
    return getStringList(key).value_or(QStringList());
}

qint64 Store::defaultInt(StoreKeys key)
{
    switch (key) {
    case StoreKeys::appWidth: return 1440;
    case StoreKeys::appHeight: return 930;
    case StoreKeys::clientVersionType: return ClientType::V114;
    case StoreKeys::client112PlusNameplateRange: return 20;
    case StoreKeys::velmoProxyPort: return 9000;
    case StoreKeys::velmoProxyPort70: return 8000;
    case StoreKeys::velmoProxyPort80: return 7000;
    case StoreKeys::cm112Mode:
    case StoreKeys::cm243Mode:
    case StoreKeys::cm335Mode: return 1;
    case StoreKeys::cm112ProxyPort: return 13146;
    case StoreKeys::cm243ProxyPort: return 12146;
    case StoreKeys::cm335ProxyPort: return 11146;
    case StoreKeys::bossComeKeyCodeId:
    case StoreKeys::bossGoKeyCodeId: return kEscapeKeyId;
    // Every key not listed here, including every string or list key, has the default 0.
    default: return 0;
    }
}

int Store::getClientVersionType() const
{
    const std::optional<qint64> type = getInt(StoreKeys::clientVersionType);
    // Accepts 1 to 8 except V114b. A missing value, 0, 9 or 6 all read back as V114 (2).
    if (!type || *type < 1 || *type > 8 || *type == ClientType::V114b)
        return ClientType::V114;
    return static_cast<int>(*type);
}

bool Store::setClientVersionTypeQuiet(int type)
{
    // Unlike setClientVersionType, this skips clientVersionTypeCounter; the title counter is still
    // bumped.
    setInt(StoreKeys::clientVersionType, type);
    setCurrentClientVersionType(type);
    titleCounter().setValue(titleCounter().value() + 1);
    return true;
}

bool Store::setClientVersionType(int type)
{
    setInt(StoreKeys::clientVersionType, type);
    // The counter receives the new type only after it is stored, so a listener reading the store
    // sees it.
    clientVersionTypeCounter().notify(type);
    setCurrentClientVersionType(type);
    titleCounter().setValue(titleCounter().value() + 1);
    return true;
}

QString Store::getClientPath() const
{
    // Uses the process-wide type, not the stored one. Before that type is first set it is 0, which
    // falls to the default branch and gives an empty path.
    return getClientPathById(currentClientVersionType());
}

QString Store::getClientPathById(int type) const
{
    switch (type) {
    case ClientType::V112: return string(StoreKeys::clientPath_112);
    case ClientType::V114:
    // V114b shares the 1.14 path.
    case ClientType::V114b: return string(StoreKeys::clientPath_114);
    case ClientType::V243: return string(StoreKeys::clientPath_243);
    case ClientType::V253: return string(StoreKeys::clientPath_253);
    case ClientType::Turtle: return string(StoreKeys::clientPath_turtle);
    case ClientType::V335: return string(StoreKeys::clientPath_335);
    case ClientType::V343: return string(StoreKeys::clientPath_343);
    default: return {};
    }
}

QString Store::getRealmList() const
{
    return getRealmListById(currentClientVersionType());
}

QString Store::getRealmListById(int type) const
{
    switch (type) {
    case ClientType::V112:
    case ClientType::V114: return string(StoreKeys::realmlist);
    case ClientType::V243:
    case ClientType::V253: return string(StoreKeys::realmlist70);
    // Turtle reads its own address key rather than a realmlist.
    case ClientType::Turtle: return string(StoreKeys::turtleServerAddress);
    case ClientType::V335:
    case ClientType::V343: return string(StoreKeys::realmlist80);
    default: return {};
    }
}

QString Store::getClientVersionName() const
{
    return getClientVersionNameById(currentClientVersionType());
}

QString Store::getClientVersionNameById(int type)
{
    switch (type) {
    case ClientType::V112:
    case ClientType::V114:
    case ClientType::Turtle:
    // Turtle and V114b share a name with V112 and V114; any other type, 0 included, gets a fixed
    // text.
    case ClientType::V114b: return S::current().ERA_NAME();
    case ClientType::V243:
    case ClientType::V253: return S::current().TBC_NAME();
    case ClientType::V335:
    case ClientType::V343: return S::current().WLK_NAME();
    default: return QStringLiteral("未知版本");
    }
}

QString Store::getDefaultFont() const
{
    return string(StoreKeys::font);
}

int Store::getAppWidth() const
{
    const qint64 width = integer(StoreKeys::appWidth);
    // Clamping in 64 bits before the cast keeps the result within int. A stored 900 reads as 1200,
    // and 5000000 reads as 100000.
    return static_cast<int>(std::clamp<qint64>(width, kMinWidth, 100000));
}

int Store::getAppHeight() const
{
    const qint64 height = integer(StoreKeys::appHeight);
    return static_cast<int>(std::clamp<qint64>(height, kMinReadHeight, 100000));
}

void Store::setAppWidth(int width)
{
    // setAppWidth(900) stores 1200, so the stored and read minimums for width agree.
    setInt(StoreKeys::appWidth, std::max(width, kMinWidth));
}

void Store::setAppHeight(int height)
{
    // setAppHeight(650) stores 650, which getAppHeight still reads as 800.
    setInt(StoreKeys::appHeight, std::max(height, kMinStoredHeight));
}

QString Store::settingsFilePath()
{
    return SettingsFile::location();
}

void Store::flush()
{
    SettingsFile::instance().flush();
}

void Store::reload()
{
    SettingsFile::instance().reload();
}

bool Store::erase(QString* error)
{
    return SettingsFile::instance().erase(error);
}

} // namespace zorvu
