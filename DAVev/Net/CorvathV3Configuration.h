#pragma once

#include "DAVev/Net/CorvathV3Environment.h"

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace tavrix {

namespace platform {
class Bundle;
}

// Selects the web-service environment from the bundle's keys and the process environment.
// There is no default: a configuration that names no valid deployment stops the start.
class CorvathV3Configuration {
public:
    enum class ConfigurationError { invalidMode, missingOrigin, unsafeOrigin, productionOriginInNonProduction };
    using Result = std::variant<CorvathV3Environment, ConfigurationError>;

    static const QUrl &productionBaseURL();
    static const CorvathV3Environment &production();

    // The mode counts in every case; `configuredOrigin` in staging only; "TAVRIX_API_BASE" of
    // `processEnvironment` in development only.
    static Result appEnvironment(const std::optional<QString> &mode, const std::optional<QString> &configuredOrigin,
                                 const QProcessEnvironment &processEnvironment);
    // The same from the bundle's "TavrixAPIEnvironment" and "TavrixAPIBaseURL" and this process's environment.
    static Result appEnvironment(const platform::Bundle &bundle);

    static Result nonProduction(const QString &mode, const std::optional<QString> &origin);
    // The canonical origin of `origin`, or nothing when it is not a bare https origin.
    static std::optional<QUrl> validatedBaseURL(const QString &origin);
    // Names keychain accounts and preference keys: must never change between versions.
    static QString storageNamespace(const QUrl &url);

    // One line for the user saying which setting is wrong and what it accepts.
    static QString explain(ConfigurationError error, const std::optional<QString> &mode);
};

} // namespace tavrix
