#include "DAVev/Net/CorvathOAuthProviderV3.h"

namespace tavrix {

QString CorvathOAuthProviderV3Names::rawValue(CorvathOAuthProviderV3 provider)
{
    switch (provider) {
    case CorvathOAuthProviderV3::apple: return QStringLiteral("apple");
    case CorvathOAuthProviderV3::google: return QStringLiteral("google");
    case CorvathOAuthProviderV3::github: return QStringLiteral("github");
    }
    return {};
}

std::optional<CorvathOAuthProviderV3> CorvathOAuthProviderV3Names::fromRawValue(const QString &raw)
{
    for (const CorvathOAuthProviderV3 provider : allCases) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

} // namespace tavrix
