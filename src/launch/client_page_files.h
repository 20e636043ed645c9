#pragma once

#include "core/settings/store_keys.h"

#include <QList>
#include <QString>
#include <functional>

class QObject;

namespace zorvu {

// What the level-60 client pages keep in the client folder and in the settings, without
// their widgets.

// The picker accepts only the client's own executable, "WoW.exe" in any mix of case.
bool isClientExecutable(const QString& path);

// A file the pages copy from tools/plus_112 of the working folder.
QString plus112ToolFile(const QString& name);

// Both renderer files lie in the client folder.
bool dxvkInstalled(const QString& clientPath);
// Copies d3d9.dll, then dxvk.conf into the client folder, replacing what is there. Stops at
// the first failure with the reason in `error`; what was copied before stays.
bool installDxvk(const QString& clientPath, QString* error);
// Deletes both files where they exist.
bool removeDxvk(const QString& clientPath, QString* error);

// The preferred-monitor file of VanillaMultiMonitorFix.
bool installMonitorFixFile(const QString& clientPath, QString* error);
bool removeMonitorFixFile(const QString& clientPath, QString* error);

// Runs file work on a worker thread and continues on the interface thread, unless
// `context` has gone by then.
void runFileWork(QObject* context, std::function<bool(QString* error)> work,
                 std::function<void(bool ok, const QString& error)> done);

// Integer settings a client page stores together, in a fixed order.
class Enhancements {
public:
    struct Key {
        StoreKeys key;
        qint64 defaultValue = 0;
    };

    explicit Enhancements(QList<Key> keys);
    // Settings whose default is 0.
    explicit Enhancements(const QList<StoreKeys>& keys);

    // Absent settings read as their defaults.
    void load();
    // Writes every setting, in order.
    void store() const;
    // Every value back to its default (not stored).
    void reset();

    qint64 value(StoreKeys key) const;
    void setValue(StoreKeys key, qint64 value);

private:
    QList<Key> m_keys;
    QList<qint64> m_values;
};

// The fifteen settings of the 1.12.1 page and the eleven of the community-realm page, in
// the order the pages read and write them.
QList<Enhancements::Key> plus112Keys();
QList<Enhancements::Key> plusTurtleKeys();

} // namespace zorvu
