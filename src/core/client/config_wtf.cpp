/*
 * Keeps the client's WTF/Config.wtf pointing its portal at the local port and holding the chosen
 * account name. Both writers read the file as Latin-1, rebuild it line by line, drop the lines
 * they replace, and write it back in one atomic replacement. When the wanted line is already in
 * the file, the write is skipped. Failures are logged and raised as error notices.
 */
#include "core/client/config_wtf.h"

#include "core/client/client_io.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"

#include <QDir>
#include <QFileInfo>

namespace zorvu {

namespace {

QString configWtfPath(const QString& clientPath)
{
    return clientFolder(clientPath) + QStringLiteral("/WTF/Config.wtf");
}

// A line break that the rebuild doubled (the file ended with "\n") is taken out again.
// One left-to-right pass: three breaks in a row become two, as they always have.
QString collapseDoubleBreaks(QString text)
{
    return text.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
}

bool configWriteFailed(const QString& error)
{
    ddErr(QStringLiteral("Config.wtf文件写入失败"), error);
    errAlert().add(QStringLiteral("Config.wtf文件写入失败"));
    return false;
}

} // namespace

bool checkConfigWtf(const QString& clientPath, int port)
{
    // Only the WTF folder may be missing: a client folder that is not there (or a path that
    // names none) is no client, and nothing is created for it.
    const QString problem = clientPath.isEmpty() ? QStringLiteral("客户端路径未设置") : clientFolderProblem(clientPath);
    if (!problem.isEmpty()) {
        ddErr(QStringLiteral("Config.wtf未写入"), QStringLiteral("%1: %2").arg(clientPath, problem));
        errAlert().add(problem);
        return false;
    }
    const QString target = QStringLiteral("SET portal \"127.0.0.1:%1\"").arg(port);
    const QString path = configWtfPath(clientPath);
    QString error;

    // A missing file is created with the portal line and both locale lines, after the WTF folder
    // is created; that folder is the only thing made when absent.
    if (!QFileInfo::exists(path)) {
        const QString text = target + QStringLiteral("\nSET audioLocale \"zhCN\"\nSET textLocale \"zhCN\"");
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return configWriteFailed(QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath()));
        if (!replaceFileContent(path, text.toLatin1(), &error))
            return configWriteFailed(error);
        errAlert().add(QStringLiteral("未找到游戏目录下 WTF/Config.wtf 文件，已经自动创建"));
        return true;
    }

    QString text;
    if (!readLatin1File(path, &text, &error))
        return configWriteFailed(error);
    const bool dropOverrideArchive = currentClientVersionType() == ClientType::V343;
    const QLatin1String overrideArchive("overrideArchive");
    // For type V343, an overrideArchive line also forces a rebuild even when the portal line is
    // already right.
    if (text.contains(target) && !(dropOverrideArchive && text.contains(overrideArchive)))
        return true;

    QString out;
    bool hadPortal = false;
    // A file ending in a break splits with a trailing empty line, so "A\nB\n" rebuilds as
    // "A\nB\n\n" and the collapse returns "A\nB\n"; blank lines the user had inside the file are
    // lost as well.
    for (const QString& line : text.split(u'\n')) {
        // Every line containing "SET portal" becomes the target line, so several old portal lines
        // turn into as many copies of it.
        if (line.contains(QLatin1String("SET portal"))) {
            out += target + u'\n';
            hadPortal = true;
        } else if (dropOverrideArchive && line.contains(overrideArchive)) {
            continue;
        } else {
            out += line + u'\n';
        }
    }
    if (!hadPortal)
        out += target + u'\n';
    if (!replaceFileContent(path, collapseDoubleBreaks(out).toLatin1(), &error))
        return configWriteFailed(error);
    return true;
}

bool isWritableAccountName(const QString& accountName)
{
    // A character above 0xFF has no Latin-1 byte, a quote would end the quoted value, and a line
    // break would split the setting across lines.
    for (QChar c : accountName) {
        if (c.unicode() > 0xFF || c == u'"' || c == u'\r' || c == u'\n')
            return false;
    }
    return true;
}

void setConfigAccountName(const QString& clientPath, const QString& accountName)
{
    if (accountName.isEmpty())
        return;
    if (!isUsableClientPath(clientPath)) {
        ddErr(QStringLiteral("默认账号未写入"), QStringLiteral("client path is not absolute: %1").arg(clientPath));
        return;
    }
    const QString path = configWtfPath(clientPath);
    // Unlike checkConfigWtf, this leaves a missing Config.wtf missing; the account name is only
    // written into a file that already exists.
    if (!QFileInfo::exists(path))
        return;

    const auto failed = [](const QString& error) {
        ddErr(QString(), error);
        errAlert().add(QStringLiteral("默认账号设置失败，请不要设置为中文"));
    };
    // toLatin1() would write "?" in place of what it cannot encode, so check first.
    if (!isWritableAccountName(accountName)) {
        failed(QStringLiteral("account name cannot be written to Config.wtf: %1").arg(accountName));
        return;
    }

    const QString line = QStringLiteral("SET accountName \"%1\"").arg(accountName);
    QString text;
    QString error;
    if (!readLatin1File(path, &text, &error)) {
        failed(error);
        return;
    }
    if (text.contains(line))
        return;

    QString out;
    for (const QString& kept : text.split(u'\n')) {
        // Any accountList line is dropped along with the old accountName lines, and the new line
        // is appended at the end of the file.
        if (kept.contains(QLatin1String("SET accountName")) || kept.contains(QLatin1String("SET accountList")))
            continue;
        out += kept + u'\n';
    }
    out += line + u'\n';
    out = collapseDoubleBreaks(out);
    dd(out);
    if (!replaceFileContent(path, out.toLatin1(), &error))
        failed(error);
}

} // namespace zorvu
