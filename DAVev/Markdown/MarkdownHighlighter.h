#pragma once

#include "DAVev/Markdown/TextBuffer.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class QTextDocument;

namespace tavrix {

// Colours Markdown source by syntax role: headings and links in the accent, the rest from one
// of three schemes, fenced code in the code colour. Only colours change, never fonts. The
// colours live in the text's layouts, not in the document, so a pass adds no undo step.
class MarkdownHighlighter {
public:
    using Range = TextBuffer::Range;
    enum class Role { heading, quote, fence, marker, link, strong, emph, code, strike, highlight };
    // A run of one colour, in UTF-16 units of the text.
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
        QColor colour;
        bool operator==(const Span &) const = default;
    };

    static constexpr qsizetype wholeTextLimit = 100000;

    // The colour of `role` in `scheme` ("standard", "monokai", "eyecare"; any other name is "standard").
    static QColor colour(const QString &scheme, Role role);
    // The runs covering `range` (the whole text when absent), widened to whole lines, in text
    // order; uncoloured text takes `base`.
    static QList<Span> spans(const QString &text, std::optional<Range> range, const QString &scheme, const QColor &base,
                             const QColor &accent);
    // The contents of fenced code blocks between the top of `text` and `limit`.
    static QList<Range> fencedRanges(const QString &text, qsizetype limit);
    // Puts the spans on the blocks they touch and redraws them once. `text` is the document's
    // text with "\n" between its lines, as the caller keeps it.
    static void apply(QTextDocument &document, const QString &text, std::optional<Range> range, const QString &scheme,
                      const QColor &base, const QColor &accent);
    // Moves the colours of the block an edit touched with the edit: inserted text takes
    // `base`, removed text takes its colour with it.
    static void shiftAfterEdit(QTextDocument &document, int position, int removed, int added, const QColor &base);
};

} // namespace tavrix
