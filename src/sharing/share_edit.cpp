/*
 * Loads a share for editing and readies what the edit form shows: showcase pictures as picker
 * entries, cached files where present and placeholders otherwise, and the description through
 * DescriptionImages. Missing showcase pictures are fetched by storage key, either through download
 * addresses or by joining a fetch already running. Each arrival emits `showcasePictureArrived`,
 * and the form swaps its placeholder with `swapPicture`. `m_storedKeys` maps picker entry keys to
 * storage keys, so `uploadPictures` can turn the shown pictures back into paths for the save.
 * Until a loaded record is prepared, `editorText`, `editorLoadingValues` and `fetchMissing` do
 * nothing.
 */
#include "sharing/share_edit.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/envelopes.h"
#include "core/net/storage_calls.h"
#include "sharing/description_images.h"
#include "sharing/picture_grid.h"
#include "sharing/share_calls.h"
#include "sharing/share_image_upload.h"
#include "ui/aws_image.h"
#include "ui/image_helpers.h"

#include <QFileInfo>
#include <QJsonArray>

namespace zorvu {

namespace {

const QString kShareInfoFailed = QStringLiteral("获取分享信息失败");

} // namespace

// Uses the local path for every text field except the format, so the picture's key is its file
// path.
PickerImage storedPicture(const QString& localPath)
{
    return PickerImage{localPath, localPath, QStringLiteral("jpg"), localPath};
}

ShareEdit::ShareEdit(QObject* parent) : QObject(parent), m_description(new DescriptionImages(this))
{
    // Arrival and failure emit the same signal, so the editor stops waiting for that picture
    // either way.
    connect(m_description, &DescriptionImages::imageArrived, this, [this](const QString& key) {
        emit descriptionPictureSettled(DescriptionImages::embedValue(key));
    });
    connect(m_description, &DescriptionImages::imageFailed, this, [this](const QString& key) {
        emit descriptionPictureSettled(DescriptionImages::embedValue(key));
    });
}

ShareEdit::~ShareEdit() = default;

// Runs once. Every outcome sets `m_loaded` and emits `finished`. Only a readable code-200 reply
// reaches `prepare`, and `prepare` can still leave `m_record` unset.
void ShareEdit::load(const InfoRequest& request, bool withShowcase)
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    request(this, [this, withShowcase](const HttpResult& result) {
        m_loading = false;
        QString why;
        const std::optional<HttpMapModel> reply = readMapReply(result, &why);
        if (!reply) {
            // A transport failure has been shown by the API client; an unreadable reply
            // was logged by the reader.
            m_failedInTransport = !result.ok();
            // A transport failure already has its notice, so only an unreadable reply to a
            // successful request adds one here.
            if (result.ok())
                errAlert().add(kShareInfoFailed);
        } else if (reply->code != 200) {
            ddErr(kShareInfoFailed, QStringLiteral("code %1 %2").arg(reply->code).arg(reply->msg));
            errAlert().add(kShareInfoFailed);
        } else {
            prepare(reply->content, withShowcase);
        }
        m_loaded = true;
        emit finished();
    });
}

void ShareEdit::prepare(QJsonObject record, bool withShowcase)
{
    const QJsonValue id = record.value(QStringLiteral("id"));
    // The id must be a JSON number above 0; an id sent as text is refused here.
    if (!id.isDouble() || record.value(QStringLiteral("id")).toInteger() <= 0) {
        // Nothing to save against: the service answered without the share.
        ddErr(kShareInfoFailed, QStringLiteral("the record has no id"));
        errAlert().add(kShareInfoFailed);
        return;
    }
    if (withShowcase) {
        bool readable = false;
        QStringList keys = decodeKeyList(record, QStringLiteral("images"), &readable);
        if (!readable) {
            // Preparing stops here: a save from an empty grid would drop the share's pictures.
            errAlert().add(kShareInfoFailed);
            return;
        }
        // The decoded list replaces "images" before the cut below, so the record keeps every key
        // while the grid gets at most `kShowcaseMax`.
        record.insert(QStringLiteral("images"), QJsonArray::fromStringList(keys));
        if (keys.size() > kShowcaseMax) {
            // The grid holds no more; a save would otherwise keep pictures nobody can see.
            ddErr(QStringLiteral("展示图片"), QStringLiteral("%1 pictures, the first %2 kept").arg(keys.size()).arg(kShowcaseMax));
            keys = keys.mid(0, kShowcaseMax);
        }
        // A cached file becomes a picture keyed by its path. Otherwise a placeholder keyed "tmp"
        // plus the index (tmp2 for the third key) shows a temporary image. Keys without a cache
        // path are logged and never fetched.
        for (int i = 0; i < keys.size(); ++i) {
            const QString key = keys.at(i);
            const QString path = AwsImage::cachePath(key);
            if (!path.isEmpty() && QFileInfo(path).isFile()) {
                const PickerImage picture = storedPicture(path);
                m_storedKeys.insert(picture.key, key);
                m_showcase.append(picture);
                continue;
            }
            const QString entryKey = QStringLiteral("tmp%1").arg(i);
            m_showcase.append(PickerImage{entryKey, entryKey, QStringLiteral("jpg"), saveTmpImage()});
            m_storedKeys.insert(entryKey, key);
            if (path.isEmpty()) {
                ddErr(QStringLiteral("展示图片"), QStringLiteral("storage key refused: ") + key);
                continue;
            }
            // `m_missingOrder` keeps first-seen order without repeats, while `m_missingPictures`
            // gathers every placeholder of a key. A key listed twice is fetched once, and both
            // entries are updated.
            if (!m_missingPictures.contains(key))
                m_missingOrder.append(key);
            m_missingPictures[key].append(entryKey);
        }
    }
    m_description->prepareRecord(record);
    // The record is set last, so every early return leaves it unset.
    m_record = record;
}

