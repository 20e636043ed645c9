#pragma once

// What the edit dialogs of the three share families have in common, without widgets: the
// share record loaded once (a failed load still ends, so the dialog can be closed), the
// description loaded into the editor once with its stored pictures arriving in place, the
// showcase pictures with theirs, and what a save hands the image upload so that a stored
// picture is never sent again, nor a placeholder in its place.

#include "core/net/http.h"
#include "core/text/delta.h"
#include "ui/image_picker.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace zorvu {

class DescriptionImages;
class ImagePickerController;
class ShareImageUpload;

class ShareEdit : public QObject {
    Q_OBJECT
public:
    // Sends the family's detail request ("api/share/info" and the like) for the share.
    using InfoRequest = std::function<void(QObject* context, HttpCallback done)>;

    explicit ShareEdit(QObject* parent = nullptr);
    ~ShareEdit() override;

    // Asks for the record once. Whatever happens, finished() follows: with the record
    // prepared, or, after a failure (logged; "获取分享信息失败" unless the request failed in
    // transport, which the API client has shown), without one. `withShowcase`: the record's
    // "images" are showcase pictures (configuration shares), and a list that cannot be read
    // fails the load.
    void load(const InfoRequest& request, bool withShowcase);
    bool isLoaded() const { return m_loaded; }
    // The request itself failed (no notice of ours was raised).
    bool failedInTransport() const { return m_failedInTransport; }
    // Whether a record arrived: without it there is nothing to save.
    bool hasRecord() const { return m_record.has_value(); }
    // The record as the service sent it, "images" and "delta_images" decoded to arrays and
    // "delta_json" the base description; empty without one.
    QJsonObject record() const { return m_record.value_or(QJsonObject()); }

    // The description for the editor, loaded once: stored pictures name their cache files,
    // those not there yet included (editorLoadingValues() lists those embeds' values).
    QString editorText() const;
    QStringList editorLoadingValues() const;

    // The showcase pictures to start the grid with, in the record's order (the first five;
    // the grid holds no more): a cached picture
    // as its cache file (key, name and path the file, extension "jpg"), a missing one as
    // the placeholder picture under the key "tmp" + its position.
    QList<PickerImage> showcase() const { return m_showcase; }
    // The stored key behind a picture of showcase(), "" for a picture the user added.
    QString storedKeyOf(const PickerImage& picture) const;

    // Starts the downloads of the missing pictures (description and showcase), without
    // waiting; each result comes as a signal while this object lives.
    void fetchMissing();

    // Puts `arrived` in place of the picture whose key is `entryKey`, wherever the user has
    // moved it; a picture the user removed stays removed. False when it is gone.
    static bool swapPicture(ImagePickerController* controller, const QString& entryKey, const PickerImage& arrived);

    // The files a save hands the image upload, in the grid's order: a stored picture as a
    // path holding its storage key (the stored-image rule keeps it), even while only its
    // placeholder shows; a picture the user added as its own file. A stored key that is
    // neither a cache path nor kept by the rule is left out, as the upload would read it.
    QStringList uploadPictures(const QList<PickerImage>& shown) const;

    // The image upload of one press of an edit dialog's save button: stored images keep
    // their keys, only new ones are numbered from "1.jpg" and sent.
    static ShareImageUpload* makeUpload(const std::optional<Delta>& description, QObject* parent);

signals:
    void finished();
    // A stored description picture is in the cache now, or will not come: the editor reads
    // the pictures holding `embedValue` again.
    void descriptionPictureSettled(const QString& embedValue);
    // A missing showcase picture arrived for the grid entry `entryKey`.
    void showcasePictureArrived(const QString& entryKey, const PickerImage& picture);

private:
    void prepare(QJsonObject record, bool withShowcase);
    void fetchShowcase();
    void arrived(const QString& awsKey, const QString& localPath);

    bool m_loaded = false;
    bool m_loading = false;
    bool m_failedInTransport = false;
    std::optional<QJsonObject> m_record;
    DescriptionImages* m_description;
    QList<PickerImage> m_showcase;
    QHash<QString, QString> m_storedKeys;      // showcase entry key -> storage key
    QHash<QString, QStringList> m_missingPictures; // storage key -> entry keys waiting for it
    QStringList m_missingOrder;
};

// A stored picture's entry: key, name and path its cache file, extension "jpg".
PickerImage storedPicture(const QString& localPath);

} // namespace zorvu
