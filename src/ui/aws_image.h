#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace zorvu {

class ProgressRing;

// A picture the service keeps in object storage, named by its storage key. The local copy
// under the image cache folder is taken for good once it exists; a missing one is fetched
// once through a signed address and the native download library, a ring showing meanwhile.
// A failure leaves the ring; the next view of the key tries again.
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
