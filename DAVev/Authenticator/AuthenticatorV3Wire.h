#pragma once

#include "DAVev/Authenticator/AuthenticatorV3Transport.h"

namespace tavrix {

class JsonReader;

// The reply documents of the vault endpoints, read strictly: an undeclared member, a missing
// one or a wrong type throws `JsonReader::Error`. Values are checked by the endpoints.
struct VaultMetaWire {
    AuthenticatorV3Meta meta;
    static VaultMetaWire fromJson(const JsonReader &reader);
};

struct VaultDataWire {
    AuthenticatorV3Meta meta;
    std::optional<AuthenticatorVaultEnvelope> envelope;
    static VaultDataWire fromJson(const JsonReader &reader);
};

struct VaultLegacyWire {
    bool exists = false;
    std::optional<VaultSyncSnapshot> vault;
    std::optional<qint64> updatedAt;
    std::optional<qint64> vaultBytes;
    static VaultLegacyWire fromJson(const JsonReader &reader);
    // The legacy vault counts its dates in seconds from 2001; the records keep Unix milliseconds.
    static VaultSyncSnapshot legacySnapshot(const JsonReader &vault);
};

struct VaultPutWire {
    AuthenticatorV3PutResult result;
    static VaultPutWire fromJson(const JsonReader &reader);
};

} // namespace tavrix
