#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tavrix {

// The outside identities a web sign-in can go through; the raw value is a path segment.
enum class CorvathOAuthProviderV3 { apple, google, github };

struct CorvathOAuthProviderV3Names {
    static constexpr std::array allCases{CorvathOAuthProviderV3::apple, CorvathOAuthProviderV3::google,
                                         CorvathOAuthProviderV3::github};
    static QString rawValue(CorvathOAuthProviderV3 provider);
    // Exactly one of the raw values, letter case included.
    static std::optional<CorvathOAuthProviderV3> fromRawValue(const QString &raw);
};

} // namespace tavrix
