#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zorvu {

// A picture's GET on a QNetworkAccessManager. It takes the body as it arrives, with Qt
// holding only a bounded part of it at a time, and ends the download once its announced or
// received size passes `cap` (bytes, see DownloadCap); a gzip or deflate body is inflated
// here as it comes and ends once what it has inflated passes the cap. It follows redirects
// itself, as soon as one is announced, with the request's own settings: Qt would read a
// redirect's whole body first, and hands it to no reader. Never from https to http, never
// to another scheme, at most the request's maximumRedirectsAllowed(). finished() comes
// once, unless the fetch is destroyed first (which abandons it).
class PictureFetch : public QObject {
    Q_OBJECT
public:
    PictureFetch(QNetworkAccessManager* network, const QNetworkRequest& request, qint64 cap,
                 QObject* parent = nullptr);
    ~PictureFetch() override;

    // Once finished: the body when the last reply succeeded with status 200 within the cap,
    // else nullopt (call it once); whether the size was the reason; the last reply's error,
    // status, address and whether it came from the disk cache.
    std::optional<QByteArray> takeBody();
    bool tooLarge() const { return m_tooLarge; }
    QNetworkReply::NetworkError error() const { return m_error; }
    int status() const { return m_status; }
    QUrl url() const { return m_request.url(); }
    bool fromCache() const { return m_fromCache; }

signals:
    // Of the picture itself, not of a redirect on the way.
    void downloadProgress(qint64 received, qint64 total);
    void finished();

private:
    void send();
    qint64 receivedCap() const;
    void takeHeaders();
    void takeData();
    bool inflate(const QByteArray& bytes);
    void tooLargeNow();
    void end();
    void finish(QNetworkReply::NetworkError error);
    void dropReply();

    struct Inflation;

    QNetworkAccessManager* m_network;
    QNetworkRequest m_request;
    const qint64 m_cap;
    // The manager deletes its replies when it goes, maybe before this fetch at exit.
    QPointer<QNetworkReply> m_reply;
    int m_redirects = 0;
    std::unique_ptr<Inflation> m_inflation;   // of an encoded body
    qint64 m_received = 0;                     // as sent, encoded or not
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_done = false;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    int m_status = 0;
    bool m_fromCache = false;
};

} // namespace zorvu
