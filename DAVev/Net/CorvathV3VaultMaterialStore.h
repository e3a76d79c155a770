#pragma once

#include "DAVev/Net/AuthenticatorVaultKeyMaterial.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tavrix {

// Where each user's vault keys persist, per environment. Failures are thrown as
// `CorvathV3SecureStoreError`; signing out leaves the keys in place.
class CorvathV3VaultMaterialStore {
public:
    virtual ~CorvathV3VaultMaterialStore() = default;

    virtual QCoro::Task<std::optional<AuthenticatorVaultKeyMaterial>> loadVaultMaterial(QString userId) = 0;
    virtual QCoro::Task<void> saveVaultMaterial(AuthenticatorVaultKeyMaterial material, QString userId) = 0;
    virtual QCoro::Task<void> deleteVaultMaterial(QString userId) = 0;
};

} // namespace tavrix
