#pragma once

#include "DAVev/Markdown/TextBuffer.h"

#include <QString>

#include <optional>

namespace tavrix {

// The source's Markdown-aware keys as edits of a text and its selection: paired marks, closing
// brackets, list continuation on Return and indentation on Tab. Nothing means the key's
// ordinary behaviour.
class MarkdownTyping {
public:
    using Range = TextBuffer::Range;
    // Replace `range` with `text`, then select `selection` (in the new text).
    struct Edit {
        Range range;
        QString text;
        Range selection;
        bool operator==(const Edit &) const = default;
    };
    struct ListItem {
        qsizetype contentStart = 0;
        bool empty = false;
        QString continuation;
    };

    static std::optional<Edit> typed(const QString &text, Range selection, QChar typed);
    static std::optional<Edit> newline(const QString &text, Range selection);
    static std::optional<Edit> tab(const QString &text, Range selection);
    static Edit backtab(const QString &text, Range selection);

    static std::optional<ListItem> listItem(const QString &line);
    static bool isInsideFence(const QString &text, qsizetype lineStart);

private:
    static Edit indent(const QString &text, Range selection, const QString &prefix);
};

} // namespace tavrix
