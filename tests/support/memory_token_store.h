#pragma once

// A token store in memory for the login tests: it answers later, as the keyring does, and
// keeps every write so a test can see what was stored and in which order.

#include "core/account/token_store.h"

#include <QStringList>
#include <QTimer>

#include <memory>

namespace zorvu::test {

class MemoryTokenStore final : public TokenStore {
public:
    // Outlives the store, which the program owns once it is installed.
    struct Shared {
        QString token;
        QStringList writes;
    };

    explicit MemoryTokenStore(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void read(QObject* context, std::function<void(const QString&)> done) override
    {
        QTimer::singleShot(1, context, [s = m_shared, done] { done(s->token); });
    }
    void write(const QString& token, QObject* context, std::function<void()> done) override
    {
        m_shared->token = token;
        m_shared->writes << token;
        // As the real stores: a caller that wants no answer passes no callback.
        if (done)
            QTimer::singleShot(1, context, done);
    }

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace zorvu::test
