#include "DAVev/Markdown/MarkdownHeadings.h"

#include "DAVev/Core/IcuRegex.h"

namespace tavrix {

namespace {

const IcuRegex &headingRE()
{
    static const IcuRegex pattern(QStringLiteral("^(#{1,6})[ \\t]+(.*?)[ \\t]*#*$"));
    return pattern;
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Tabs and the space separators; not the line ends, which no line holds.
bool isSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text.at(start)))
        ++start;
    while (end > start && isSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A heading starts with "#", a fence line with "`" or "~" after its spaces.
bool mayStartHeadingOrFence(QChar firstNonSpace)
{
    return firstNonSpace == u'#' || firstNonSpace == u'`' || firstNonSpace == u'~';
}

} // namespace

QList<MDHeading> mdParseHeadings(const QString &text)
{
    QList<MDHeading> headings;
    QString fence;
    qint64 lineNumber = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype first = start;
        while (first < text.size() && isSpace(text.at(first)))
            ++first;
        qsizetype end = first;
        while (end < text.size() && !isLineEnd(text.at(end)))
            ++end;
        // Most lines of a long document can be neither: no strings are built for them.
        if (first < end && mayStartHeadingOrFence(text.at(first))) {
            const QString line = text.mid(start, end - start);
            const QString bare = trimmed(line);
            if (!fence.isEmpty()) {
                if (bare.startsWith(fence))
                    fence.clear();
            } else if (bare.startsWith(QStringLiteral("```")) || bare.startsWith(QStringLiteral("~~~"))) {
                fence = bare.left(3);
            } else if (const auto match = headingRE().firstMatch(line)) {
                const QString title = trimmed(match->captured(line, 2));
                headings.append({QUuid::createUuid(), match->groups.at(1).length, title.isEmpty() ? QStringLiteral(" ") : title,
                                 start, lineNumber});
            }
        }
        ++lineNumber;
        const bool crlf = end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n';
        start = end + (crlf ? 2 : 1);
    }
    return headings;
}

} // namespace tavrix
