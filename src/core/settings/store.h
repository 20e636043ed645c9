#pragma once

#include "core/settings/store_keys.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace zorvu {

class Counter;
class IntNotifier;

// Client version types: which client release the user works with.
namespace ClientType {
constexpr int V112 = 1;
constexpr int V114 = 2;
constexpr int V243 = 3;
constexpr int V253 = 4;
constexpr int Turtle = 5;
constexpr int V114b = 6;   // a second 1.14.2 value; reads back as 2
constexpr int V335 = 7;
constexpr int V343 = 8;
}

// The process-wide current client version type: 0 until the home frame first sets it.
int currentClientVersionType();
void setCurrentClientVersionType(int type);

// Bumped at every change of the client version type; the window title listens.
IntNotifier& titleCounter();

// Typed access to the persisted settings. Instances are cheap handles over one
// process-wide store; values change in memory at once and reach the file shortly after,
// written atomically off the interface thread.
class Store {
public:
    static Store getInstance();

    // Absent, or stored with another kind of value: nullopt.
    std::optional<QString> getString(StoreKeys key) const;
    std::optional<qint64> getInt(StoreKeys key) const;
    std::optional<QStringList> getStringList(StoreKeys key) const;
    bool setString(StoreKeys key, const QString& value);
    bool setInt(StoreKeys key, qint64 value);
    bool setStringList(StoreKeys key, const QStringList& value);
    void remove(StoreKeys key);

    // Reads with the setting's default substituted (see defaultInt for integers).
    QString string(StoreKeys key) const;
    qint64 integer(StoreKeys key) const;
    QStringList stringList(StoreKeys key) const;
    // The default of an integer setting that is not 0 (window size, ports, ...).
    static qint64 defaultInt(StoreKeys key);

    int getClientVersionType() const;
    bool setClientVersionType(int type);
    bool setClientVersionTypeQuiet(int type);

    QString getClientPath() const;
    QString getClientPathById(int type) const;
    QString getRealmList() const;
    QString getRealmListById(int type) const;
    QString getClientVersionName() const;
    static QString getClientVersionNameById(int type);
    QString getDefaultFont() const;

    int getAppWidth() const;
    int getAppHeight() const;
    void setAppWidth(int width);
    void setAppHeight(int height);

    static Counter& clientVersionTypeCounter();
    // Notified whenever a client path setting gets another value or is removed, from the
    // thread that wrote it.
    static Counter& clientPathCounter();

    // Path of the settings file; it lives in the application-support folder.
    static QString settingsFilePath();
    // Writes pending changes now and waits for them (at exit).
    static void flush();
    // Drops the loaded values so the next getInstance() loads the file again (tests).
    static void reload();
    // For "clear": deletes the settings file and every loaded value, so nothing that was
    // loaded before comes back with the next write. False when the file stays, with its path
    // and the reason in `error`.
    static bool erase(QString* error = nullptr);

private:
    Store() = default;
};

} // namespace zorvu
