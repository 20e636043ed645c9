#pragma once

// The pictures of a share's description. The service writes storage keys into the image
// embeds of the description and lists them in "delta_images"; before a dialog shows the
// description every key becomes a local picture: its file in the image cache when present,
// else the loading placeholder until its download arrives. Widget-free: the dialogs hand
// the texts to their viewer or editor.

#include "core/text/delta.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace zorvu {

class DescriptionImages : public QObject {
    Q_OBJECT
public:
    explicit DescriptionImages(QObject* parent = nullptr);

    // Description preparation. `keys` in "delta_images" order. Present keys (a file at
    // AwsImage::cachePath) become that path, written with "/", in the base text; missing
    // ones stay keys there and show as the placeholder. Only image embeds whose whole value
    // is a key change; a text that is not a document is kept as it is (and logged).
    void prepare(const QString& deltaJson, const QStringList& keys);
    // The same for a share record: "delta_images" is decoded and stored back as an array,
    // then "delta_json" is prepared and replaced by the base text.
    void prepareRecord(QJsonObject& record);

    // The description with cached pictures in place and missing keys as they are: what an
    // edit dialog's editor takes after each arrival.
    QString baseText() const { return m_baseText; }
    // The base with every missing key's embed set to the placeholder's Base64 text: what a
    // detail dialog shows; derived from the base, so the order of arrivals does not matter.
    QString shownText() const;
    // For an editor that loads once: the base with every missing key's embed holding the
    // path its file will have (embedValue()), so an arrival only needs the picture read
    // again there and never a new text. Keys the cache refuses stay bare keys.
    QString editorText() const;
    // What an embed of the key holds in editorText(): its cache path written with "/", or
    // the key itself when the cache refuses it.
    static QString embedValue(const QString& awsKey);
    // Keys whose file was absent at preparation, in order, repeats kept.
    QStringList missing() const { return m_missing; }
    // Missing keys that have not arrived yet.
    bool isWaitingFor(const QString& awsKey) const { return m_waiting.contains(awsKey); }

    // Fetches the missing pictures: one address call for every key that is neither refused
    // by the cache nor already being fetched in the program (those join that fetch), then
    // each key takes the first unused reply entry with its key; all downloads run at once
    // and belong to the program, so closing the dialog leaves the file for the next one.
    void loadAwsImageDes();

signals:
    // A missing picture is in the cache now and baseText()/shownText() show it.
    void imageArrived(const QString& awsKey);
    // A missing picture will not come in this opening (no address, a failed download, a
    // refused key); the texts keep showing it as missing.
    void imageFailed(const QString& awsKey);

private:
    void arrived(const QString& awsKey, const QString& localPath);
    void rebuildBaseText();

    Delta m_base;
    bool m_readable = false;
    QString m_baseText;
    QStringList m_missing;
    QSet<QString> m_waiting;
};

} // namespace zorvu
