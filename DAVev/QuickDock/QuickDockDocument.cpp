#include "DAVev/QuickDock/QuickDockDocument.h"

#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Files/Utf8.h"

namespace tavrix {

namespace {

std::optional<QuickDockItem> itemFromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto member = value.find("path");
    if (member == value.end() || !member->is_string())
        return std::nullopt;
    return QuickDockItem{platform::Utf8::text(member->get_ref<const std::string &>())};
}

} // namespace

QByteArray QuickDockDocument::encode(const QList<QuickDockItem> &items)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QuickDockItem &item : items)
        array.push_back({{"path", item.path.toStdString()}});
    return platform::JsonWriter::compact(array);
}

std::optional<QList<QuickDockItem>> QuickDockDocument::decode(const QByteArray &bytes)
{
    const std::optional<nlohmann::json> document = platform::JsonInput::parse(bytes);
    if (!document || !document->is_array())
        return std::nullopt;
    QList<QuickDockItem> items;
    for (const nlohmann::json &element : *document) {
        auto item = itemFromJson(element);
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}

} // namespace tavrix
