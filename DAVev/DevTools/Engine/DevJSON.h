#pragma once

#include "DAVev/DevTools/Engine/DevResult.h"

#include <QString>

#include <optional>

namespace tavrix {

// The JSON tab's engine: checks a text as JSON (any value at the top level), re-indents it and
// minifies it while keeping every key, string and number exactly as typed.
class DevJSON {
public:
    struct Inspection {
        std::optional<QString> error;      // the parser's description of the fault, shown as is
        std::optional<DevMessage> summary; // "devtools.json.keys", ".items" (with the count) or ".valid"
    };

    // Blank text gives neither an error nor a summary.
    static Inspection inspect(const QString &text);
    // Blank text comes back unchanged; invalid JSON gives nothing.
    static std::optional<QString> format(const QString &text, int indent);
    static std::optional<QString> minify(const QString &text);
};

} // namespace tavrix
