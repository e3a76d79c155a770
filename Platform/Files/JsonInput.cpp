#include "Platform/Files/JsonInput.h"

namespace tavrix::platform {

std::optional<nlohmann::json> JsonInput::parse(const QByteArray &bytes, QString *error)
{
    // The parser reports a number overflow as `out_of_range`, not as a parse error: every
    // exception it raises means the same thing here.
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const std::exception &failure) {
        if (error)
            *error = QString::fromUtf8(failure.what());
        return std::nullopt;
    }
}

} // namespace tavrix::platform
