#pragma once

#include "DAVev/Net/CorvathV3APIError.h"

#include <exception>
#include <optional>

namespace tavrix {

// The one failure of the vault sync engine.
class AuthenticatorV3SyncError : public std::exception {
public:
    enum class Case { api, encryptionSetupRequired, recoveryKeyRequired, invalidRecoveryKey, conflict, crypto };

    static AuthenticatorV3SyncError api(CorvathV3APIError error) { return AuthenticatorV3SyncError(Case::api, std::move(error)); }
    static AuthenticatorV3SyncError of(Case value) { return AuthenticatorV3SyncError(value, std::nullopt); }
    // A keyring failure keeps its status, so the user can be told what to start or unlock.
    static AuthenticatorV3SyncError crypto(std::optional<qint32> keyringStatus = std::nullopt);

    Case value() const { return m_case; }
    const std::optional<CorvathV3APIError> &apiError() const { return m_api; }
    std::optional<qint32> keyringStatus() const { return m_keyringStatus; }
    // The case and what it carries that is safe to log: status, problem code and request id.
    QString diagnostic() const;

    // The keyring status is a cause, not part of the error's identity.
    bool operator==(const AuthenticatorV3SyncError &other) const { return m_case == other.m_case && m_api == other.m_api; }
    const char *what() const noexcept override { return "vault sync error"; }

private:
    AuthenticatorV3SyncError(Case value, std::optional<CorvathV3APIError> api) : m_case(value), m_api(std::move(api)) {}

    Case m_case;
    std::optional<CorvathV3APIError> m_api;
    std::optional<qint32> m_keyringStatus;
};

} // namespace tavrix
