#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

class JsonReader;

// The user inside a signed-in session. Read tolerantly: other members are ignored.
struct CorvathNativeUserV3 {
    QString userId;
    QString email;
    std::optional<QString> displayName; // never written as null

    nlohmann::json toJson() const;
    // Throws `JsonReader::Error`.
    static CorvathNativeUserV3 fromJson(const JsonReader &reader);

    bool operator==(const CorvathNativeUserV3 &) const = default;
};

} // namespace tavrix
