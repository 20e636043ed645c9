#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace zorvu {

class ProgressRing;

// A picture the service keeps in object storage, named by its storage key. The local copy
// under the image cache folder is taken for good once it exists; a missing one is fetched
// once through a signed address and the native download library, a ring showing meanwhile.
// A failure leaves the ring; the next view of the key tries again. A picture larger than
// DownloadCap::StoragePicture fails, by either way of fetching, and leaves no file.
class AwsImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Contain, Cover };

    explicit AwsImage(const QString& awsKey, Fit fit = Fit::Contain, QWidget* parent = nullptr);

    // Loads another key; the picture on screen stays until the new one is ready. The same
    // key does nothing.
    void setAwsKey(const QString& awsKey);
    QString awsKey() const { return m_awsKey; }
    // "" until a local file is shown.
    QString localPath() const { return m_localPath; }
    ProgressRing* loadingIndicator() const { return m_ring; }

    // The local file of a key, "" for a key that is not a plain relative path.
    static QString cachePath(const QString& awsKey);
    // The local file of a key, fetched first when missing, for views that paint pictures
    // themselves. `done` gets the path, or "" when the key is refused or the fetch failed;
    // it runs later on the interface thread, and not at all once `context` (required) is gone.
    static void fetch(const QString& awsKey, QObject* context, std::function<void(const QString& localPath)> done);

    // A key with the signed address its file comes from.
    struct Download {
        QString awsKey;
        QString address;
    };
    // The batch form of fetch(), for callers that signed their addresses in one call: every
    // entry's file from its own address, all at once through the static-file client, owned
    // by the program. A file already there answers at once; a key whose fetch is under way
    // (asked by anyone) joins it instead of downloading again; a refused key answers "".
    // `done` runs once per entry as it ends (the key and its path, "" on failure), later on
    // the interface thread and only while `context` (required) lives.
    static void fetch(const QList<Download>& downloads, QObject* context,
                      std::function<void(const QString& awsKey, const QString& localPath)> done);
    // Whether a fetch of the key's file is under way in the program.
    static bool isFetching(const QString& awsKey);

signals:
    void shown(const QString& localPath);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void show(const QString& path);

    QString m_awsKey;
    QString m_localPath;
    QImage m_image;
    Fit m_fit;
    ProgressRing* m_ring;
};

} // namespace zorvu
