#pragma once

#include <QString>

#include <optional>

namespace tavrix {

// The untitled text of the editor that a quit without a user to ask (a signal, a logout) could
// not leave to the user: kept in the data folder, owner-only from the first byte, until the
// next start offers it back. Main thread only.
class MarkdownKeptText {
public:
    // After a text kept earlier and not yet taken back, if any. The system's reason on failure.
    static std::optional<QString> keep(const QString &text);
    static bool exists();
    // Nothing when none is kept or it cannot be read; the log says which.
    static std::optional<QString> read();
    static void discard();
};

} // namespace tavrix
