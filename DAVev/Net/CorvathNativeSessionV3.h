#pragma once

#include "DAVev/Net/CorvathNativeUserV3.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace tavrix {

class JsonReader;

// The signed-in session, as the sign-in client makes it and the keyring keeps it. Read
// tolerantly, so a record of an older version still decodes; `isUsable` then refuses it.
struct CorvathNativeSessionV3 {
    static constexpr qint64 currentProtocolVersion = 3;

    qint64 protocolVersion = 0;
    QString identityType;
    QString accessToken;
    qint64 accessExpiresAt = 0;
    QString refreshToken;
    qint64 refreshExpiresAt = 0;
    QString clientId;
    QString audience;
    QString environment = QStringLiteral("production");
    CorvathNativeUserV3 user;

    // All ten members, always.
    nlohmann::json toJson() const;
    // Throws `JsonReader::Error`.
    static CorvathNativeSessionV3 fromJson(const JsonReader &reader);

    // The seven rules every holder of a session applies before using it for `environmentID`.
    bool isUsable(const QString &environmentID) const;
    // 43 characters of the URL-safe Base64 alphabet: tokens, states and codes.
    static bool isTokenShaped(const QString &text);

    bool operator==(const CorvathNativeSessionV3 &) const = default;
};

} // namespace tavrix
