#pragma once

// A stored configuration share as the service hands it to the share edit code, and the
// little pieces tests of that code answer and check with.

#include "support/fake_service.h"
#include "support/test_images.h"
#include "ui/aws_image.h"
#include "ui/quill_document.h"
#include "ui/quill_edit.h"
#include "ui/quill_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace zorvu::test {

inline const QString kShareInfo = QStringLiteral("/api/share/info");
inline const QString kDownloadAddress = QStringLiteral("/api/backup/get_aws_download_url");
inline const QString kUploadSign = QStringLiteral("/api/backup/upload_sign");
inline const QString kStorePath = QStringLiteral("/store/");
inline const QString kBucketPath = QStringLiteral("/bucket/");

// A stored picture's key.
inline QString storedKey(const QString& name)
{
    return QStringLiteral("static0407/2026/") + name;
}

inline QString compactJson(const QJsonValue& value)
{
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

inline QByteArray envelope(const QJsonValue& content, int code = 200, const QString& msg = QStringLiteral("m"))
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}, {"content", content}}).toJson(QJsonDocument::Compact);
}

// Share 42 with these showcase pictures and a description of a line and these pictures;
// the caller adds title, visibility and the rest.
inline QJsonObject shareRecord(const QStringList& pictures, const QStringList& descriptionKeys)
{
    QJsonArray ops{QJsonObject{{"insert", "intro\n"}}};
    for (const QString& k : descriptionKeys) {
        ops.append(QJsonObject{{"insert", QJsonObject{{"image", k}}}});
        ops.append(QJsonObject{{"insert", "\n"}});
    }
    return QJsonObject{{"id", 42},
                       {"images", compactJson(QJsonArray::fromStringList(pictures))},
                       {"delta_json", compactJson(ops)},
                       {"delta_images", compactJson(QJsonArray::fromStringList(descriptionKeys))}};
}

// Signs every upload asked for, each to its own place under the bucket of `base`.
inline FakeService::Responder signEveryUpload(const QString& base)
{
    return [base](const FakeRequest& r) {
        QJsonArray reply;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body).array()) {
            const QString name = v.toObject().value("key").toString();
            const QString awsKey = QStringLiteral("static0407/new/") + name;
            reply.append(QJsonObject{{"preSignURL", base + kBucketPath + awsKey}, {"key", name}, {"awsKey", awsKey}, {"md5_root", 1}});
        }
        return FakeReply::json(envelope(reply));
    };
}

// Answers every download address asked for with the key's place under kStorePath of
// `base`.
inline FakeService::Responder answerDownloadAddresses(const QString& base)
{
    return [base](const FakeRequest& r) {
        QJsonArray content;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body).array()) {
            const QString k = v.toObject().value("aws_key").toString();
            content.append(QJsonObject{{"aws_key", k}, {"download_url", base + kStorePath + k}});
        }
        return FakeReply::json(envelope(content));
    };
}

// A picture already in the download cache under its key.
inline void writeCached(const QString& awsKey, const QColor& colour, const QSize& size = QSize(6, 4))
{
    const QString path = AwsImage::cachePath(awsKey);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(size.width(), size.height(), colour));
}

// How the editor shows the picture with this value.
inline QuillDocument::PictureState pictureState(const QuillEdit& edit, const QString& value)
{
    const QuillDocument* doc = edit.textArea()->quillDocument();
    for (int id = 1; id < 200; ++id) {
        if (doc->picture(id).value == value)
            return doc->picture(id).state;
    }
    return QuillDocument::PictureState::Missing;
}

} // namespace zorvu::test
