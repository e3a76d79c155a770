#include "Platform/Runtime/PreferencesDocument.h"

#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Files/Utf8.h"

namespace tavrix::platform {

namespace {

using nlohmann::json;

// Each value is stored with its type so that reading never guesses: {"type": …, "value": …}.
json encodeValue(const Preferences::Value &value)
{
    return std::visit(
        [](const auto &v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return {{"type", "bool"}, {"value", v}};
            else if constexpr (std::is_same_v<T, qint64>)
                return {{"type", "int"}, {"value", static_cast<std::int64_t>(v)}};
            else if constexpr (std::is_same_v<T, double>)
                return {{"type", "double"}, {"value", v}};
            else if constexpr (std::is_same_v<T, QString>)
                return {{"type", "string"}, {"value", v.toStdString()}};
            else if constexpr (std::is_same_v<T, QByteArray>)
                return {{"type", "data"}, {"value", v.toBase64().toStdString()}};
            else {
                json list = json::array();
                for (const QString &item : v)
                    list.push_back(item.toStdString());
                return {{"type", "strings"}, {"value", list}};
            }
        },
        value);
}

std::optional<Preferences::Value> decodeValue(const json &entry)
{
    if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") || !entry["type"].is_string())
        return std::nullopt;
    const std::string type = entry["type"].get<std::string>();
    const json &v = entry["value"];
    if (type == "bool" && v.is_boolean())
        return Preferences::Value(v.get<bool>());
    if (type == "int" && v.is_number_integer())
        return Preferences::Value(static_cast<qint64>(v.get<std::int64_t>()));
    if (type == "double" && v.is_number())
        return Preferences::Value(v.get<double>());
    if (type == "string" && v.is_string())
        return Preferences::Value(Utf8::text(v.get_ref<const std::string &>()));
    if (type == "data" && v.is_string())
        return Preferences::Value(QByteArray::fromBase64(QByteArray::fromStdString(v.get<std::string>())));
    if (type == "strings" && v.is_array()) {
        QStringList list;
        for (const json &item : v) {
            if (!item.is_string())
                return std::nullopt;
            list << Utf8::text(item.get_ref<const std::string &>());
        }
        return Preferences::Value(list);
    }
    return std::nullopt;
}

} // namespace

QByteArray PreferencesDocument::encode(const Values &values, const Unknown &unknown)
{
    json document = json::object();
    for (const auto &[key, entry] : unknown)
        document[key.toStdString()] = json::parse(entry.constBegin(), entry.constEnd());
    for (const auto &[key, value] : values)
        document[key.toStdString()] = encodeValue(value);
    // Entries kept unread must come back as they were, a whole double as a double.
    return JsonWriter::pretty(document, JsonWriter::Floats::marked);
}

std::optional<PreferencesDocument::Values> PreferencesDocument::decode(const QByteArray &bytes, Unknown *unknown)
{
    const std::optional<json> document = JsonInput::parse(bytes);
    if (!document || !document->is_object())
        return std::nullopt;
    Values values;
    for (const auto &[key, entry] : document->items()) {
        if (auto value = decodeValue(entry))
            values.emplace(Utf8::text(key), std::move(*value));
        else if (unknown)
            unknown->emplace(Utf8::text(key), QByteArray::fromStdString(entry.dump()));
    }
    return values;
}

} // namespace tavrix::platform
