/*
 * Carries one share save through its images. The constructor builds a table of the description's
 * image embeds, keyed by their value. start() then shrinks the showcase pictures one at a time off
 * the interface thread. sign() asks in one request for a storage key and upload address for every
 * entry that has a name, upload() sends them all at once, onUploaded() counts the answers, and
 * save() rewrites the description to name the storage keys before handing the result to the save
 * step. m_index maps each value to its position in m_entries, so a value met twice keeps one
 * entry; any failure goes to fail(), which closes the progress and never reaches the save step.
 */
#include "sharing/share_image_upload.h"

#include "core/background_work.h"
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/presigned_upload.h"
#include "core/net/storage_calls.h"
#include "core/when_finished.h"
#include "ui/image_helpers.h"
#include "ui/progress_dialog.h"
#include "ui/quill_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zorvu {

namespace {

const QString kUploadFailed = QStringLiteral("图片上传失败，请重试");

// A function-local static, so setClock() and start() read the same clock; by default it returns
// the current time.
ShareImageUpload::Clock& clock()
{
    static ShareImageUpload::Clock c = [] { return QDateTime::currentDateTime(); };
    return c;
}

// The file an embed names when it lies inside the temporary image folder (links resolved),
// "" otherwise. The image cache that the document viewer may also read holds other users'
// pictures: never ours to upload.
QString uploadablePath(const QString& value)
{
    // A value the document's own path check refuses gives "" here, before any folder comparison.
    const QString path = quill::allowedLocalImagePath(value);
    if (path.isEmpty())
        return {};
    // If the folder cannot be resolved, root is empty and nothing is uploadable. Paths are
    // compared case-insensitively on Windows only.
    const QString root = QFileInfo(getTemImageDir()).canonicalFilePath();
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The appended '/' keeps a sibling folder whose name merely starts with the root's text
    // (".../images2/a.png" against ".../images") from passing.
    if (root.isEmpty() || !path.startsWith(root + QLatin1Char('/'), cs) || !QFileInfo(path).isFile())
        return {};
    return path;
}

QString storedKey(const QString& value)
{
    return value.mid(value.indexOf(ShareImageUpload::kStoredMark));
}

// The outcome of shrinking one picture: path set on success, or error naming the file and the
// reason.
struct Shrunk {
    std::optional<QString> path;
    QString error;
};

// Off the interface thread: pictures may be large.
Shrunk shrinkPicture(const QString& picture)
{
    QFile file(picture);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(picture), file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(picture), file.errorString())};
    // A shrunk copy's path comes back, or nothing, which becomes the error below; the limit is the
    // class's kPictureLimit.
    const std::optional<QString> shrunk = jpgImageCompress(bytes, ShareImageUpload::kPictureLimit);
    if (!shrunk)
        return {std::nullopt, QStringLiteral("%1: 无法读取或压缩图片").arg(QDir::toNativeSeparators(picture))};
    return {shrunk, {}};
}

} // namespace

void ShareImageUpload::setClock(Clock c)
{
    // An empty clock brings back the default, so a test can undo its fixed time by passing {}.
    clock() = c ? std::move(c) : Clock([] { return QDateTime::currentDateTime(); });
}

ShareImageUpload::ShareImageUpload(const std::optional<Delta>& description, Mode mode, QObject* parent)
    : QObject(parent), m_mode(mode), m_delta(description.value_or(Delta{}))
{
    // Each embed falls into one of three cases. In Edit mode, a value holding the mark is a stored
    // image, put with only its key and no name, so sign() skips it. A value outside the temporary
    // folder only marks the run unsendable. Anything else gets the next number, e.g. the second
    // new image becomes "2.jpg"; showcase pictures continue the same count.
    for (const QString& value : deltaImages(m_delta)) {
        if (m_mode == Mode::Edit && value.contains(kStoredMark)) {
            put({value, QString(), QString(), storedKey(value), QString()});
            continue;
        }
        const QString path = uploadablePath(value);
        if (path.isEmpty()) {
            // Not sent, and not saved either: the description would carry a local path.
            ddErr(QStringLiteral("分享图片不在图片文件夹中，不上传"), value);
            // Checked in start(), so the failure shows only when the button's run starts, not when
            // the object is made.
            m_unsendable = true;
            continue;
        }
        ++m_counter;
        put({value, path, QStringLiteral("%1.jpg").arg(m_counter), QString(), QString()});
    }
}

void ShareImageUpload::put(const ShareImageEntry& entry)
{
    // A value already in the table is overwritten in place and keeps its first position, so an
    // image embedded twice is signed and uploaded once and both embeds get the same key.
    const auto it = m_index.constFind(entry.value);
    if (it != m_index.constEnd()) {
        m_entries[*it] = entry;
        return;
    }
    // The size before append is the new entry's position.
    m_index.insert(entry.value, int(m_entries.size()));
    m_entries.append(entry);
}

void ShareImageUpload::start(const QStringList& pictures, ProgressDialog* progress, SaveStep save)
{
    if (m_started) {
        ddErr(QStringLiteral("分享图片上传"), QStringLiteral("started twice"));
        return;
    }
    m_started = true;
    m_pictures = pictures;
    m_progress = progress;
    m_save = std::move(save);
    // Set before anything is signed, so every sign item of this run carries the same key, to the
    // second.
    m_timeKey = clock()().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    if (m_unsendable) {
        fail(kUploadFailed);
        return;
    }
    shrinkNext(0);
}

