#pragma once

// Archives a restore fetches from a fake host: objects in the host's storage below "/store/"
// and the call that hands out their pre-signed addresses, as the backup and sharing
// services answer it.

#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>

#include <memory>
#include <mutex>

namespace zorvu::test {

// The address call's answers, which a test may change: keys left out, answers held back.
// The call is answered on the service's thread, so the state is shared under a lock.
class ArchiveAddresses {
public:
    // The key is left out of every later answer.
    void withhold(const QString& key)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->withheld.insert(key);
    }

    // Every later answer waits this long.
    void delay(int ms)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->delayMs = ms;
    }

private:
    friend ArchiveAddresses serveArchives(FakeService&, const QString&, const QMap<QString, QByteArray>&);

    struct State {
        std::mutex mutex;
        QSet<QString> withheld;
        int delayMs = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Stores each archive (key -> bytes) in the host's storage and answers POSTs to
// `addressPath` (a JSON list of {"aws_key"}) with each asked key's address there, whether
// or not an archive is stored under it.
inline ArchiveAddresses serveArchives(FakeService& host, const QString& addressPath,
                                      const QMap<QString, QByteArray>& archives)
{
    host.enableStorage(QStringLiteral("/store/"));
    ArchiveAddresses addresses;
    host.onRequest("POST", addressPath, [base = host.baseUrl(), state = addresses.m_state](const FakeRequest& req) {
        QJsonArray content;
        std::lock_guard lock(state->mutex);
        for (const QJsonValue& v : QJsonDocument::fromJson(req.body).array()) {
            const QString key = v.toObject().value("aws_key").toString();
            if (!state->withheld.contains(key))
                content.append(QJsonObject{{"aws_key", key}, {"download_url", base + "/store/" + key + "?X-Amz-Signature=s1"}});
        }
        return FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", content}}).delayed(state->delayMs);
    });
    for (auto it = archives.cbegin(); it != archives.cend(); ++it)
        host.putObject("/store/" + it.key(), it.value());
    return addresses;
}

} // namespace zorvu::test
