#pragma once

#include "DAVev/Authenticator/Engine/OTPAccount.h"

#include <QList>

namespace tavrix {

class JsonReader;

// One authenticator entry of the vault. Dates are milliseconds since 1970 kept as the double
// they were read as, so a record read and written again is the same record.
struct VaultAccount {
    OTPAccount otp;
    std::optional<QUuid> folderId;
    QList<QUuid> tagIds;
    std::optional<QString> iconRef;
    std::optional<QString> colorTag;
    std::optional<bool> favorite;
    QString sortIndex;
    double createdAt = 0;
    double updatedAt = 0;
    qint64 version = 1;
    bool isDeleted = false;

    QUuid id() const { return otp.id; }
    bool isPinned() const { return favorite.value_or(false); }

    nlohmann::json toJson() const;
    // Throws `JsonReader::Error` for a missing required member or a value of the wrong type.
    static VaultAccount fromJson(const JsonReader &reader);

    bool operator==(const VaultAccount &other) const;
};

} // namespace tavrix
