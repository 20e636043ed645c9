#include "launch/client_112_plus.h"

#include "core/background_work.h"
#include "core/client/client_io.h"
#include "core/log/log.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace zorvu {

namespace {

const QString kCopyName = QStringLiteral("WowClassic.exe");

// 1.925f little-endian: the widescreen field of view.
constexpr char kFovBytes[4] = {char(0x66), char(0x66), char(0xF6), char(0x3F)};
constexpr quint16 kLargeAddressFlag = 0x0020;

QString fileNameOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

PatchResult configured(const QString& clientPath)
{
    return {PatchResult::UseConfigured, clientPath, {}};
}

PatchResult failed(const QString& error)
{
    return {PatchResult::Failed, {}, error};
}

} // namespace

QString Client112Plus::copyPath(const QString& clientPath)
{
    const qsizetype slash = clientPath.lastIndexOf(u'/');
    const qsizetype backslash = clientPath.lastIndexOf(u'\\');
    const QChar separator = backslash > slash ? u'\\' : u'/';
    return clientFolder(clientPath) + separator + kCopyName;
}

PatchResult patchExecutableCopy(const QString& clientPath, const ExecutablePatch& patch)
{
    // The copy's own name: deleting or replacing "the old copy" would destroy the executable.
    if (fileNameOf(clientPath).compare(kCopyName, Qt::CaseInsensitive) == 0) {
        dd(QStringLiteral("客户端本身就是 WowClassic.exe，跳过改文件版增强"));
        return configured(clientPath);
    }
    // A relative path would put the copy into whatever the working folder is.
    if (!isUsableClientPath(clientPath))
        return failed(QStringLiteral("%1: 客户端路径不是绝对路径").arg(clientPath));
    const QFileInfo original(clientPath);
    if (!original.isFile())
        return configured(clientPath);

    QFile in(clientPath);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1: %2").arg(clientPath, in.errorString()));
    QByteArray content = in.readAll();
    in.close();

    bool patched = false;
    QString error;
    if (!patch(content, &patched, &error))
        return failed(error);

    const QString copy = Client112Plus::copyPath(clientPath);
    if (!patched) {
        // With the patches off the configured executable is started, also when a copy of an
        // earlier launch cannot be removed: that copy holds patches the player switched off.
        if (QFileInfo::exists(copy) && !QFile::remove(copy))
            ddErr(QStringLiteral("开启改文件版增强错误，程序继续运行"), QStringLiteral("%1: cannot delete").arg(copy));
        return configured(clientPath);
    }
    const QFileInfo earlier(copy);
    const bool copyExisted = earlier.isFile() && !earlier.isSymLink();
    // Written through a temporary file renamed into place, so the copy is either whole or the
    // earlier one. It keeps the executable's permissions (it is started like the original).
    if (replaceFileContent(copy, content, &error, original.permissions()))
        return {PatchResult::UseCopy, copy, {}};
    ddErr(QStringLiteral("开启改文件版增强错误，程序继续运行"), error);
    return copyExisted ? PatchResult{PatchResult::UseCopy, copy, {}} : configured(clientPath);
}

bool setLargeAddressAware(QByteArray& content, const QString& clientPath, QString* error)
{
    dd(QStringLiteral("开启大内存"));
    constexpr qint64 offset = Client112Plus::kLargeAddressOffset;
    if (content.size() < offset + 2) {
        *error = QStringLiteral("%1: 文件只有 %2 字节，无法写入大内存补丁").arg(clientPath).arg(content.size());
        return false;
    }
    uchar* word = reinterpret_cast<uchar*>(content.data()) + offset;
    qToLittleEndian<quint16>(qFromLittleEndian<quint16>(word) | kLargeAddressFlag, word);
    return true;
}

PatchResult Client112Plus::patchExecutable(const QString& clientPath, qint64 fovSwitch, qint64 largeAddressSwitch)
{
    return patchExecutableCopy(clientPath, [&](QByteArray& content, bool* applied, QString* error) {
        if (fovSwitch == 1) {
            dd(QStringLiteral("开启宽屏补丁"));
            if (content.size() < kFovOffset + qint64(sizeof kFovBytes)) {
                *error = QStringLiteral("%1: 文件只有 %2 字节，无法写入宽屏补丁").arg(clientPath).arg(content.size());
                return false;
            }
            content.replace(kFovOffset, sizeof kFovBytes, kFovBytes, sizeof kFovBytes);
            *applied = true;
        }
        if (largeAddressSwitch == 1) {
            if (!setLargeAddressAware(content, clientPath, error))
                return false;
            *applied = true;
        }
        return true;
    });
}

QFuture<PatchResult> Client112Plus::createPlusClient(const QString& clientPath, qint64 fovSwitch,
                                                     qint64 largeAddressSwitch)
{
    return runInBackground([clientPath, fovSwitch, largeAddressSwitch] {
        return patchExecutable(clientPath, fovSwitch, largeAddressSwitch);
    });
}

} // namespace zorvu
