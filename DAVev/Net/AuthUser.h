#pragma once

#include <QString>

#include <optional>

namespace tavrix {

// The signed-in user as the account shows it.
struct AuthUser {
    QString userId;
    QString email;
    std::optional<QString> displayName;

    bool operator==(const AuthUser &) const = default;
};

} // namespace tavrix
