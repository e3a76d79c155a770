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

    // Tab and Shift+Tab in a pipe table: the table re-aligned, then the next or previous cell
    // selected. Nothing outside a table, or in a row with an escaped pipe or a pipe in code.
    static std::optional<Edit> tableNavigate(const QString &text, Range selection, bool forward);
    static bool isTableRow(const QString &line);
    static bool hasTrickyPipes(const QString &line);
    // Wide East Asian characters count 2, every other one 1.
    static qsizetype displayWidth(const QString &text);
    // A table's rows re-aligned to their widest cells, colons of the delimiter row kept; the
    // block as it was when a row has a tricky pipe.
    static QString reformattedTable(const QString &block);

private:
    static Edit indent(const QString &text, Range selection, const QString &prefix);
};

} // namespace tavrix
