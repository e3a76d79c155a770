#include "DAVev/Markdown/MDEditingBridge.h"

#include "DAVev/Core/IcuRegex.h"
#include "DAVev/Markdown/MarkdownModel.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace tavrix {

namespace {

using Range = TextBuffer::Range;

const IcuRegex &footnoteRE()
{
    static const IcuRegex pattern(QStringLiteral("\\[\\^([0-9]+)\\]"));
    return pattern;
}

// A list item that begins with a check box: group 1 is the indentation, the marker and the
// spaces after it, group 2 the character inside the brackets.
const IcuRegex &taskRE()
{
    static const IcuRegex pattern(QStringLiteral("^(\\s*(?:[-*+]|\\d+[.)])\\s+)\\[([ xX])\\]"));
    return pattern;
}

// From the start of the line holding the range's start to the end of the line holding its last
// character, with that line's "\n".
Range lineRange(const QString &text, Range range)
{
    const qsizetype location = std::clamp<qsizetype>(range.location, 0, text.size());
    const qsizetype start = location > 0 ? text.lastIndexOf(u'\n', location - 1) + 1 : 0;
    const qsizetype last = range.length > 0 ? std::min(range.end(), text.size()) - 1 : location;
    const qsizetype lineFeed = text.indexOf(u'\n', last);
    return {start, (lineFeed < 0 ? text.size() : lineFeed + 1) - start};
}

QString tableRow(const QStringList &cells)
{
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

} // namespace

bool MDEditingBridge::apply(Range range, const QString &text)
{
    return m_buffer && m_buffer->replace(range, text);
}

void MDEditingBridge::focus()
{
    if (m_buffer)
        m_buffer->focus();
}

void MDEditingBridge::wrap(const QString &left, const QString &right, const QString &placeholder)
{
    if (!m_buffer)
        return;
    const Range selection = m_buffer->selection();
    const QString text = m_buffer->text();
    Range selected{selection.location + left.size(), placeholder.size()};
    QString replacement = left + placeholder + right;
    if (selection.length > 0) {
        const QString chosen = text.mid(selection.location, selection.length);
        qsizetype core = chosen.size();
        while (core > 0 && (chosen.at(core - 1) == u'\n' || chosen.at(core - 1) == u'\r'))
            --core;
        replacement = left + chosen.left(core) + right + chosen.mid(core);
        selected.length = core;
    }
    if (!apply(selection, replacement))
        return;
    m_buffer->select(selected);
    focus();
}

void MDEditingBridge::linePrefix(const std::function<QString(int)> &prefix)
{
    if (!m_buffer)
        return;
    const QString text = m_buffer->text();
    const Range lines = lineRange(text, m_buffer->selection());
    const QString block = text.mid(lines.location, lines.length);
    const bool endsWithLineFeed = block.endsWith(u'\n');
    QStringList pieces = block.split(u'\n');
    if (endsWithLineFeed)
        pieces.removeLast();
    if (pieces.isEmpty())
        pieces.append(QString());
    for (int i = 0; i < pieces.size(); ++i)
        pieces[i].prepend(prefix(i));
    const QString replacement = pieces.join(u'\n') + (endsWithLineFeed ? QStringLiteral("\n") : QString());
    if (!apply(lines, replacement))
        return;
    m_buffer->select({lines.location, replacement.size()});
    focus();
}

void MDEditingBridge::heading(int level)
{
    if (!m_buffer)
        return;
    const QString text = m_buffer->text();
    const Range line = lineRange(text, {m_buffer->selection().location, 0});
    QString content = text.mid(line.location, line.length);
    const bool endsWithLineFeed = content.endsWith(u'\n');
    if (endsWithLineFeed)
        content.chop(1);
    qsizetype rest = 0;
    while (rest < content.size() && content.at(rest) == u'#')
        ++rest;
    while (rest < content.size() && content.at(rest) == u' ')
        ++rest;
    const QString replacement = QString(std::clamp(level, 1, 6), u'#') + u' ' + content.mid(rest)
                                + (endsWithLineFeed ? QStringLiteral("\n") : QString());
    if (apply(line, replacement))
        focus();
}

void MDEditingBridge::insertBlock(const QString &block, std::optional<qsizetype> caretOffset)
{
    if (!m_buffer)
        return;
    const Range selection = m_buffer->selection();
    const QString text = m_buffer->text();
    const qsizetype at = selection.location;
    const QString leadIn = at == 0 || text.at(at - 1) == u'\n' ? QString() : QStringLiteral("\n");
    if (!apply(selection, leadIn + block))
        return;
    m_buffer->select({at + leadIn.size() + caretOffset.value_or(block.size()), 0});
    focus();
}

void MDEditingBridge::table(int rows, int cols, const QString &header)
{
    const int columns = std::max(cols, 1);
    QStringList headers;
    for (int column = 1; column <= columns; ++column)
        headers << header + QString::number(column);
    QStringList lines{tableRow(headers), tableRow(QStringList(columns, QStringLiteral("---")))};
    for (int row = 0; row < std::max(rows, 1); ++row)
        lines << tableRow(QStringList(columns, QStringLiteral("  ")));
    insertBlock(lines.join(u'\n') + u'\n');
}

void MDEditingBridge::footnote(const QString &label)
{
    if (!m_buffer)
        return;
    const QString text = m_buffer->text();
    qint64 largest = 0;
    for (const IcuRegex::Match &match : footnoteRE().allMatches(text)) {
        bool inRange = false;
        const qint64 number = match.captured(text, 1).toLongLong(&inRange);
        if (inRange)
            largest = std::max(largest, number);
    }
    if (largest == std::numeric_limits<qint64>::max())
        return;
    const QString number = QString::number(largest + 1);
    const QString reference = QStringLiteral("[^") + number + u']';
    // The reference and the definition at the end are one change, so one undo takes both away.
    const Range selection = m_buffer->selection();
    const QString rest = reference + text.mid(selection.end());
    const QString definition = (rest.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + QStringLiteral("\n[^") + number
                               + QStringLiteral("]: ") + label + u'\n';
    if (!apply({selection.location, text.size() - selection.location}, rest + definition))
        return;
    m_buffer->select({selection.location + reference.size(), 0});
    focus();
}

void MDEditingBridge::insertInline(const QString &text, std::optional<Range> select)
{
    if (!m_buffer)
        return;
    const Range selection = m_buffer->selection();
    if (!apply(selection, text))
        return;
    const Range inside = select.value_or(Range{text.size(), 0});
    m_buffer->select({selection.location + inside.location, inside.length});
    focus();
}

void MDEditingBridge::jump(qsizetype location)
{
    if (!m_buffer)
        return;
    const qsizetype position = std::clamp<qsizetype>(location, 0, m_buffer->text().size());
    m_buffer->select({position, 0});
    m_buffer->revealNearTop(position);
    focus();
}

void MDEditingBridge::setTask(qsizetype line, bool checked)
{
    QString text;
    if (m_buffer)
        text = m_buffer->text();
    else if (m_model)
        text = m_model->text();
    else
        return;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line; ++i) {
        const qsizetype lineFeed = text.indexOf(u'\n', start);
        if (lineFeed < 0)
            return;
        start = lineFeed + 1;
    }
    const Range lineRangeOfTask = lineRange(text, {start, 0});
    const QString lineText = text.mid(lineRangeOfTask.location, lineRangeOfTask.length);
    const std::optional<IcuRegex::Match> match = taskRE().firstMatch(lineText);
    if (!match)
        return;
    const IcuRegex::Match::Span box = match->groups.at(2);
    const bool isChecked = lineText.at(box.start) != u' ';
    if (isChecked == checked)
        return;
    const Range change{start + box.start, box.length};
    const QString mark = checked ? QStringLiteral("x") : QStringLiteral(" ");
    if (m_buffer)
        apply(change, mark);
    else
        m_model->setText(text.replace(change.location, change.length, mark));
}

} // namespace tavrix
