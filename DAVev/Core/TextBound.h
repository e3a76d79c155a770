#pragma once

#include "DAVev/Core/L10n.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace tavrix {

// How much text an editor takes, in all and on one line. A text field builds a block for every
// line and lays out a line whole, at a cost that grows with the square of its length where it
// has no place to break: past these bounds a paste would hold the whole app.
struct TextBound {
    enum class Excess { length, line };

    qsizetype length = 0;
    qsizetype lineLength = 0;

    // What a text field of Qt's takes from a paste or a drop.
    static const TextBound plainTextField;

    // The string-table key of what an editor says of a text past the bound, which names the
    // bound's number.
    static QString refusalKey(Excess excess)
    {
        return excess == Excess::length ? QStringLiteral("editor.tooLong") : QStringLiteral("editor.lineTooLong");
    }
    qsizetype limit(Excess excess) const { return excess == Excess::length ? length : lineLength; }
    // That text in the user's language.
    QString refusal(Excess excess) const { return Lp(refusalKey(excess), limit(excess)); }

    // The first bound `text` passes, or nothing when it fits.
    std::optional<Excess> excess(QStringView text) const
    {
        if (text.size() > length)
            return Excess::length;
        if (lineLength < length && longestLine(text) > lineLength)
            return Excess::line;
        return std::nullopt;
    }

    // The same for `text` once `inserted` replaces its characters from `from` to `to`. Only the
    // lines the insertion makes are measured: a long line elsewhere stays as it was.
    std::optional<Excess> excessAfter(QStringView text, qsizetype from, qsizetype to, QStringView inserted) const
    {
        if (text.size() - (to - from) + inserted.size() > length)
            return Excess::length;
        // No line is longer than the whole text.
        if (lineLength >= length)
            return std::nullopt;
        qsizetype lineStart = from;
        while (lineStart > 0 && !isBreak(text[lineStart - 1]))
            --lineStart;
        qsizetype lineEnd = to;
        while (lineEnd < text.size() && !isBreak(text[lineEnd]))
            ++lineEnd;
        QString made;
        for (const QStringView piece : {text.sliced(lineStart, from - lineStart), inserted, text.sliced(to, lineEnd - to)}) {
            // Appending an empty view of no string would copy from a null pointer.
            if (!piece.isEmpty())
                made.append(piece);
        }
        if (longestLine(made) > lineLength)
            return Excess::line;
        return std::nullopt;
    }

private:
    static bool isBreak(QChar c)
    {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    }

    static qsizetype longestLine(QStringView text)
    {
        qsizetype longest = 0;
        qsizetype lineStart = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isBreak(text[i]))
                continue;
            longest = std::max(longest, i - lineStart);
            lineStart = i + 1;
        }
        return longest;
    }
};

inline constexpr TextBound TextBound::plainTextField{100'000, 10'000};

} // namespace tavrix
