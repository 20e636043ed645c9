/*
 * Tests KeyringTokenStore with an in-memory keyring that answers on the event loop, checking where
 * the token ends up. It goes in the keyring when the keyring works, in the settings Store when it
 * does not, and moves out of settings once the keyring takes a write. The fake and the test share
 * one Shared record through a shared_ptr, so the test can inspect the secret and the call count
 * after the store owns the fake. Helpers spin the event loop until the asynchronous answer
 * arrives.
 */
#include "core/account/token_store.h"
#include "core/settings/store.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace zorvu;

namespace {

// A keyring that answers later, like the real one, and can be switched off.
class FakeKeyring final : public Keyring {
public:
    // When usable is false every operation answers Unavailable. An empty secret makes read answer
    // NotFound, and calls counts each operation that reached the keyring.
    struct Shared {
        bool usable = true;
        std::optional<QString> secret;
        int calls = 0;
    };
    explicit FakeKeyring(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void read(std::function<void(Status, const QString&)> done) override
    {
        // The lambda holds its own copy of the shared_ptr, so the state stays alive even if the
        // fake is destroyed before the timer fires.
        auto s = m_shared;
        later([s, done] {
            ++s->calls;
            if (!s->usable)
                return done(Status::Unavailable, {});
            done(s->secret ? Status::Ok : Status::NotFound, s->secret.value_or(QString()));
        });
    }
    void write(const QString& secret, std::function<void(Status)> done) override
    {
        auto s = m_shared;
        later([s, secret, done] {
            ++s->calls;
            if (!s->usable)
                return done(Status::Unavailable);
            s->secret = secret;
            done(Status::Ok);
        });
    }
    void remove(std::function<void(Status)> done) override
    {
        auto s = m_shared;
        later([s, done] {
            ++s->calls;
            if (!s->usable)
                return done(Status::Unavailable);
            s->secret.reset();
            done(Status::Ok);
        });
    }

private:
    // Each answer comes on a later event loop pass, so nothing is done when read, write or remove
    // returns.
    static void later(std::function<void()> fn) { QTimer::singleShot(1, QCoreApplication::instance(), fn); }
    std::shared_ptr<Shared> m_shared;
};

std::optional<QString> settingsToken()
{
    return Store::getInstance().getString(StoreKeys::token);
}

// Waits up to 3 s. On timeout it returns a marker that no test expects, so a missing callback
// fails the comparison instead of hanging.
QString readToken(TokenStore& store)
{
    std::optional<QString> token;
    QObject context;
    // The callback captures locals by reference. This is sound because qWaitFor keeps the function
    // running until the callback fires or the wait times out.
    store.read(&context, [&](const QString& t) { token = t; });
    if (!QTest::qWaitFor([&] { return token.has_value(); }, 3000))
        return QStringLiteral("<no answer>");
    return *token;
}

bool writeToken(TokenStore& store, const QString& token)
{
    bool done = false;
    QObject context;
    store.write(token, &context, [&] { done = true; });
    return QTest::qWaitFor([&] { return done; }, 3000);
}

} // namespace

class TestTokenStore : public QObject {
    Q_OBJECT

private slots:
    // The Store singleton outlives each test function, so its token entry is removed before every
    // test.
    void init() { Store::getInstance().remove(StoreKeys::token); }
    void keyringHoldsTheToken();
    void settingsStandInWithoutKeyring();
    void tokenFromAFallbackRunMovesToTheKeyring();
    void clearRemovesItEverywhere();
    void goneContextHearsNothing();
};

void TestTokenStore::keyringHoldsTheToken()
{
    auto shared = std::make_shared<FakeKeyring::Shared>();
    KeyringTokenStore store(std::make_unique<FakeKeyring>(shared));

    QCOMPARE(readToken(store), QString());
    QVERIFY(writeToken(store, "tok-1"));
    QCOMPARE(shared->secret, std::optional<QString>("tok-1"));
    QCOMPARE(settingsToken(), std::nullopt);
    QCOMPARE(readToken(store), QString("tok-1"));

    // Writing an empty token removes the keyring secret rather than storing an empty string.
    QVERIFY(writeToken(store, QString()));
    QCOMPARE(shared->secret, std::nullopt);
    QCOMPARE(readToken(store), QString());
}

void TestTokenStore::settingsStandInWithoutKeyring()
{
    auto shared = std::make_shared<FakeKeyring::Shared>();
    shared->usable = false;
    KeyringTokenStore store(std::make_unique<FakeKeyring>(shared));

    QVERIFY(writeToken(store, "tok-2"));
    QCOMPARE(settingsToken(), std::optional<QString>("tok-2"));
    QCOMPARE(readToken(store), QString("tok-2"));
    // An unusable keyring is asked once per run, not at every step.
    QCOMPARE(shared->calls, 1);

    // In fallback mode, an empty write removes the settings entry.
    QVERIFY(writeToken(store, QString()));
    QCOMPARE(settingsToken(), std::nullopt);
    QCOMPARE(readToken(store), QString());
}

void TestTokenStore::tokenFromAFallbackRunMovesToTheKeyring()
{
    Store::getInstance().setString(StoreKeys::token, "from-file");
    auto shared = std::make_shared<FakeKeyring::Shared>();
    KeyringTokenStore store(std::make_unique<FakeKeyring>(shared));

    // When the keyring has nothing, read falls back to the settings value.
    QCOMPARE(readToken(store), QString("from-file"));
    QVERIFY(writeToken(store, "renewed"));
    QCOMPARE(shared->secret, std::optional<QString>("renewed"));
    // After a successful keyring write, the copy in settings is removed.
    QCOMPARE(settingsToken(), std::nullopt);
}

void TestTokenStore::clearRemovesItEverywhere()
{
    auto shared = std::make_shared<FakeKeyring::Shared>();
    shared->secret = QStringLiteral("in-keyring");
    Store::getInstance().setString(StoreKeys::token, "in-file");
    // Installs the global store that clearStoredToken and tokenStore() use.
    setTokenStore(std::make_unique<KeyringTokenStore>(std::make_unique<FakeKeyring>(shared)));

    clearStoredToken();
    // clearStoredToken does not wait for the keyring, so the test spins until the fake's remove
    // has run.
    QVERIFY(QTest::qWaitFor([&] { return !shared->secret.has_value(); }, 3000));
    QCOMPARE(settingsToken(), std::nullopt);
    QCOMPARE(readToken(tokenStore()), QString());
    // Resets the global so later tests do not see this store.
    setTokenStore(nullptr);
}

void TestTokenStore::goneContextHearsNothing()
{
    auto shared = std::make_shared<FakeKeyring::Shared>();
    shared->secret = QStringLiteral("x");
    KeyringTokenStore store(std::make_unique<FakeKeyring>(shared));
    int calls = 0;
    // page is deleted before the 1 ms timers fire, and qWait gives them time to run. Neither
    // callback may then fire, because each is tied to its context object's lifetime.
    auto* page = new QObject;
    store.read(page, [&](const QString&) { ++calls; });
    store.write("y", page, [&] { ++calls; });
    delete page;
    QTest::qWait(50);
    QCOMPARE(calls, 0);
    // The write itself still happened.
    QCOMPARE(shared->secret, std::optional<QString>("y"));
}

QTEST_GUILESS_MAIN(TestTokenStore)
#include "tst_token_store.moc"
