#include "DAVev/Calendar/ResourceJson.h"

#include "Platform/Files/JsonInput.h"

#include <QFile>

namespace tavrix {

std::optional<nlohmann::json> ResourceJson::readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto document = platform::JsonInput::parse(file.readAll());
    if (!document || !document->is_object())
        return std::nullopt;
    return document;
}

} // namespace tavrix
