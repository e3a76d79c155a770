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

    // A rewritten text, or why there is none: invalid JSON gives neither (the inspection says
    // why); a result past the editor's bound, or Format of nesting deeper than the JSON
    // reader's limit, gives the refusal.
    struct Rewrite {
        std::optional<QString> text;
        std::optional<DevMessage> refusal;
    };

    // Blank text gives neither an error nor a summary.
    static Inspection inspect(const QString &text);
    // Blank text comes back unchanged. Safe on any thread.
    static Rewrite format(const QString &text, int indent, TextBound bound);
    static Rewrite minify(const QString &text, TextBound bound);
};

} // namespace tavrix
