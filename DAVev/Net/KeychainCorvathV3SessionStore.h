#pragma once

#include "DAVev/Net/CorvathV3SessionStore.h"
#include "DAVev/Net/CorvathV3VaultMaterialStore.h"
#include "Platform/Secrets/Keychain.h"

#include <nlohmann/json.hpp>

namespace tavrix {

namespace platform {
class Preferences;
}

// The session and the vault keys in the desktop keyring, never anywhere else. Each item lives
// in the `dataProtection` place, or in `login` when that one refuses it. A sign-out sets a
// tombstone in the preferences before it deletes, so a deletion that fails still signs out.
class KeychainCorvathV3SessionStore final : public CorvathV3SessionStore, public CorvathV3VaultMaterialStore {
public:
    static inline const QString defaultService = QStringLiteral("me.melnor.tavrix.corvath.v2");

    // `environmentID` is "production" or a 20-digit storage namespace.
    KeychainCorvathV3SessionStore(QString service, QString environmentID, platform::Preferences &invalidationDefaults,
                                  platform::Keychain &keychain);

    QString environmentID() const override { return m_environmentID; }
    const QString &sessionAccount() const { return m_sessionAccount; }
    const QString &invalidationKey() const { return m_invalidationKey; }
    static QString vaultAccount(const QString &userId, const QString &environmentID);
    static QString invalidationKey(const QString &service, const QString &environmentID);

    QCoro::Task<std::optional<CorvathNativeSessionV3>> loadSession() override;
    QCoro::Task<void> saveSession(CorvathNativeSessionV3 session) override;
    QCoro::Task<void> clearSession() override;

    QCoro::Task<std::optional<AuthenticatorVaultKeyMaterial>> loadVaultMaterial(QString userId) override;
    QCoro::Task<void> saveVaultMaterial(AuthenticatorVaultKeyMaterial material, QString userId) override;
    QCoro::Task<void> deleteVaultMaterial(QString userId) override;

private:
    QCoro::Task<std::optional<QByteArray>> read(platform::Keychain::Place place, QString account);
    // The stored JSON of `account`, from whichever place holds it.
    QCoro::Task<std::optional<nlohmann::json>> load(QString account);
    QCoro::Task<void> save(nlohmann::json value, QString account);
    QCoro::Task<void> remove(QString account);
    bool tombstoned() const;

    QString m_service;
    QString m_environmentID;
    QString m_sessionAccount;
    QString m_invalidationKey;
    platform::Preferences &m_defaults;
    platform::Keychain &m_keychain;
};

} // namespace tavrix
