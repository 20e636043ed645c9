#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>
#include <QThreadPool>

namespace zorvu {

// One JSON object on disk. Reads and writes go to the loaded copy; the file follows in
// the background, one write at a time, coalescing bursts of changes into one write.
class SettingsFile {
public:
    static SettingsFile& instance();

    // The largest file the reader takes (far above any real settings file, which holds a
    // few kilobytes); the writer never writes a larger one.
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    QJsonValue value(const QString& key);
    void setValue(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

    // Where the file lives; does not load it. The folder is made when missing; when it cannot
    // be used (not the user's own, or it cannot be made private), `folderProblem` gets the
    // reason, and the store neither reads nor writes there.
    static QString location(QString* folderProblem = nullptr);
    void load();
    void flush();
    void reload();
    // Deletes the file and forgets every loaded value: the store starts empty. False, with
    // the path and the reason in `error`, when the file or a copy of it stays.
    bool erase(QString* error = nullptr);

private:
    SettingsFile();
    void ensureLoaded();       // with m_mutex held
    void scheduleWrite();      // with m_mutex held
    void writeSnapshot();
    void removeStaleCopies();  // the temporary files of writes that were killed

    QMutex m_mutex;
    QJsonObject m_values;
    QString m_path;
    bool m_loaded = false;
    bool m_dirty = false;
    bool m_writeQueued = false;
    QMutex m_writeMutex;       // one writer on the file at a time
    QThreadPool m_writer;
};

} // namespace zorvu
