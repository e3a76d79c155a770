#pragma once

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

class JsonReader;

// A label accounts can carry. Tags arrive with a vault and are carried unchanged.
struct Tag {
    QUuid id;
    QString name;
    std::optional<QString> colorTag;
    qint64 version = 1;
    bool isDeleted = false;

    nlohmann::json toJson() const;
    // Throws `JsonReader::Error`.
    static Tag fromJson(const JsonReader &reader);

    bool operator==(const Tag &other) const;
};

} // namespace tavrix
