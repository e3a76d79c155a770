#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace tavrix::platform {

// The one writer of stored JSON documents, byte-compatible with the files earlier versions
// wrote: keys sorted, "/" escaped as "\/", non-ASCII as raw UTF-8, doubles in their shortest
// round-trip form without a trailing ".0", no trailing line break. `pretty` indents by two
// spaces and separates keys from values with " : "; empty arrays and objects stay "[]" and "{}".
class JsonWriter {
public:
    static QByteArray pretty(const nlohmann::json &value);
    static QByteArray compact(const nlohmann::json &value);
};

} // namespace tavrix::platform
