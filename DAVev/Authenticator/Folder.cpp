#include "DAVev/Authenticator/Folder.h"

#include "DAVev/Authenticator/VaultText.h"
#include "DAVev/Core/JsonReader.h"

namespace tavrix {

nlohmann::json Folder::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    json["id"] = vaulttext::uuid(id);
    json["name"] = name.toStdString();
    vaulttext::putOptional(json, "colorTag", colorTag);
    json["sortIndex"] = sortIndex.toStdString();
    json["version"] = version;
    json["isDeleted"] = isDeleted;
    return json;
}

Folder Folder::fromJson(const JsonReader &reader)
{
    reader.expectObject();
    return {reader.member("id").uuid(), reader.string("name"), reader.optionalString("colorTag"),
            reader.string("sortIndex"), reader.integer("version"), reader.boolean("isDeleted")};
}

bool Folder::operator==(const Folder &other) const
{
    return id == other.id && vaulttext::same(name, other.name) && vaulttext::same(colorTag, other.colorTag)
        && vaulttext::same(sortIndex, other.sortIndex) && version == other.version && isDeleted == other.isDeleted;
}

} // namespace tavrix
