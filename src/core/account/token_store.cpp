/*
 * Keeps the login token in a keyring when one answers, and in the settings store otherwise, behind
 * one process-wide TokenStore that tokenStore() builds on first use. Every reply is wrapped by
 * guardedBy with the caller's context. Answers that never reach the keyring are queued on the
 * application object, so they also arrive after the call returns. Once the keyring reports
 * Unavailable, m_keyringUsable turns false, and from then on read and write go straight to the
 * settings.
 */
#include "core/account/token_store.h"

#include "core/guarded_by.h"
#include "core/settings/store.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace zorvu {

namespace {

// A function-local static, so the slot exists on first use; setTokenStore fills it before
// tokenStore() would build the default.
std::unique_ptr<TokenStore>& storeSlot()
{
    static std::unique_ptr<TokenStore> store;
    return store;
}

// Answers without the keyring come later too, like every other answer.
template <typename Fn>
void answerLater(Fn fn)
{
    // Queued on the application object, so the callback runs on the next turn of its event loop,
    // never inside the caller's own call.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

} // namespace

KeyringTokenStore::KeyringTokenStore(std::unique_ptr<Keyring> keyring)
    : m_keyring(std::move(keyring)), m_keyringUsable(m_keyring != nullptr)
{
}

void KeyringTokenStore::read(QObject* context, std::function<void(const QString&)> done)
{
    auto reply = guardedBy(context, std::move(done));
    auto fromSettings = [] { return Store::getInstance().string(StoreKeys::token); };
    if (!m_keyringUsable) {
        answerLater([reply, fromSettings] { reply(fromSettings()); });
        return;
    }
    // Only an Ok status with a non-empty secret is used; NotFound, Unavailable or an empty secret
    // all answer with the settings value, which may itself be "".
    m_keyring->read([this, reply, fromSettings](Keyring::Status status, const QString& secret) {
        if (status == Keyring::Status::Unavailable)
            m_keyringUsable = false;
        // A token written while no keyring ran is still in the settings.
        reply(status == Keyring::Status::Ok && !secret.isEmpty() ? secret : fromSettings());
    });
}

void KeyringTokenStore::write(const QString& token, QObject* context, std::function<void()> done)
{
    auto reply = guardedBy(context, std::move(done));
    // The settings entry is removed at once; the reply waits for the keyring's removal whatever
    // status it reports.
    if (token.isEmpty()) {
        Store::getInstance().remove(StoreKeys::token);
        if (!m_keyringUsable) {
            answerLater([reply] { reply(); });
            return;
        }
        m_keyring->remove([this, reply](Keyring::Status status) {
            if (status == Keyring::Status::Unavailable)
                m_keyringUsable = false;
            reply();
        });
        return;
    }
    if (!m_keyringUsable) {
        Store::getInstance().setString(StoreKeys::token, token);
        answerLater([reply] { reply(); });
        return;
    }
    m_keyring->write(token, [this, token, reply](Keyring::Status status) {
        // A write the keyring refuses with NotFound lands in the settings too, but only
        // Unavailable stops later keyring calls.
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
    // Built lazily with the system keyring unless setTokenStore already filled the slot.
    if (!slot)
        slot = std::make_unique<KeyringTokenStore>(makeSystemKeyring());
    return *slot;
}

void setTokenStore(std::unique_ptr<TokenStore> store)
{
    storeSlot() = std::move(store);
}

void clearStoredToken(std::function<void()> done)
{
    // The empty token sends write down its removal path: settings first, then the keyring.
    tokenStore().write(QString(), nullptr, std::move(done));
}

} // namespace zorvu
