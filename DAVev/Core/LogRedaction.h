#pragma once

#include <QString>

namespace tavrix {

// What the log hides. The file gets the home folder shortened and secrets removed; the
// diagnostics report additionally drops addresses, e-mails, user paths and long opaque runs.
// The patterns run on ICU so they keep their exact regular-expression semantics.
class LogRedaction {
public:
    static QString forFile(const QString &message);
    static QString forDiagnostics(const QString &line);
};

} // namespace tavrix
