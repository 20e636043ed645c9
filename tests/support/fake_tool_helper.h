#pragma once

// Installs copies of fake_tool under a tool's name and reads what they recorded.
// The script format is described at the top of fake_tool.cpp.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace zorvu::test {

struct FakeToolChunk {
    QByteArray bytes;     // written as they are (GBK, UTF-8, anything)
    int delayMs = 0;      // after the previous chunk (or the start)
    bool toStderr = false;
};

struct FakeToolScript {
    QString recordFile;      // empty: "<exe path>.calls.jsonl"
    int listenPort = 0;      // fixed port, or
    int listenArgIndex = 0;  // port given in argv[i] (1 = first argument), or
    QString listenArgPrefix; // port given as "<prefix><port>" in an argument
    int listenCount = 1;     // the base port and the ports after it
    QList<FakeToolChunk> output;
    int exitAfterMs = -1;    // after the last chunk; -1: run until a signal
    int exitCode = 0;
    bool ignoreSigterm = false;

    QJsonObject toJson() const;
};

struct FakeToolCall {
    qint64 pid = 0;
    QString exe;  // the copy that ran
    QString argv0;
    QString cwd;
    QStringList args; // without argv[0]
};

// The fake_tool built with the tests.
QString fakeToolBinary();

// Copies fake_tool to dir/exeName (replacing what is there), writes its script and returns the
// absolute path of the copy; empty on failure.
QString installFakeTool(const QString& dir, const QString& exeName,
                        const FakeToolScript& script = {});
// Replaces the script of an installed copy.
bool writeFakeToolScript(const QString& exePath, const FakeToolScript& script);

// The record file of an installed copy: its script's "record", else the default.
QString fakeToolRecordFile(const QString& exePath);
QList<FakeToolCall> readRecordedCalls(const QString& exePath);
QList<QStringList> readRecordedArgs(const QString& exePath);
// Pumps the event loop until the copy recorded n calls; false on time-out.
bool waitForRecordedCalls(const QString& exePath, int n, int timeoutMs = 30000);

} // namespace zorvu::test
