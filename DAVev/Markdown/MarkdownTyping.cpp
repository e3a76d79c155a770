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

bool MarkdownTyping::isTableRow(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.size() > 1 && trimmed.startsWith(u'|') && trimmed.endsWith(u'|');
}

bool MarkdownTyping::hasTrickyPipes(const QString &line)
{
    bool escaped = false;
    bool inCode = false;
    for (const QChar c : line) {
        if (escaped) {
            if (c == u'|')
                return true;
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (c == u'`') {
            inCode = !inCode;
        } else if (c == u'|' && inCode) {
            return true;
        }
    }
    return false;
}

qsizetype MarkdownTyping::displayWidth(const QString &text)
{
    qsizetype width = 0;
    for (const char32_t c : text.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
                          || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

QString MarkdownTyping::reformattedTable(const QString &block)
{
    const bool finalBreak = block.endsWith(u'\n');
    const QStringList rows = (finalBreak ? block.chopped(1) : block).split(u'\n');
    if (std::any_of(rows.begin(), rows.end(), hasTrickyPipes))
        return block;
    QList<QStringList> cells;
    qsizetype columns = 0;
    for (const QString &row : rows) {
        QString inner = row.trimmed();
        inner = inner.mid(inner.startsWith(u'|') ? 1 : 0);
        if (inner.endsWith(u'|'))
            inner.chop(1);
        QStringList rowCells = inner.split(u'|');
        for (QString &cell : rowCells)
            cell = cell.trimmed();
        columns = std::max(columns, rowCells.size());
        cells.append(rowCells);
    }
    static const IcuRegex delimiterCell(QStringLiteral("^:?-+:?$"));
    const bool hasDelimiter = cells.size() >= 2 && !cells[1].isEmpty()
                              && std::all_of(cells[1].begin(), cells[1].end(),
                                             [](const QString &cell) { return !cell.isEmpty() && delimiterCell.firstMatch(cell); });
    QList<qsizetype> widths(columns, 3);
    for (qsizetype row = 0; row < cells.size(); ++row)
        for (qsizetype column = 0; column < cells[row].size() && !(hasDelimiter && row == 1); ++column)
            widths[column] = std::max(widths[column], displayWidth(cells[row][column]));
    QStringList output;
    for (qsizetype row = 0; row < cells.size(); ++row) {
        QStringList padded;
        for (qsizetype column = 0; column < columns; ++column) {
            const QString cell = cells[row].value(column);
            if (hasDelimiter && row == 1) {
                const qsizetype colons = (cell.startsWith(u':') ? 1 : 0) + (cell.endsWith(u':') && cell.size() > 1 ? 1 : 0);
                padded.append((cell.startsWith(u':') ? QStringLiteral(":") : QString())
                              + QString(std::max<qsizetype>(1, widths[column] - colons), u'-')
                              + (cell.endsWith(u':') && cell.size() > 1 ? QStringLiteral(":") : QString()));
            } else {
                padded.append(cell + QString(std::max<qsizetype>(0, widths[column] - displayWidth(cell)), u' '));
            }
        }
        output.append(QStringLiteral("| ") + padded.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    }
    return output.join(u'\n') + (finalBreak ? QStringLiteral("\n") : QString());
}

std::optional<MarkdownTyping::Edit> MarkdownTyping::tableNavigate(const QString &text, Range selection, bool forward)
{
    const qsizetype rowStart = lineStartAt(text, selection.location);
    const QString row = text.mid(rowStart, lineEndAt(text, selection.location) - rowStart);
    if (!isTableRow(row) || hasTrickyPipes(row))
        return std::nullopt;
    const qsizetype cell = text.mid(rowStart, selection.location - rowStart).count(u'|') - 1;
    const qsizetype rowNumber = text.left(rowStart).count(u'\n');
    qsizetype start = rowStart;
    while (start > 0 && isTableRow(text.mid(lineStartAt(text, start - 1), start - 1 - lineStartAt(text, start - 1))))
        start = lineStartAt(text, start - 1);
    qsizetype end = lineEndAt(text, selection.location);
    while (end < text.size() && isTableRow(text.mid(end + 1, lineEndAt(text, end + 1) - end - 1)))
        end = lineEndAt(text, end + 1);
    const Range block{start, end - start};
    const QString original = text.mid(block.location, block.length);
    const QString aligned = reformattedTable(original);
    const QString after = text.left(block.location) + aligned + text.mid(block.end());
    qsizetype newRowStart = 0;
    for (qsizetype line = 0; line < rowNumber && newRowStart < after.size(); ++line)
        newRowStart = lineEndAt(after, newRowStart) + 1;
    const qsizetype newRowEnd = lineEndAt(after, newRowStart);
    QList<qsizetype> pipes;
    for (qsizetype at = newRowStart; at < newRowEnd; ++at)
        if (after.at(at) == u'|')
            pipes.append(at);
    const qsizetype target = cell + (forward ? 1 : -1);
    Range chosen{newRowStart, 0};
    if (pipes.size() >= 2 && target >= 0 && target < pipes.size() - 1) {
        qsizetype from = pipes[target] + 1;
        qsizetype to = pipes[target + 1];
        while (from < to && after.at(from) == u' ')
            ++from;
        while (to > from && after.at(to - 1) == u' ')
            --to;
        chosen = from == to ? Range{pipes[target + 1], 0} : Range{from, to - from};
    } else if (pipes.size() >= 2 && forward) {
        if (newRowEnd >= after.size()) {
            chosen = selection;
        } else if (const qsizetype next = newRowEnd + 1; isTableRow(after.mid(next, lineEndAt(after, next) - next))) {
            qsizetype caret = after.indexOf(u'|', next) + 1;
            while (caret < after.size() && after.at(caret) == u' ')
                ++caret;
            chosen = {caret, 0};
        }
    }
    if (aligned == original)
        return Edit{{selection.location, 0}, {}, chosen};
    return Edit{block, aligned, chosen};
}

std::optional<MarkdownTyping::Edit> MarkdownTyping::tab(const QString &text, Range selection)
{
    if (auto navigated = tableNavigate(text, selection, true))
        return navigated;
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
    if (auto navigated = tableNavigate(text, selection, false))
        return *navigated;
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
