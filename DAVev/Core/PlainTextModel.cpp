#include "DAVev/Core/PlainTextModel.h"

#include <algorithm>

namespace tavrix {

QString PlainTextModel::withNewlines(QString text)
{
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void PlainTextModel::setText(const QString &text)
{
    m_text = withNewlines(text);
    m_done.clear();
    m_undone.clear();
    emit reset();
}

qsizetype PlainTextModel::replace(qsizetype from, qsizetype to, const QString &inserted, Selection before, bool typed)
{
    from = std::clamp<qsizetype>(from, 0, m_text.size());
    to = std::clamp<qsizetype>(to, from, m_text.size());
    const QString text = withNewlines(inserted);
    if (from == to && text.isEmpty())
        return from;
    m_undone.clear();
    Step *last = m_done.empty() ? nullptr : &m_done.back();
    if (typed && from == to && last && last->typed && last->from + last->inserted.size() == from)
        last->inserted.append(text);
    else
        m_done.push_back({from, m_text.sliced(from, to - from), text, before, typed});
    apply(from, to - from, text);
    return from + text.size();
}

void PlainTextModel::apply(qsizetype from, qsizetype removedLength, const QString &inserted)
{
    if (removedLength == 0 && from == m_text.size())
        m_text.append(inserted);
    else
        m_text.replace(from, removedLength, inserted);
    emit changed(from, removedLength, inserted.size());
}

std::optional<PlainTextModel::Selection> PlainTextModel::undo()
{
    if (m_done.empty())
        return std::nullopt;
    Step step = std::move(m_done.back());
    m_done.pop_back();
    apply(step.from, step.inserted.size(), step.removed);
    const Selection shown = step.before;
    step.typed = false;
    m_undone.push_back(std::move(step));
    return shown;
}

std::optional<PlainTextModel::Selection> PlainTextModel::redo()
{
    if (m_undone.empty())
        return std::nullopt;
    Step step = std::move(m_undone.back());
    m_undone.pop_back();
    apply(step.from, step.removed.size(), step.inserted);
    const qsizetype caret = step.from + step.inserted.size();
    m_done.push_back(std::move(step));
    return Selection{caret, caret};
}

} // namespace tavrix
