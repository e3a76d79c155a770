#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>

namespace tavrix::platform {

// The one reader of JSON that comes from a file or from outside the process. It never throws:
// malformed text, invalid UTF-8, a number beyond the range of a double, arrays and objects
// nested deeper than `maxDepth` and any other failure give nothing, with a description when
// the caller asks for it. A leading UTF-8 byte order mark is skipped.
class JsonInput {
public:
    // Far deeper than any document or answer of ours; copying, writing and comparing a value
    // recurse once per level, so a deeper one would exhaust the stack.
    static constexpr int maxDepth = 256;
    // For a reader that walks the value with a stack of its own and never copies, writes or
    // compares it: the browsers' bookmark files nest folders as deep as their users do.
    static constexpr int anyDepth = std::numeric_limits<int>::max();

    static std::optional<nlohmann::json> parse(const QByteArray &bytes, QString *error = nullptr, int depthLimit = maxDepth);
};

} // namespace tavrix::platform
