#pragma once

#include "DAVev/Net/CorvathNativeUserV3.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

class JsonReader;

// The bodies the sign-in client sends. Absent optional members are left out, never null.

struct PasswordLoginRequest {
    QString email;
    QString password;
    nlohmann::json toJson() const;
};

struct NativeAuthorizationRequest {
    QString clientId;
    QString redirectUri;
    QString codeChallenge;
    QString codeChallengeMethod;
    QString state;
    nlohmann::json toJson() const;
};

struct TokenRequest {
    QString grantType;
    QString clientId;
    std::optional<QString> redirectUri;
    std::optional<QString> code;
    std::optional<QString> codeVerifier;
    std::optional<QString> refreshToken;
    nlohmann::json toJson() const;
};

struct RevokeRequest {
    QString clientId;
    QString refreshToken;
    nlohmann::json toJson() const;
};

// The answers it reads. Every `fromJson` throws `JsonReader::Error`; strict ones refuse members
// they do not list.

// Tolerant.
struct BrowserLoginData {
    CorvathNativeUserV3 user;
    static BrowserLoginData fromJson(const JsonReader &reader);
};

// Tolerant.
struct NativeAuthorizationData {
    QString redirectUri;
    qint64 expiresIn = 0;
    static NativeAuthorizationData fromJson(const JsonReader &reader);
};

// Strict.
struct TokenData {
    QString tokenType;
    QString accessToken;
    qint64 expiresIn = 0;
    QString refreshToken;
    qint64 refreshExpiresIn = 0;
    QString clientId;
    QString audience;
    QString identityType;
    static TokenData fromJson(const JsonReader &reader);
};

// Strict; the two timestamps are only checked for their form.
struct UserV3Data {
    QString userId;
    QString email;
    QString displayName;
    static UserV3Data fromJson(const JsonReader &reader);
};

// Strict.
struct NativeIdentityTokenV3Data {
    QString clientId;
    QString audience;
    qint64 issuedAt = 0;
    qint64 expiresAt = 0;
    static NativeIdentityTokenV3Data fromJson(const JsonReader &reader);
};

// Strict.
struct NativeIdentityV3Data {
    UserV3Data user;
    NativeIdentityTokenV3Data token;
    static NativeIdentityV3Data fromJson(const JsonReader &reader);
};

} // namespace tavrix