void ShareImageUpload::shrinkNext(int index)
{
    // Stored showcase pictures in Edit mode are taken in place without a background step;
    // m_showcase keeps grid order across both kinds.
    while (index < m_pictures.size() && m_mode == Mode::Edit && m_pictures[index].contains(kStoredMark)) {
        const QString picture = m_pictures[index];
        put({picture, QString(), QString(), storedKey(picture), QString()});
        m_showcase.append(picture);
        ++index;
    }
    if (index >= m_pictures.size()) {
        sign();
        return;
    }
    const QString picture = m_pictures[index];
    // One picture at a time: the next shrink starts only from the previous one's callback, so the
    // names follow grid order.
    whenFinished(runInBackground([picture] { return shrinkPicture(picture); }), this,
                 [this, index](const Shrunk& shrunk) {
                     if (!shrunk.path) {
                         ddErr(QStringLiteral("展示图片处理失败"), shrunk.error);
                         fail(QStringLiteral("图片处理失败: ") + shrunk.error);
                         return;
                     }
                     ++m_counter;
                     // The shrunk path is the table key (what m_showcase holds); the canonical
                     // form, or the path itself when it cannot be resolved, is the file that is
                     // sent.
                     const QString canonical = QFileInfo(*shrunk.path).canonicalFilePath();
                     put({*shrunk.path, canonical.isEmpty() ? *shrunk.path : canonical,
                          QStringLiteral("%1.jpg").arg(m_counter), QString(), QString()});
                     m_showcase.append(*shrunk.path);
                     shrinkNext(index + 1);
                 });
}

void ShareImageUpload::sign()
{
    QList<PostUploadSignReq> items;
    for (const ShareImageEntry& entry : std::as_const(m_entries)) {
        if (!entry.name.isEmpty())
            items.append({m_timeKey, entry.name, QString()});
    }
    // With nothing new to send (only stored images, or none), the signing call is skipped and
    // save() runs at once.
    if (items.isEmpty()) {
        save();
        return;
    }
    httpBackupUploadSign(items, this, [this](const ServiceResult<PostUploadSignResp>& reply) {
        if (!reply.data) {
            ddErr(QStringLiteral("分享图片签名失败"),
                  reply.failed ? reply.error : QStringLiteral("code %1 %2").arg(reply.code).arg(reply.msg));
            // Transport failures and codes above 998 were shown by the request layer.
            fail(reply.failed || reply.code > 998 ? QString() : kUploadFailed);
            return;
        }
        // The reply is copied and matched by key, and each reply item is removed once used, so two
        // entries cannot take the same signature. Any entry left without a key or address fails
        // the whole run.
        PostUploadSignResp remaining = *reply.data;
        QStringList unsigned_;
        for (ShareImageEntry& entry : m_entries) {
            if (entry.name.isEmpty())
                continue;
            for (int i = 0; i < remaining.size(); ++i) {
                if (remaining[i].key == entry.name) {
                    entry.awsKey = remaining[i].awsKey;
                    entry.preSignURL = remaining[i].preSignURL;
                    remaining.removeAt(i);
                    break;
                }
            }
            if (entry.awsKey.isEmpty() || entry.preSignURL.isEmpty())
                unsigned_.append(entry.name);
        }
        if (!unsigned_.isEmpty()) {
            ddErr(QStringLiteral("分享图片签名缺少"), unsigned_.join(QLatin1Char(',')));
            fail(kUploadFailed);
            return;
        }
        upload();
    });
}

void ShareImageUpload::upload()
{
    // m_uploading is filled completely before the first send, so onUploaded() always compares
    // against the full total.
    m_finished = 0;
    m_uploading.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].name.isEmpty())
            m_uploading.append(i);
    }
    for (int i : std::as_const(m_uploading)) {
        const ShareImageEntry& entry = m_entries[i];
        const QString name = entry.name;
        // md5Root 1 whatever the reply says: an image is always sent.
        uploadFileToPreSignedUrl(entry.path, entry.preSignURL, this, [this, name](bool stored) {
            if (!stored)
                ddErr(QStringLiteral("分享图片上传失败"), name);
            onUploaded(stored);
        }, 1);
    }
}

void ShareImageUpload::onUploaded(bool stored)
{
    // Every answer is counted, stored or not, and the decision waits for the last one. With three
    // uploads where the second fails, the signal reports 1/3, 2/3 and 3/3, and then fail() runs
    // once.
    ++m_finished;
    m_uploadFailed = m_uploadFailed || !stored;
    emit uploadFinished(m_finished, int(m_uploading.size()));
    if (m_finished != m_uploading.size())
        return;
    if (m_uploadFailed) {
        fail(kUploadFailed);
        return;
    }
    save();
}

void ShareImageUpload::save()
{
    ShareImageResult result;
    result.delta = m_delta;
    // delta_images takes one key per embed in document order; an embed with no entry adds nothing.
    for (const QString& value : deltaImages(m_delta)) {
        const auto it = m_index.constFind(value);
        if (it != m_index.constEnd())
            result.deltaImages.append(m_entries[*it].awsKey);
    }
    // The embeds are then rewritten to their storage keys; a value not in the table is left
    // unchanged.
    mapDeltaImages(result.delta, [this](const QString& value) {
        const auto it = m_index.constFind(value);
        return it != m_index.constEnd() ? m_entries[*it].awsKey : value;
    });
    result.deltaJson = deltaToJson(result.delta);
    for (const QString& picture : std::as_const(m_showcase))
        result.images.append(m_entries[m_index.value(picture)].awsKey);
    if (m_save)
        m_save(result);
}

void ShareImageUpload::fail(const QString& notice)
{
    // m_progress is a QPointer, so a progress dialog already gone is skipped. An empty notice
    // means the failure was already shown elsewhere.
    if (m_progress)
        m_progress->dismiss();
    if (!notice.isEmpty())
        errAlert().add(notice);
}

} // namespace zorvu
