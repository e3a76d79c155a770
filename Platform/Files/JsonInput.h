#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix::platform {

// The one reader of JSON that comes from a file or from outside the process. It never throws:
// malformed text, invalid UTF-8, a number beyond the range of a double and any other failure
// give nothing, with the parser's description when the caller asks for it. A leading UTF-8
// byte order mark is skipped.
class JsonInput {
public:
    static std::optional<nlohmann::json> parse(const QByteArray &bytes, QString *error = nullptr);
};

} // namespace tavrix::platform
