#include "DAVev/Markdown/MarkdownTyping.h"

#include "DAVev/Core/IcuRegex.h"

#include <limits>

namespace tavrix {

namespace {

using Range = MarkdownTyping::Range;

QChar closingMark(QChar opening)
{
    switch (opening.unicode()) {
    case u'*':
    case u'_':
    case u'`':
    case u'~':
    case u'=':
    case u'$':
    case u'"':
        return opening;
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    default:
        return {};
    }
}

bool isCloser(QChar c)
{
    return c == u')' || c == u']' || c == u'}' || c == u'"';
}

qsizetype lineStartAt(const QString &text, qsizetype position)
{
    return position == 0 ? 0 : text.lastIndexOf(u'\n', position - 1) + 1;
}

qsizetype lineEndAt(const QString &text, qsizetype position)
{
    const qsizetype end = text.indexOf(u'\n', position);
    return end < 0 ? text.size() : end;
}

// The whole lines the selection touches, without the break after the last one.
Range touchedLines(const QString &text, Range selection)
{
    const qsizetype start = lineStartAt(text, selection.location);
    const qsizetype lastPosition = selection.length > 0 && text.at(selection.end() - 1) == u'\n' ? selection.end() - 1 : selection.end();
    const qsizetype end = lineEndAt(text, std::max(start, lastPosition));
    return {start, end - start};
}

} // namespace

std::optional<MarkdownTyping::Edit> MarkdownTyping::typed(const QString &text, Range selection, QChar typed)
{
    const QChar closing = closingMark(typed);
    if (selection.length > 0) {
        if (closing.isNull())
            return std::nullopt;
        const QString selected = text.mid(selection.location, selection.length);
        return Edit{selection, typed + selected + closing, {selection.location + 1, selection.length}};
    }
    const qsizetype caret = selection.location;
    const QChar next = caret < text.size() ? text.at(caret) : QChar();
    if (isCloser(typed) && next == typed)
        return Edit{{caret, 0}, {}, {caret + 1, 0}};
    const bool autoCloses = typed == u'(' || typed == u'[' || typed == u'{';
    if (autoCloses && (next.isNull() || next == u' ' || next == u'\t' || next == u'\n' || isCloser(next)))
        return Edit{{caret, 0}, QString(typed) + closing, {caret + 1, 0}};
    return std::nullopt;
}

std::optional<MarkdownTyping::ListItem> MarkdownTyping::listItem(const QString &line)
{
    static const IcuRegex unordered(QStringLiteral("^([ \\t]*)([-*+])[ \\t]+(\\[[ xX]\\][ \\t]+)?(.*)$"));
    static const IcuRegex ordered(QStringLiteral("^([ \\t]*)(\\d+)([.)])[ \\t]+(.*)$"));
    const QString body = line.endsWith(u'\n') ? line.chopped(1) : line;
    const auto item = [&body](const IcuRegex::Match &match, QString continuation) {
        const auto content = match.groups.value(4);
        return ListItem{content.start, match.captured(body, 4).trimmed().isEmpty(), std::move(continuation)};
    };
    if (const auto match = unordered.firstMatch(body)) {
        const QString box = match->groups.value(3).start >= 0 ? QStringLiteral(" [ ] ") : QStringLiteral(" ");
        return item(*match, match->captured(body, 1) + match->captured(body, 2) + box);
    }
    if (const auto match = ordered.firstMatch(body)) {
        bool read = false;
        qint64 number = match->captured(body, 2).toLongLong(&read);
        if (!read)
            number = 1;
        // The largest number continues with itself: there is no next one.
        const qint64 next = number == std::numeric_limits<qint64>::max() ? number : number + 1;
        return item(*match, match->captured(body, 1) + QString::number(next) + match->captured(body, 3) + u' ');
    }
    return std::nullopt;
}

bool MarkdownTyping::isInsideFence(const QString &text, qsizetype lineStart)
{
    if (lineStart < 1)
        return false;
    bool inside = false;
    for (qsizetype position = 0; position < lineStart && position < text.size();) {
        const qsizetype end = lineEndAt(text, position);
        const QString line = text.mid(position, end - position).trimmed();
        if (line.startsWith(QLatin1String("```")) || line.startsWith(QLatin1String("~~~")))
            inside = !inside;
        position = end + 1;
    }
    return inside;
}

std::optional<MarkdownTyping::Edit> MarkdownTyping::newline(const QString &text, Range selection)
{
    if (selection.length > 0)
        return std::nullopt;
    const qsizetype caret = selection.location;
    const qsizetype start = lineStartAt(text, caret);
    const qsizetype end = lineEndAt(text, caret);
    if (caret != end)
        return std::nullopt;
    const auto item = listItem(text.mid(start, end - start));
    if (!item || isInsideFence(text, start))
        return std::nullopt;
    if (item->empty)
        return Edit{{start, item->contentStart}, {}, {start, 0}};
    const QString inserted = u'\n' + item->continuation;
    return Edit{{caret, 0}, inserted, {caret + inserted.size(), 0}};
}

std::optional<MarkdownTyping::Edit> MarkdownTyping::tab(const QString &text, Range selection)
{
    const bool acrossLines = text.mid(selection.location, selection.length).contains(u'\n');
    const qsizetype start = lineStartAt(text, selection.location);
    if (!acrossLines && !listItem(text.mid(start, lineEndAt(text, selection.location) - start)))
        return Edit{selection, QStringLiteral("  "), {selection.location + 2, 0}};
    return indent(text, selection, QStringLiteral("  "));
}

MarkdownTyping::Edit MarkdownTyping::indent(const QString &text, Range selection, const QString &prefix)
{
    const Range block = touchedLines(text, selection);
    QStringList lines = text.mid(block.location, block.length).split(u'\n');
    for (QString &line : lines)
        line.prepend(prefix);
    const QString indented = lines.join(u'\n');
    const Range after = selection.length > 0 ? Range{block.location, indented.size()} : Range{selection.location + prefix.size(), 0};
    return {block, indented, after};
}

MarkdownTyping::Edit MarkdownTyping::backtab(const QString &text, Range selection)
{
    const Range block = touchedLines(text, selection);
    QStringList lines = text.mid(block.location, block.length).split(u'\n');
    qsizetype firstRemoved = -1;
    for (QString &line : lines) {
        qsizetype spaces = 0;
        while (spaces < 2 && spaces < line.size() && line.at(spaces) == u' ')
            ++spaces;
        line.remove(0, spaces);
        if (firstRemoved < 0)
            firstRemoved = spaces;
    }
    const QString outdented = lines.join(u'\n');
    const Range after = selection.length > 0
                            ? Range{block.location, outdented.size()}
                            : Range{std::max(block.location, selection.location - std::max<qsizetype>(0, firstRemoved)), 0};
    return {block, outdented, after};
}

} // namespace tavrix
