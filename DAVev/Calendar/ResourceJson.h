#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

// A JSON resource whose top level must be an object.
class ResourceJson {
public:
    // Nothing when the file is missing, unreadable, not JSON or not an object.
    static std::optional<nlohmann::json> readObject(const QString &path);
};

} // namespace tavrix