QString ShareEdit::editorText() const
{
    // Without a record the editor gets "[]".
    return m_record ? m_description->editorText() : QStringLiteral("[]");
}

QStringList ShareEdit::editorLoadingValues() const
{
    QStringList values;
    if (!m_record)
        return values;
    // Each embed value appears once, and only for description pictures still awaited.
    for (const QString& key : m_description->missing()) {
        if (m_description->isWaitingFor(key) && !values.contains(DescriptionImages::embedValue(key)))
            values.append(DescriptionImages::embedValue(key));
    }
    return values;
}

QString ShareEdit::storedKeyOf(const PickerImage& picture) const
{
    return m_storedKeys.value(picture.key);
}

void ShareEdit::fetchMissing()
{
    if (!m_record)
        return;
    fetchShowcase();
    m_description->loadAwsImageDes();
}

void ShareEdit::fetchShowcase()
{
    QList<HttpGetAwsDownloadUrlReq> requests;
    for (const QString& key : std::as_const(m_missingOrder)) {
        if (AwsImage::isFetching(key)) {
            // Another view is fetching it: take its file when it comes.
            AwsImage::fetch(key, this, [this, key](const QString& file) {
                arrived(key, file);
            });
            continue;
        }
        // All other keys are asked for in one request.
        requests.append(HttpGetAwsDownloadUrlReq{key});
    }
    if (requests.isEmpty())
        return;
    httpGetAwsDownloadUrl(requests, this, [this](const ServiceResult<HttpGetAwsDownloadUrlResp>& reply) {
        // A failure was shown by the call; the placeholders stay.
        if (reply.failed || !reply.data)
            return;
        QList<AwsImage::Download> downloads;
        for (const HttpGetAwsDownloadUrlRespBody& entry : *reply.data) {
            // Skips keys that have already arrived, and keys the reply repeats.
            if (!m_missingPictures.contains(entry.awsKey))
                continue;
            if (std::any_of(downloads.cbegin(), downloads.cend(),
                            [&entry](const AwsImage::Download& d) { return d.awsKey == entry.awsKey; }))
                continue;
            downloads.append(AwsImage::Download{entry.awsKey, entry.downloadUrl});
        }
        AwsImage::fetch(downloads, this, [this](const QString& key, const QString& file) {
            arrived(key, file);
        });
    });
}

void ShareEdit::arrived(const QString& awsKey, const QString& localPath)
{
    // An empty path means the download failed, and the placeholder stays.
    if (localPath.isEmpty())
        return;
    const PickerImage picture = storedPicture(localPath);
    m_storedKeys.insert(picture.key, awsKey);
    // `take` removes the key, so a later arrival of the same key emits nothing.
    for (const QString& entry : m_missingPictures.take(awsKey))
        emit showcasePictureArrived(entry, picture);
}

// Replaces the first entry with that key and resets the controller with the whole list. Returns
// false for a null controller or when no entry has that key, for example after the entry was
// removed.
bool ShareEdit::swapPicture(ImagePickerController* controller, const QString& entryKey, const PickerImage& arrived)
{
    if (!controller)
        return false;
    QList<PickerImage> pictures = controller->images();
    for (PickerImage& picture : pictures) {
        if (picture.key == entryKey) {
            picture = arrived;
            controller->reset(pictures);
            return true;
        }
    }
    return false;
}

QStringList ShareEdit::uploadPictures(const QList<PickerImage>& shown) const
{
    QStringList paths;
    for (const PickerImage& picture : shown) {
        // A picture without a stored key was added in this edit, and its own path is sent.
        const QString key = storedKeyOf(picture);
        if (key.isEmpty()) {
            paths.append(picture.path);
            continue;
        }
        // The key's cache path holds the key whole, so the stored-image rule finds it
        // again whether or not the file has come.
        const QString cached = AwsImage::cachePath(key);
        if (!cached.isEmpty()) {
            paths.append(cached);
        } else if (key.contains(ShareImageUpload::kStoredMark)) {
            // Refused by the cache but kept by the rule as it came: never read.
            paths.append(key);
        } else {
            // The upload would read any other text as a file: a key such as an absolute
            // path would send that file of the user's.
            ddErr(QStringLiteral("展示图片"), QStringLiteral("storage key dropped: ") + key);
        }
    }
    return paths;
}

ShareImageUpload* ShareEdit::makeUpload(const std::optional<Delta>& description, QObject* parent)
{
    // Edit mode for every upload this creates, with the description as given.
    return new ShareImageUpload(description, ShareImageUpload::Mode::Edit, parent);
}

} // namespace zorvu
