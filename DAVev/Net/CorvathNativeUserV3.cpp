#include "DAVev/Net/CorvathNativeUserV3.h"

#include "DAVev/Core/JsonReader.h"

namespace tavrix {

nlohmann::json CorvathNativeUserV3::toJson() const
{
    nlohmann::json json{{"userId", userId.toStdString()}, {"email", email.toStdString()}};
    if (displayName)
        json["displayName"] = displayName->toStdString();
    return json;
}

CorvathNativeUserV3 CorvathNativeUserV3::fromJson(const JsonReader &reader)
{
    CorvathNativeUserV3 user{reader.string("userId"), reader.string("email"), std::nullopt};
    if (const auto name = reader.optionalMember("displayName"))
        user.displayName = name->string();
    return user;
}

} // namespace tavrix
