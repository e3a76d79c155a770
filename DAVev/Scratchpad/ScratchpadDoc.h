#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrix {

// The note's file "scratchpad.json", {"text": …}: the record the store reads and writes, apart
// from the store so that the file's reader can be fuzzed alone. Reading ignores other members.
class ScratchpadDoc {
public:
    static QByteArray encode(const QString &text);
    // The note, or nothing when `bytes` are not such a document.
    static std::optional<QString> decode(const QByteArray &bytes);
};

} // namespace tavrix
