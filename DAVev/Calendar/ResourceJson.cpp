#include "DAVev/Calendar/ResourceJson.h"

#include <QFile>

namespace tavrix {

std::optional<nlohmann::json> ResourceJson::readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto document = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    return document;
}

} // namespace tavrix
