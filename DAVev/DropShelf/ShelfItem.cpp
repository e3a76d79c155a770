#include "DAVev/DropShelf/ShelfItem.h"

#include "DAVev/Core/JsonReader.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

namespace {

struct KindKeys {
    ShelfItem::Kind kind;
    const char *name;
    const char *inner;
};

constexpr KindKeys kindKeys[] = {
    {ShelfItem::Kind::file, "file", "path"},
    {ShelfItem::Kind::text, "text", "_0"},
    {ShelfItem::Kind::image, "image", "blob"},
};

const KindKeys &keysOf(ShelfItem::Kind kind)
{
    for (const KindKeys &keys : kindKeys)
        if (keys.kind == kind)
            return keys;
    return kindKeys[0];
}

ShelfItem decodeItem(const JsonReader &entry)
{
    const JsonReader idValue = entry.member("id");
    const QUuid id = QUuid::fromString(idValue.string());
    if (id.isNull())
        throw JsonReader::Error(JsonReader::Error::Kind::dataCorrupted, idValue.path(), QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    const JsonReader kind = entry.member("kind");
    const KindKeys *found = nullptr;
    int count = 0;
    for (const KindKeys &keys : kindKeys) {
        if (kind.contains(keys.name)) {
            found = &keys;
            ++count;
        }
    }
    if (count != 1)
        throw JsonReader::Error(JsonReader::Error::Kind::typeMismatch, kind.path(), QStringLiteral("Invalid number of keys found, expected one."));
    return {id, found->kind, kind.member(found->name).member(found->inner).string()};
}

} // namespace

QByteArray ShelfItem::encodeList(const QList<ShelfItem> &items, const UnreadRecords &unread)
{
    nlohmann::json list = nlohmann::json::array();
    for (const ShelfItem &item : items) {
        const KindKeys &keys = keysOf(item.kind);
        list.push_back({{"id", item.id.toString(QUuid::WithoutBraces).toUpper().toStdString()},
                        {"kind", {{keys.name, {{keys.inner, item.value.toStdString()}}}}}});
    }
    unread.appendTo(list);
    return platform::JsonWriter::compact(list);
}

QList<ShelfItem> ShelfItem::decodeList(const QByteArray &bytes, UnreadRecords *unread)
{
    const nlohmann::json document = JsonReader::parse(bytes);
    UnreadRecords discarded;
    QList<ShelfItem> items;
    for (ShelfItem &item : (unread ? *unread : discarded).readEach(JsonReader(document), &decodeItem))
        items << std::move(item);
    return items;
}

std::optional<QStringList> ShelfItem::blobNamesIn(const QByteArray &bytes)
{
    const nlohmann::json list = platform::JsonInput::parse(bytes).value_or(nullptr);
    if (!list.is_array())
        return std::nullopt;
    QStringList names;
    for (const nlohmann::json &entry : list) {
        if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_object())
            continue;
        const nlohmann::json &kind = entry["kind"];
        if (kind.contains("image") && kind["image"].is_object() && kind["image"].contains("blob") && kind["image"]["blob"].is_string())
            names << QString::fromStdString(kind["image"]["blob"].get<std::string>());
    }
    return names;
}

} // namespace tavrix
