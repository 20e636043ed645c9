#pragma once

#include "core/text/delta.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace zorvu {

class ProgressDialog;

// One image of a share: a description embed or a showcase picture.
struct ShareImageEntry {
    QString value;       // the embed's value or the shrunk picture's path: the table key
    QString path;        // the file sent (canonical); "" for a stored image
    QString name;        // "n.jpg", signed and uploaded under it; "" for a stored image
    QString awsKey;      // the storage key
    QString preSignURL;  // where the file goes
};

// What the dialog's save step records.
struct ShareImageResult {
    Delta delta;              // every known image embed naming its storage key
    QString deltaJson;        // `delta_json`
    QStringList deltaImages;  // `delta_images`: one key per embed, in document order
    QStringList images;       // `images`: the showcase keys, in the grid's order
};

// Puts the images of one publish or edit of a share into storage and hands the dialog's
// save step the description rewritten to name them. One object serves one press of the
// dialog's button: it collects the description's images when made (before the dialog's
// checks); start() then shrinks the showcase pictures, signs every new image with one
// request, uploads them all at once and calls the save step once, after the last upload.
//
// Only files inside the temporary image folder (where pasted and shrunk pictures go) are
// uploaded: an embed naming any other file (or a pasted picture whose file is gone) is
// never read, so a crafted description cannot make us send a user's file, and it ends the
// run before anything is sent, as the saved description would carry its local path. That,
// a failed signing call, a name the reply lacks, a failed upload or a picture that cannot
// be read ends the run without saving: the progress closes and the dialog keeps what the
// user entered.
class ShareImageUpload : public QObject {
    Q_OBJECT
public:
    // Edit dialogs keep images already in storage: a value or picture path holding
    // kStoredMark names its key from the mark on and is never signed or uploaded.
    enum class Mode { Publish, Edit };
    static inline const QString kStoredMark = QStringLiteral("static0407");
    static constexpr qint64 kPictureLimit = 200000;

    using SaveStep = std::function<void(const ShareImageResult& result)>;
    // The time key's clock; tests fix it.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    ShareImageUpload(const std::optional<Delta>& description, Mode mode, QObject* parent = nullptr);

    // `pictures`: the showcase files in the grid's order (configuration dialogs only).
    // `progress` is closed when the run fails; the save step closes it otherwise. Runs once;
    // an owner that lets the run go from inside the save step uses deleteLater().
    void start(const QStringList& pictures, ProgressDialog* progress, SaveStep save);

    // The image table, in the order of first insertion.
    const QList<ShareImageEntry>& entries() const { return m_entries; }
    QString timeKey() const { return m_timeKey; }

signals:
    // One upload finished (stored or not): the dialog may show the count.
    void uploadFinished(int finished, int total);

private:
    void put(const ShareImageEntry& entry);
    void shrinkNext(int index);
    void sign();
    void upload();
    void onUploaded(bool stored);
    void save();
    void fail(const QString& notice);

    Mode m_mode;
    Delta m_delta;
    QList<ShareImageEntry> m_entries;
    QHash<QString, int> m_index;   // value -> entry
    int m_counter = 0;
    QStringList m_pictures;
    QStringList m_showcase;        // table keys of the showcase entries, grid order
    QPointer<ProgressDialog> m_progress;
    SaveStep m_save;
    QString m_timeKey;
    QList<int> m_uploading;        // entries being uploaded
    int m_finished = 0;
    bool m_uploadFailed = false;
    bool m_started = false;
    bool m_unsendable = false;     // an embed names a file we do not send
};

} // namespace zorvu
