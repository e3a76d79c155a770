#include "DAVev/Authenticator/Tag.h"

#include "DAVev/Authenticator/VaultText.h"
#include "DAVev/Core/JsonReader.h"

namespace tavrix {

nlohmann::json Tag::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    json["id"] = vaulttext::uuid(id);
    json["name"] = name.toStdString();
    vaulttext::putOptional(json, "colorTag", colorTag);
    json["version"] = version;
    json["isDeleted"] = isDeleted;
    return json;
}

Tag Tag::fromJson(const JsonReader &reader)
{
    reader.expectObject();
    return {reader.member("id").uuid(), reader.string("name"), reader.optionalString("colorTag"),
            reader.integer("version"), reader.boolean("isDeleted")};
}

bool Tag::operator==(const Tag &other) const
{
    return id == other.id && vaulttext::same(name, other.name) && vaulttext::same(colorTag, other.colorTag)
        && version == other.version && isDeleted == other.isDeleted;
}

} // namespace tavrix
