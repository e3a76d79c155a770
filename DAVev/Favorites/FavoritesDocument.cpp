#include "DAVev/Favorites/FavoritesDocument.h"

#include "DAVev/Core/JsonReader.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"

#include <nlohmann/json.hpp>

namespace tavrix {

namespace {

// Keys in sorted order, as JsonWriter::compact writes them.
void writeFavorite(platform::JsonWriter::Stream &out, const Favorite &favorite)
{
    out.beginObject();
    if (favorite.cloudId) {
        out.key("cloudId");
        out.text(*favorite.cloudId);
    }
    out.key("createdAt");
    out.number(favorite.createdAt);
    out.key("group");
    out.text(favorite.group);
    out.key("id");
    out.text(QByteArrayView(favorite.id.toByteArray(QUuid::WithoutBraces).toUpper()));
    out.key("pinned");
    out.boolean(favorite.pinned);
    out.key("title");
    out.text(favorite.title);
    out.key("url");
    out.text(favorite.url);
    out.endObject();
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

// Streamed: a tree of every favourite would cost more than the import that made them.
QByteArray FavoritesDocument::encode() const
{
    platform::JsonWriter::Stream out;
    out.beginObject();
    out.key("favorites");
    out.beginArray();
    for (const Favorite &favorite : favorites)
        writeFavorite(out, favorite);
    for (const nlohmann::json &record : unreadFavorites.records())
        out.value(record);
    out.endArray();
    out.key("groups");
    out.beginArray();
    for (const QString &group : groups)
        out.text(group);
    for (const nlohmann::json &record : unreadGroups.records())
        out.value(record);
    out.endArray();
    out.endObject();
    return out.bytes();
}

qsizetype FavoritesDocument::encodedSize(const Favorite &favorite)
{
    platform::JsonWriter::Stream out;
    writeFavorite(out, favorite);
    return out.bytes().size() + 1;
}

qsizetype FavoritesDocument::encodedSize(const QString &group)
{
    platform::JsonWriter::Stream out;
    out.text(group);
    return out.bytes().size() + 1;
}

FavoritesDocument FavoritesDocument::decode(const QByteArray &bytes)
{
    QString problem;
    const std::optional<nlohmann::json> parsed = platform::JsonInput::parse(bytes, &problem);
    if (!parsed)
        throw JsonReader::Error(JsonReader::Error::Kind::dataCorrupted, {}, problem);
    const JsonReader document(*parsed);
    FavoritesDocument decoded;
    for (const Favorite &favorite : decoded.unreadFavorites.readEach(document.member("favorites"), favoriteFrom))
        decoded.favorites << favorite;
    for (const QString &group : decoded.unreadGroups.readEach(document.member("groups"), [](const JsonReader &name) { return name.string(); }))
        decoded.groups << group;
    return decoded;
}

} // namespace tavrix
