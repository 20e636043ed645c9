#include "core/account/token_store.h"

#include "core/settings/store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace zorvu {

namespace {

std::unique_ptr<TokenStore>& storeSlot()
{
    static std::unique_ptr<TokenStore> store;
    return store;
}

// Calls back only while the caller's context object lives.
template <typename Fn>
auto guardedBy(QObject* context, Fn fn)
{
    return [context = QPointer<QObject>(context), had = context != nullptr, fn = std::move(fn)](auto&&... args) {
        if (fn && (!had || context))
            fn(std::forward<decltype(args)>(args)...);
    };
}

} // namespace

KeyringTokenStore::KeyringTokenStore(std::unique_ptr<Keyring> keyring) : m_keyring(std::move(keyring)) {}

void KeyringTokenStore::read(QObject* context, std::function<void(const QString&)> done)
{
    auto reply = guardedBy(context, std::move(done));
    auto fromSettings = [] { return Store::getInstance().string(StoreKeys::token); };
    if (!m_keyringUsable || !m_keyring) {
        // Later, like every other answer.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [reply, fromSettings] { reply(fromSettings()); },
                                  Qt::QueuedConnection);
        return;
    }
    m_keyring->read(nullptr, [this, reply, fromSettings](Keyring::Status status, const QString& secret) {
        if (status == Keyring::Status::Unavailable)
            m_keyringUsable = false;
        // A token written while no keyring ran is still in the settings.
        reply(status == Keyring::Status::Ok && !secret.isEmpty() ? secret : fromSettings());
    });
}

void KeyringTokenStore::write(const QString& token, QObject* context, std::function<void()> done)
{
    auto reply = guardedBy(context, std::move(done));
    if (token.isEmpty()) {
        Store::getInstance().remove(StoreKeys::token);
        if (!m_keyringUsable || !m_keyring) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [reply] { reply(); }, Qt::QueuedConnection);
            return;
        }
        m_keyring->remove(nullptr, [this, reply](Keyring::Status status) {
            if (status == Keyring::Status::Unavailable)
                m_keyringUsable = false;
            reply();
        });
        return;
    }
    if (!m_keyringUsable || !m_keyring) {
        Store::getInstance().setString(StoreKeys::token, token);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [reply] { reply(); }, Qt::QueuedConnection);
        return;
    }
    m_keyring->write(token, nullptr, [this, token, reply](Keyring::Status status) {
        if (status == Keyring::Status::Ok) {
            // The file keeps no copy once the keyring holds the token.
            Store::getInstance().remove(StoreKeys::token);
        } else {
            if (status == Keyring::Status::Unavailable)
                m_keyringUsable = false;
            Store::getInstance().setString(StoreKeys::token, token);
        }
        reply();
    });
}

TokenStore& tokenStore()
{
    auto& slot = storeSlot();
    if (!slot)
        slot = std::make_unique<KeyringTokenStore>(makeSystemKeyring());
    return *slot;
}

void setTokenStore(std::unique_ptr<TokenStore> store)
{
    storeSlot() = std::move(store);
}

void clearStoredToken()
{
    tokenStore().write(QString(), nullptr, {});
}

} // namespace zorvu
