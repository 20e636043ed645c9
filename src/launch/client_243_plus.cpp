/*
 * Patches 2.4.3 and 3.3.5 executables through patchExecutableCopy. Each patchExecutable builds a
 * callback that first checks the in-memory executable is long enough for every enabled option,
 * then overwrites bytes in place and sets `applied`. patchExecutableCopy reads the file, runs the
 * callback and writes or deletes the copy. createPlusClient runs the same call on a worker thread.
 */
#include "launch/client_243_plus.h"

#include "core/background_work.h"
#include "core/log/log.h"

namespace zorvu {

namespace {

// True when `content` reaches `end`. Otherwise it fills `error` with the path, the real size and
// the patch name; for example, size 1000 against end 0x434F40 gives false.
bool fits(const QByteArray& content, qint64 end, const QString& clientPath, const QString& what, QString* error)
{
    if (content.size() >= end)
        return true;
    *error = QStringLiteral("%1: 文件只有 %2 字节，无法写入%3").arg(clientPath).arg(content.size()).arg(what);
    return false;
}

// One past the last byte any run touches, as the largest offset plus length. The run at 0x434F21
// holds 31 bytes, so the result is 0x434F40.
qint64 cameraPatchEnd()
{
    qint64 end = 0;
    for (const Client243Plus::Run& run : Client243Plus::cameraPatchRuns())
        end = std::max(end, run.offset + run.bytes.size());
    return end;
}

} // namespace

// Built once on the first call and returned by reference. Each offset is an absolute position in
// the executable file.
const QList<Client243Plus::Run>& Client243Plus::cameraPatchRuns()
{
    static const QList<Run> runs{
        {0x00011E, QByteArray::fromHex("23")},
        {0x347A65, QByteArray::fromHex("83F93266E93502")},
        {0x347AF3, QByteArray::fromHex("83F8327D0383C00166E966FF")},
        {0x347C92, QByteArray::fromHex("058CF6E1008B0D88F6E100E97FD20E003B0D8C93D6007E0383E901"
                                       "3B059093D6007E0383E80183E93283E83289058CF6E100890D88")},
        {0x347CCA, QByteArray::fromHex("5DE970F8FFFF005DC3")},
        {0x347CD4, QByteArray::fromHex("E1005051FF15C0A488005DC3")},
        {0x34848C, QByteArray::fromHex("8D45F85057FF1530A58800A1FCF7E10083E8")},
        {0x34849F, QByteArray::fromHex("743C")},
        {0x3484A2, QByteArray::fromHex("45F8")},
        {0x3484A5, QByteArray::fromHex("1588")},
        {0x3484AA, QByteArray::fromHex("39D08B4DFC8B1D8CF6E100750839D90F844F02")},
        {0x3484BE, QByteArray::fromHex("006A0029D95129D0506A006A0CE800E8FFFF83C414E8B8F7FF")},
        {0x3484D8, QByteArray::fromHex("E9310200")},
        {0x434F21, QByteArray::fromHex("83F8327D0383C00183F9327D0383C10183C03283C132E9662DF1FF662DF1FF")},
    };
    return runs;
}

const QByteArray& Client243Plus::fovBytes()
{
    static const QByteArray bytes = QByteArray::fromHex("66666F");
    return bytes;
}

PatchResult Client243Plus::patchExecutable(const QString& clientPath, qint64 cameraPatch, qint64 cameraPatchFov,
                                           qint64 largeAddress)
{
    // The lambda captures by reference, which holds only because patchExecutableCopy calls it
    // before returning.
    return patchExecutableCopy(clientPath, [&](QByteArray& content, bool* applied, QString* error) {
        // Both solutions write the same runs; solution 2 adds its three bytes.
        if (cameraPatch == 1 || cameraPatchFov == 1) {
            dd(QStringLiteral("开启鼠标乱飘补丁"));
            const QString what = QStringLiteral("鼠标乱飘补丁");
            // Both length checks come before any write, so an executable that is too short is
            // refused untouched.
            if (!fits(content, cameraPatchEnd(), clientPath, what, error))
                return false;
            if (cameraPatchFov == 1 && !fits(content, kFovOffset + fovBytes().size(), clientPath, what, error))
                return false;
            // Replacing with an equal length overwrites in place. The earlier fits check keeps the
            // buffer size unchanged.
            for (const Run& run : cameraPatchRuns())
                content.replace(run.offset, run.bytes.size(), run.bytes);
            if (cameraPatchFov == 1)
                content.replace(kFovOffset, fovBytes().size(), fovBytes());
            *applied = true;
        }
        // This is independent of the camera options. If it fails, the camera bytes may already be
        // changed in the buffer, but the callback returns false.
        if (largeAddress == 1) {
            if (!setLargeAddressAware(content, clientPath, error))
                return false;
            *applied = true;
        }
        return true;
    });
}

// Arguments are captured by value because the worker runs after this call returns.
QFuture<PatchResult> Client243Plus::createPlusClient(const QString& clientPath, qint64 cameraPatch,
                                                     qint64 cameraPatchFov, qint64 largeAddress)
{
    return runInBackground([clientPath, cameraPatch, cameraPatchFov, largeAddress] {
        return patchExecutable(clientPath, cameraPatch, cameraPatchFov, largeAddress);
    });
}

PatchResult Client335Plus::patchExecutable(const QString& clientPath, qint64 largeAddress)
{
    // Only the large-address flag applies here, so a switch other than 1 leaves the bytes and
    // `applied` alone.
    return patchExecutableCopy(clientPath, [&](QByteArray& content, bool* applied, QString* error) {
        if (largeAddress != 1)
            return true;
        *applied = true;
        return setLargeAddressAware(content, clientPath, error);
    });
}

QFuture<PatchResult> Client335Plus::createPlusClient(const QString& clientPath, qint64 largeAddress)
{
    return runInBackground([clientPath, largeAddress] { return patchExecutable(clientPath, largeAddress); });
}

} // namespace zorvu
