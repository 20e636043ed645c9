/*
 * Writes fake_tool's JSON script beside a copy of the tool, installs that copy under a tool's
 * name, and reads back the JSON lines each start of a copy appends to its record file.
 * FakeToolScript::toJson maps the test's struct onto the script keys fake_tool reads.
 * installFakeTool writes the script before the program appears. fakeToolRecordFile resolves the
 * record path as fake_tool does, and the readers and waitForRecordedCalls parse that file.
 */
#include "support/fake_tool_helper.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTest>

#include <cstdio>

namespace zorvu::test {

namespace {

QString scriptPathFor(const QString& exePath)
{
    return exePath + QStringLiteral(".fake.json");
}

} // namespace

QJsonObject FakeToolScript::toJson() const
{
    QJsonObject o;
    if (!recordFile.isEmpty())
        o.insert("record", recordFile);

    QJsonObject listen;
    // Only one port source is written, in this order of preference; with none set there is no
    // "listen" key and the tool opens no port, whatever listenCount is.
    if (listenPort > 0)
        listen.insert("port", listenPort);
    else if (listenArgIndex > 0)
        listen.insert("argIndex", listenArgIndex);
    else if (!listenArgPrefix.isEmpty())
        listen.insert("argPrefix", listenArgPrefix);
    if (!listen.isEmpty()) {
        listen.insert("count", listenCount);
        o.insert("listen", listen);
    }

    QJsonArray chunks;
    for (const FakeToolChunk& c : output) {
        // Bytes always travel as hex, so any encoding reaches the tool unchanged; e.g. the bytes
        // c4 e3 become "c4e3".
        QJsonObject chunk{{"hex", QString::fromLatin1(c.bytes.toHex())}, {"delayMs", c.delayMs}};
        if (c.toStderr)
            chunk.insert("stream", "stderr");
        chunks.append(chunk);
    }
    if (!chunks.isEmpty())
        o.insert("output", chunks);

    // A negative value leaves the key out, so with a script present the tool runs until a signal;
    // 0 means exit right after the last chunk.
    if (exitAfterMs >= 0)
        o.insert("exitAfterMs", exitAfterMs);
    o.insert("exitCode", exitCode);
    if (ignoreSigterm)
        o.insert("ignoreSigterm", true);
    return o;
}

QString fakeToolBinary()
{
    return QStringLiteral(ZORVU_FAKE_TOOL);
}

bool writeFakeToolScript(const QString& exePath, const FakeToolScript& script)
{
    // QSaveFile writes a temporary file and renames it on commit, so a tool starting meanwhile
    // reads the old script or the new one, never half of one.
    QSaveFile file(scriptPathFor(exePath));
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "cannot write fake_tool script" << file.fileName();
        return false;
    }
    file.write(QJsonDocument(script.toJson()).toJson());
    return file.commit();
}

QString installFakeTool(const QString& dir, const QString& exeName, const FakeToolScript& script)
{
    if (!QDir().mkpath(dir)) {
        qWarning() << "cannot create" << dir;
        return {};
    }
    const QString target = QFileInfo(QDir(dir).filePath(exeName)).absoluteFilePath();
    // The script first, then the program under its name in one rename, executable and closed:
    // a start that comes while the tool is being installed (a launch still under way, a
    // retry) meets either no program or the whole one, never a copy still open for writing
    // or not yet executable, nor a program without its script.
    if (!writeFakeToolScript(target, script))
        return {};
    // Staging in the target's own folder keeps the rename below on one file system, where it
    // replaces the target in one step.
    const QString staging = QFileInfo(target).path() + QStringLiteral("/.") + exeName + QStringLiteral(".installing");
    // QFile::copy does not overwrite, so a leftover from an earlier failed install would make the
    // copy fail.
    QFile::remove(staging);
    if (!QFile::copy(fakeToolBinary(), staging)) {
        qWarning() << "cannot copy fake_tool to" << staging;
        return {};
    }
    // The execute bits are set before the rename so the target never exists without them; on any
    // failure the staging copy is removed.
    if (!QFile::setPermissions(staging, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup)
        || ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
        qWarning() << "cannot install fake_tool as" << target;
        QFile::remove(staging);
        return {};
    }
    return target;
}

QString fakeToolRecordFile(const QString& exePath)
{
    QFile scriptFile(scriptPathFor(exePath));
    // A missing or unreadable script, or one without "record", falls back to the same default path
    // fake_tool uses.
    if (scriptFile.open(QIODevice::ReadOnly)) {
        const QString record = QJsonDocument::fromJson(scriptFile.readAll()).object()
                                   .value("record").toString();
        if (!record.isEmpty())
            return record;
    }
    return exePath + QStringLiteral(".calls.jsonl");
}

QList<FakeToolCall> readRecordedCalls(const QString& exePath)
{
    QList<FakeToolCall> calls;
    QFile file(fakeToolRecordFile(exePath));
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    // Blank lines, including the one after the final newline, are skipped; a line that does not
    // parse still yields a call, with empty fields and pid 0.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        FakeToolCall call;
        call.pid = o.value("pid").toInteger();
        call.exe = o.value("exe").toString();
        call.argv0 = o.value("argv0").toString();
        call.cwd = o.value("cwd").toString();
        for (const QJsonValue& arg : o.value("args").toArray())
            call.args.append(arg.toString());
        calls.append(call);
    }
    return calls;
}

QList<QStringList> readRecordedArgs(const QString& exePath)
{
    QList<QStringList> out;
    for (const FakeToolCall& call : readRecordedCalls(exePath))
        out.append(call.args);
    return out;
}

bool waitForRecordedCalls(const QString& exePath, int n, int timeoutMs)
{
    // Rereads the whole file at each poll while qWaitFor pumps the event loop; more than n calls
    // also counts as success.
    return QTest::qWaitFor([&] { return readRecordedCalls(exePath).size() >= n; }, timeoutMs);
}

} // namespace zorvu::test
