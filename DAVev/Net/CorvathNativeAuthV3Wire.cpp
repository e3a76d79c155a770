#include "DAVev/Net/CorvathNativeAuthV3Wire.h"

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Net/StrictV3Container.h"
#include "DAVev/Net/UserTimestampV3Wire.h"

namespace tavrix {

namespace {

void putIfPresent(nlohmann::json &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json[key] = value->toStdString();
}

void checkTimestamp(const JsonReader &reader, const char *key)
{
    if (const auto member = reader.optionalMember(key))
        UserTimestampV3Wire::fromJson(*member);
}

} // namespace

nlohmann::json PasswordLoginRequest::toJson() const
{
    return {{"email", email.toStdString()}, {"password", password.toStdString()}};
}

nlohmann::json NativeAuthorizationRequest::toJson() const
{
    return {{"clientId", clientId.toStdString()},
            {"redirectUri", redirectUri.toStdString()},
            {"codeChallenge", codeChallenge.toStdString()},
            {"codeChallengeMethod", codeChallengeMethod.toStdString()},
            {"state", state.toStdString()}};
}

nlohmann::json TokenRequest::toJson() const
{
    nlohmann::json json{{"grantType", grantType.toStdString()}, {"clientId", clientId.toStdString()}};
    putIfPresent(json, "redirectUri", redirectUri);
    putIfPresent(json, "code", code);
    putIfPresent(json, "codeVerifier", codeVerifier);
    putIfPresent(json, "refreshToken", refreshToken);
    return json;
}

nlohmann::json RevokeRequest::toJson() const
{
    return {{"clientId", clientId.toStdString()}, {"refreshToken", refreshToken.toStdString()}};
}

BrowserLoginData BrowserLoginData::fromJson(const JsonReader &reader)
{
    return {CorvathNativeUserV3::fromJson(reader.member("user"))};
}

NativeAuthorizationData NativeAuthorizationData::fromJson(const JsonReader &reader)
{
    return {reader.string("redirectUri"), reader.integer("expiresIn")};
}

TokenData TokenData::fromJson(const JsonReader &value)
{
    const JsonReader &reader = strictV3Container(value, {"tokenType", "accessToken", "expiresIn", "refreshToken",
                                                         "refreshExpiresIn", "clientId", "audience", "identityType"});
    return {reader.string("tokenType"),        reader.string("accessToken"), reader.integer("expiresIn"),
            reader.string("refreshToken"),     reader.integer("refreshExpiresIn"), reader.string("clientId"),
            reader.string("audience"),         reader.string("identityType")};
}

UserV3Data UserV3Data::fromJson(const JsonReader &value)
{
    const JsonReader &reader = strictV3Container(value, {"userId", "email", "displayName", "emailVerified", "status",
                                                         "providers", "hasPassword", "createdAt", "lastLoginAt"});
    UserV3Data user{reader.string("userId"), reader.string("email"), reader.string("displayName")};
    reader.boolean("emailVerified");
    reader.string("status");
    const JsonReader providers = reader.member("providers");
    for (std::size_t index = 0; index < providers.arraySize(); ++index)
        providers.element(index).string();
    reader.boolean("hasPassword");
    checkTimestamp(reader, "createdAt");
    checkTimestamp(reader, "lastLoginAt");
    return user;
}

NativeIdentityTokenV3Data NativeIdentityTokenV3Data::fromJson(const JsonReader &value)
{
    const JsonReader &reader = strictV3Container(value, {"clientId", "audience", "issuedAt", "expiresAt"});
    return {reader.string("clientId"), reader.string("audience"), reader.integer("issuedAt"), reader.integer("expiresAt")};
}

NativeIdentityV3Data NativeIdentityV3Data::fromJson(const JsonReader &value)
{
    const JsonReader &reader = strictV3Container(value, {"user", "token"});
    return {UserV3Data::fromJson(reader.member("user")), NativeIdentityTokenV3Data::fromJson(reader.member("token"))};
}

} // namespace tavrix
