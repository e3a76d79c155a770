#include "DAVev/Authenticator/AuthenticatorVaultCryptoError.h"

namespace tavrix {

const char *AuthenticatorVaultCryptoError::what() const noexcept
{
    switch (m_case) {
    case Case::invalidEnvelope:
        return "invalidEnvelope";
    case Case::invalidKeyMaterial:
        return "invalidKeyMaterial";
    case Case::invalidRecoveryKey:
        return "invalidRecoveryKey";
    case Case::authenticationFailed:
        return "authenticationFailed";
    case Case::encodingFailed:
        return "encodingFailed";
    case Case::randomGenerationFailed:
        return "randomGenerationFailed";
    }
    return "unknown";
}

} // namespace tavrix
