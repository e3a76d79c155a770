#include "DAVev/Favorites/FavoritesDocument.h"

#include "DAVev/Core/JsonReader.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"

#include <nlohmann/json.hpp>

namespace tavrix {

namespace {

nlohmann::json favoriteJson(const Favorite &favorite)
{
    nlohmann::json object = {
        {"id", favorite.id.toString(QUuid::WithoutBraces).toUpper().toStdString()},
        {"url", favorite.url.toStdString()},
        {"title", favorite.title.toStdString()},
        {"group", favorite.group.toStdString()},
        {"pinned", favorite.pinned},
        {"createdAt", favorite.createdAt},
    };
    if (favorite.cloudId)
        object["cloudId"] = favorite.cloudId->toStdString();
    return object;
}

Favorite favoriteFrom(const JsonReader &entry)
{
    Favorite favorite;
    favorite.id = entry.member("id").uuid();
    favorite.cloudId = entry.optionalString("cloudId");
    favorite.url = entry.string("url");
    favorite.title = entry.string("title");
    favorite.group = entry.string("group");
    favorite.pinned = entry.boolean("pinned");
    favorite.createdAt = entry.number("createdAt");
    return favorite;
}

} // namespace

QByteArray FavoritesDocument::encode() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const Favorite &favorite : favorites)
        list.push_back(favoriteJson(favorite));
    nlohmann::json names = nlohmann::json::array();
    for (const QString &group : groups)
        names.push_back(group.toStdString());
    return platform::JsonWriter::compact({{"favorites", std::move(list)}, {"groups", std::move(names)}});
}

FavoritesDocument FavoritesDocument::decode(const QByteArray &bytes)
{
    QString problem;
    const std::optional<nlohmann::json> parsed = platform::JsonInput::parse(bytes, &problem);
    if (!parsed)
        throw JsonReader::Error(JsonReader::Error::Kind::dataCorrupted, {}, problem);
    const JsonReader document(*parsed);
    FavoritesDocument decoded;
    for (const Favorite &favorite : document.member("favorites").elements(favoriteFrom))
        decoded.favorites << favorite;
    for (const QString &group : document.member("groups").elements([](const JsonReader &name) { return name.string(); }))
        decoded.groups << group;
    return decoded;
}

} // namespace tavrix
