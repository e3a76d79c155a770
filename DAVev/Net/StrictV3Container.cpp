#include "DAVev/Net/StrictV3Container.h"

#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace tavrix {

const JsonReader &strictV3Container(const JsonReader &value, std::initializer_list<const char *> keys)
{
    value.expectObject();
    std::vector<std::string> unknown;
    // No structured binding: clang 14, which builds the fuzz targets, cannot capture one.
    for (const auto &member : value.value().items()) {
        const std::string &name = member.key();
        if (std::none_of(keys.begin(), keys.end(), [&](const char *key) { return name == key; }))
            unknown.push_back(name);
    }
    if (unknown.empty())
        return value;
    std::sort(unknown.begin(), unknown.end());
    QStringList quoted;
    for (const std::string &name : unknown)
        quoted << QString::fromStdString(nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    value.fail(JsonReader::Error::Kind::dataCorrupted,
               QStringLiteral("Unexpected V3 response fields: [") + quoted.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

} // namespace tavrix
