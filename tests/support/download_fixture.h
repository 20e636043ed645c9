#pragma once

// Shared by the download tests: a temporary program folder whose tools hold a download
// library (the binding loads "<working folder>/tools/go_util_lib" once per process, so each
// test program uses one library), the scripted library's rules and record, an event
// recorder and a way to set the service configuration the content-delivery settings come
// from.

#include "core/download/native_download.h"
#include "core/net/service_config.h"
#include "support/two_hosts.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

namespace zorvu::test {

class ProgramFolder {
public:
    // library: the file to place as tools/go_util_lib.so; empty for a folder without one.
    explicit ProgramFolder(const QString& library)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("tools"));
        if (!library.isEmpty())
            m_ok = QFile::copy(library, m_dir.filePath(QStringLiteral("tools/go_util_lib.so")));
        m_ok = m_ok && QDir::setCurrent(m_dir.path());
    }
    bool isValid() const { return m_ok && m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_ok = true;
};

// A start the scripted library recorded.
struct ScriptedStart {
    int id;
    QString url;
    QString connect;
    QString target;
    int limit;
};

// A program folder holding the scripted library (support/fake_go_util_lib.cpp): the rules it
// answers each start with and the record of the starts and stops it was asked for, both
// files in the folder.
class ScriptedFolder : public ProgramFolder {
public:
    // library: the scripted library's file.
    explicit ScriptedFolder(const QString& library)
        : ProgramFolder(library)
        , m_script(filePath(QStringLiteral("script.txt")))
        , m_record(filePath(QStringLiteral("record.txt")))
    {
        qputenv("ZORVU_FAKE_DOWNLOAD_SCRIPT", m_script.toLocal8Bit());
        qputenv("ZORVU_FAKE_DOWNLOAD_RECORD", m_record.toLocal8Bit());
    }

    // The rules, one a line ("<match>\t<event>;<event>..."); read again at every start.
    void script(const QStringList& rules) const
    {
        QFile file(m_script);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((rules.join('\n') + '\n').toUtf8());
    }

    void clearRecord() const { QFile::remove(m_record); }

    // A clean slate for the next test: nothing recorded, and these rules.
    void reset(const QStringList& rules = {}) const
    {
        clearRecord();
        script(rules);
    }

    // Every recorded line, in order.
    QStringList recorded() const
    {
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QList<ScriptedStart> starts() const
    {
        QList<ScriptedStart> result;
        for (const QString& line : recorded()) {
            const QStringList f = line.split('\t');
            if (f.size() == 6 && f[0] == QLatin1String("start"))
                result.append({f[1].toInt(), f[2], f[3], f[4], f[5].toInt()});
        }
        return result;
    }

    // The ids asked to stop, as sent.
    QStringList stops() const
    {
        QStringList result;
        for (const QString& line : recorded())
            if (line.startsWith(QLatin1String("stop\t")))
                result << line.mid(5);
        return result;
    }

private:
    QString m_script;
    QString m_record;
};

struct DownloadEventRecord {
    int type;
    int progress;
    QString message;
};

// Everything a download's callback received.
struct Events {
    QList<DownloadEventRecord> list;

    DownloadCallback callback()
    {
        return [this](int type, int progress, const QString& message) { list.append({type, progress, message}); };
    }
    bool ended() const
    {
        return !list.isEmpty() && list.last().type != DownloadEvent::Progress;
    }
    bool succeeded() const { return ended() && isDownloadSuccess(list.last().type, list.last().message); }
    int finalCount() const
    {
        int n = 0;
        for (const auto& e : list)
            n += e.type != DownloadEvent::Progress;
        return n;
    }
    QString last() const { return list.isEmpty() ? QString() : list.last().message; }
};

// Loads `content` as the service configuration from a fake host.
inline bool loadConfig(const QJsonObject& content)
{
    TwoHosts hosts;
    hosts.primary.on("GET", QStringLiteral("/api/index/get_config"),
                     FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", content}}));
    std::optional<bool> loaded;
    QObject context;
    loadServiceConfig(&context, [&loaded](bool ok) { loaded = ok; });
    return QTest::qWaitFor([&loaded] { return loaded.has_value(); }, 10000) && *loaded;
}

} // namespace zorvu::test
