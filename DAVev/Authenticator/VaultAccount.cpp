#include "DAVev/Authenticator/VaultAccount.h"

#include "DAVev/Authenticator/VaultText.h"
#include "DAVev/Core/JsonReader.h"

namespace tavrix {

nlohmann::json VaultAccount::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    json["otp"] = nlohmann::json(otp.toJson());
    if (folderId)
        json["folderId"] = vaulttext::uuid(*folderId);
    json["tagIds"] = nlohmann::json::array();
    for (const QUuid &tag : tagIds)
        json["tagIds"].push_back(vaulttext::uuid(tag));
    vaulttext::putOptional(json, "iconRef", iconRef);
    vaulttext::putOptional(json, "colorTag", colorTag);
    if (favorite)
        json["favorite"] = *favorite;
    json["sortIndex"] = sortIndex.toStdString();
    json["createdAt"] = createdAt;
    json["updatedAt"] = updatedAt;
    json["version"] = version;
    json["isDeleted"] = isDeleted;
    return json;
}

VaultAccount VaultAccount::fromJson(const JsonReader &reader)
{
    reader.expectObject();
    const JsonReader otpReader = reader.member("otp");
    const auto otp = OTPAccount::fromJson(otpReader.value());
    if (!otp)
        otpReader.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Not a one-time-password account."));
    VaultAccount account;
    account.otp = *otp;
    if (const auto folder = reader.optionalMember("folderId"))
        account.folderId = folder->uuid();
    for (const QUuid &tag : reader.member("tagIds").elements([](const JsonReader &r) { return r.uuid(); }))
        account.tagIds.append(tag);
    account.iconRef = reader.optionalString("iconRef");
    account.colorTag = reader.optionalString("colorTag");
    if (const auto favorite = reader.optionalMember("favorite"))
        account.favorite = favorite->boolean();
    account.sortIndex = reader.string("sortIndex");
    account.createdAt = reader.number("createdAt");
    account.updatedAt = reader.number("updatedAt");
    account.version = reader.integer("version");
    account.isDeleted = reader.boolean("isDeleted");
    return account;
}

bool VaultAccount::operator==(const VaultAccount &other) const
{
    return otp == other.otp && folderId == other.folderId && tagIds == other.tagIds
        && vaulttext::same(iconRef, other.iconRef) && vaulttext::same(colorTag, other.colorTag)
        && favorite == other.favorite && vaulttext::same(sortIndex, other.sortIndex) && createdAt == other.createdAt
        && updatedAt == other.updatedAt && version == other.version && isDeleted == other.isDeleted;
}

} // namespace tavrix
