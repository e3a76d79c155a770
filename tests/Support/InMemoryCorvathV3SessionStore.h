#pragma once

#include "DAVev/Net/CorvathV3SessionStore.h"
#include "DAVev/Net/CorvathV3VaultMaterialStore.h"

#include <map>
#include <mutex>

namespace tavrix::test {

// Both store protocols in memory, for tests of their users only: the product keeps secrets in
// the keyring and nowhere else.
class InMemoryCorvathV3SessionStore final : public CorvathV3SessionStore, public CorvathV3VaultMaterialStore {
public:
    explicit InMemoryCorvathV3SessionStore(std::optional<CorvathNativeSessionV3> session = {},
                                           QString environmentID = QStringLiteral("production"))
        : m_environmentID(std::move(environmentID)), m_session(std::move(session))
    {
    }

    QString environmentID() const override { return m_environmentID; }

    QCoro::Task<std::optional<CorvathNativeSessionV3>> loadSession() override
    {
        std::lock_guard lock(m_mutex);
        co_return m_session;
    }
    QCoro::Task<void> saveSession(CorvathNativeSessionV3 session) override
    {
        std::lock_guard lock(m_mutex);
        m_session = std::move(session);
        co_return;
    }
    QCoro::Task<void> clearSession() override
    {
        std::lock_guard lock(m_mutex);
        m_session.reset();
        co_return;
    }

    QCoro::Task<std::optional<AuthenticatorVaultKeyMaterial>> loadVaultMaterial(QString userId) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_vaultMaterial.find(userId);
        co_return found == m_vaultMaterial.end() ? std::nullopt : std::optional(found->second);
    }
    QCoro::Task<void> saveVaultMaterial(AuthenticatorVaultKeyMaterial material, QString userId) override
    {
        std::lock_guard lock(m_mutex);
        m_vaultMaterial.insert_or_assign(userId, std::move(material));
        co_return;
    }
    QCoro::Task<void> deleteVaultMaterial(QString userId) override
    {
        std::lock_guard lock(m_mutex);
        m_vaultMaterial.erase(userId);
        co_return;
    }

private:
    std::mutex m_mutex;
    QString m_environmentID;
    std::optional<CorvathNativeSessionV3> m_session;
    std::map<QString, AuthenticatorVaultKeyMaterial> m_vaultMaterial;
};

} // namespace tavrix::test
