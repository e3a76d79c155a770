#pragma once

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

class JsonReader;

// A folder of the vault that accounts are filed in. Its `sortIndex` is carried, not used.
struct Folder {
    QUuid id;
    QString name;
    std::optional<QString> colorTag;
    QString sortIndex;
    qint64 version = 1;
    bool isDeleted = false;

    nlohmann::json toJson() const;
    // Throws `JsonReader::Error`.
    static Folder fromJson(const JsonReader &reader);

    bool operator==(const Folder &other) const;
};

} // namespace tavrix
