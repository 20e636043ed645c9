#pragma once

// Shared by the download tests: a temporary program folder whose tools hold a download
// library (the binding loads "<working folder>/tools/go_util_lib" once per process, so each
// test program uses one library), an event recorder and a way to set the service
// configuration the content-delivery settings come from.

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
