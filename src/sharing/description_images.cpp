/*
 * Turns storage keys in a description document into local pictures. prepare() parses the text,
 * replaces each key whose file is already cached with that path in m_base, and records the rest in
 * m_missing and m_waiting. loadAwsImageDes() fetches those keys. arrived() replaces each key with
 * its path as the file lands, rebuilds the base text and emits imageArrived; keys that cannot come
 * emit imageFailed. shownText() and editorText() are derived from m_base on each call. prepare
 * clears any earlier waiting state, so it must run before loading.
 */
#include "sharing/description_images.h"

#include "core/log/log.h"
#include "core/net/storage_calls.h"
#include "sharing/share_calls.h"
#include "ui/aws_image.h"
#include "ui/image_helpers.h"

#include <QFileInfo>
#include <QJsonArray>

namespace zorvu {

namespace {

// The cache path as a document holds it: "/" whatever the platform wrote.
QString embedPath(const QString& localPath)
{
    // replace() edits in place, so it works on a copy.
    QString path = localPath;
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

DescriptionImages::DescriptionImages(QObject* parent) : QObject(parent) {}

void DescriptionImages::prepare(const QString& deltaJson, const QStringList& keys)
{
    m_missing.clear();
    m_waiting.clear();
    QString why;
    const auto parsed = parseDelta(deltaJson, &why, true);
    m_readable = parsed.has_value();
    // An unreadable text leaves an empty base, and m_baseText keeps the input unchanged.
    m_base = parsed.value_or(Delta());
    m_baseText = deltaJson;
    if (!m_readable)
        ddErr(QStringLiteral("description"), why);

    QHash<QString, QString> present;
    for (const QString& key : keys) {
        const QString path = AwsImage::cachePath(key);
        // An empty path means the cache refuses the key. Such a key counts as missing and is
        // reported as failed when loading starts.
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            present.insert(key, embedPath(path));
        } else {
            m_missing << key;
            m_waiting.insert(key);
        }
    }
    if (m_readable && !present.isEmpty()) {
        // Embed values that are not present keys map to themselves and stay unchanged.
        mapDeltaImages(m_base, [&present](const QString& value) { return present.value(value, value); });
        rebuildBaseText();
    }
}

void DescriptionImages::prepareRecord(QJsonObject& record)
{
    const QStringList keys = decodeKeyList(record, QStringLiteral("delta_images"));
    // The decoded keys are stored back as a plain array, so the record holds the same list that
    // prepare uses.
    record.insert(QStringLiteral("delta_images"), QJsonArray::fromStringList(keys));
    prepare(record.value(QStringLiteral("delta_json")).toString(), keys);
    record.insert(QStringLiteral("delta_json"), m_baseText);
}

void DescriptionImages::rebuildBaseText()
{
    m_baseText = deltaToJson(m_base);
}

QString DescriptionImages::shownText() const
{
    // With nothing waiting, the base already holds every picture.
    if (!m_readable || m_waiting.isEmpty())
        return m_baseText;
    // Works on a copy, so m_base keeps the bare keys that arrived() looks for.
    Delta shown = m_base;
    const QString placeholder = placeholderImageBase64();
    mapDeltaImages(shown, [this, &placeholder](const QString& value) {
        return m_waiting.contains(value) ? placeholder : value;
    });
    return deltaToJson(shown);
}

QString DescriptionImages::embedValue(const QString& awsKey)
{
    const QString path = AwsImage::cachePath(awsKey);
    return path.isEmpty() ? awsKey : embedPath(path);
}

QString DescriptionImages::editorText() const
{
    if (!m_readable || m_waiting.isEmpty())
        return m_baseText;
    Delta edited = m_base;
    mapDeltaImages(edited, [this](const QString& value) {
        return m_waiting.contains(value) ? embedValue(value) : value;
    });
    return deltaToJson(edited);
}

void DescriptionImages::loadAwsImageDes()
{
    QList<HttpGetAwsDownloadUrlReq> requests;
    // as_const keeps the range loop from detaching the member list.
    for (const QString& key : std::as_const(m_missing)) {
        const QString path = AwsImage::cachePath(key);
        if (path.isEmpty()) {
            // Never turned into a path, so never asked for nor written.
            ddErr(QStringLiteral("description image"), QStringLiteral("storage key refused: ") + key);
            emit imageFailed(key);
            continue;
        }
        // A key already being fetched, or whose file has appeared since preparation, is handed to
        // AwsImage::fetch by key, without an address request.
        if (AwsImage::isFetching(key) || QFileInfo(path).isFile()) {
            AwsImage::fetch(key, this, [this, key](const QString& file) { arrived(key, file); });
            continue;
        }
        requests.append(HttpGetAwsDownloadUrlReq{key});
    }
    if (requests.isEmpty())
        return;
    // requests is captured by value; a key listed twice in m_missing is requested twice.
    httpGetAwsDownloadUrl(requests, this, [this, requests](const ServiceResult<HttpGetAwsDownloadUrlResp>& reply) {
        // Failures were shown by the call; the placeholders stay and the next opening asks again.
        if (reply.failed || !reply.data) {
            for (const HttpGetAwsDownloadUrlReq& request : requests)
                emit imageFailed(request.awsKey);
            return;
        }
        HttpGetAwsDownloadUrlResp entries = *reply.data;
        QList<AwsImage::Download> downloads;
        for (const HttpGetAwsDownloadUrlReq& request : requests) {
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&request](const auto& e) { return e.awsKey == request.awsKey; });
            if (entry == entries.end()) {
                emit imageFailed(request.awsKey);
                continue;
            }
            downloads.append(AwsImage::Download{request.awsKey, entry->downloadUrl});
            // Erasing the used entry makes a repeated key take the next entry with that key, not
            // the same one again.
            entries.erase(entry);
        }
        AwsImage::fetch(downloads, this, [this](const QString& key, const QString& file) { arrived(key, file); });
    });
}

void DescriptionImages::arrived(const QString& awsKey, const QString& localPath)
{
    // An empty path is a failed download. It is reported only while the key is still waiting, so a
    // key that has already arrived is never reported as failed.
    if (localPath.isEmpty()) {
        if (m_waiting.contains(awsKey))
            emit imageFailed(awsKey);
        return;
    }
    // remove() is false for a key that has already arrived or was never missing. For example, with
    // a key listed twice, the first arrival replaces every embed of it and the second is ignored.
    if (!m_waiting.remove(awsKey))
        return;
    // Without a readable document there is nothing to update, but the arrival is still announced.
    if (m_readable) {
        const QString path = embedPath(localPath);
        mapDeltaImages(m_base, [&awsKey, &path](const QString& value) { return value == awsKey ? path : value; });
        rebuildBaseText();
    }
    emit imageArrived(awsKey);
}

} // namespace zorvu
