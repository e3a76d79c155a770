#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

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

    static std::optional<nlohmann::json> parse(const QByteArray &bytes, QString *error = nullptr);
    // The document as events, at any depth (the parser keeps its own stack), for a reader that
    // keeps only what it needs of a large file instead of building its whole tree first: the
    // browsers' bookmark files nest folders as deep as their users do. False when the text is
    // no JSON by the rules above or when `events` stopped the walk.
    static bool walk(const QByteArray &bytes, nlohmann::json_sax<nlohmann::json> &events, QString *error = nullptr);
};

} // namespace tavrix::platform
