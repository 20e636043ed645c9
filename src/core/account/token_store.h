#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zorvu {

// Where the login token is kept between runs. Every answer comes later on the calling
// (interface) thread, and only while the context object lives.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    // The stored token, "" when none.
    virtual void read(QObject* context, std::function<void(const QString& token)> done) = 0;
    // Stores the token; "" removes it from every place it may be kept.
    virtual void write(const QString& token, QObject* context, std::function<void()> done) = 0;
};

// A secret store of the system, seen through one key.
class Keyring {
public:
    enum class Status { Ok, NotFound, Unavailable };
    virtual ~Keyring() = default;
    virtual void read(std::function<void(Status, const QString& secret)> done) = 0;
    virtual void write(const QString& secret, std::function<void(Status)> done) = 0;
    virtual void remove(std::function<void(Status)> done) = 0;
};

// The system keyring through QtKeychain; its calls run on a thread of their own, since
// finding the keyring may wait on the session bus.
std::unique_ptr<Keyring> makeSystemKeyring();

// The keyring first; where it cannot be used, the settings file (StoreKeys::token, 0600).
// Once the keyring reported itself unusable it is not asked again in this run.
class KeyringTokenStore final : public TokenStore {
public:
    explicit KeyringTokenStore(std::unique_ptr<Keyring> keyring);
    void read(QObject* context, std::function<void(const QString&)> done) override;
    void write(const QString& token, QObject* context, std::function<void()> done) override;

private:
    std::unique_ptr<Keyring> m_keyring;
    bool m_keyringUsable;   // false without a keyring, or once it said it cannot be used
};

// The process-wide store: the system keyring with the settings fallback, unless replaced.
TokenStore& tokenStore();
void setTokenStore(std::unique_ptr<TokenStore> store);

// For the "clear" start-up argument: removes the token from the keyring and the settings;
// `done` runs once the keyring has answered.
void clearStoredToken(std::function<void()> done = {});

} // namespace zorvu
