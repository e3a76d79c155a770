#pragma once

#include <exception>

namespace tavrix {

// The one failure of the vault cryptography; the underlying library's errors never leave it.
class AuthenticatorVaultCryptoError : public std::exception {
public:
    enum class Case { invalidEnvelope, invalidKeyMaterial, invalidRecoveryKey, authenticationFailed, encodingFailed, randomGenerationFailed };

    explicit AuthenticatorVaultCryptoError(Case value) : m_case(value) {}

    Case value() const { return m_case; }
    bool operator==(const AuthenticatorVaultCryptoError &other) const { return m_case == other.m_case; }
    const char *what() const noexcept override;

private:
    Case m_case;
};

} // namespace tavrix
