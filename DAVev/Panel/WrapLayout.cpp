#include "DAVev/Panel/WrapLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavrix {

WrapLayout::WrapLayout(const QFont &font, qreal tabStop) : m_font(font), m_metrics(font), m_tabStop(tabStop)
{
    setFont(font);
}

void WrapLayout::setFont(const QFont &font)
{
    m_font = font;
    m_metrics = QFontMetricsF(font);
    m_lineHeight = std::ceil(m_metrics.height());
    m_advances.clear();
    for (int code = 0; code < 128; ++code)
        m_ascii[size_t(code)] = code < 32 ? 0 : m_metrics.horizontalAdvance(QChar(code));
}

qreal WrapLayout::advanceOf(char32_t code) const
{
    if (code < 128)
        return m_ascii[code];
    const auto known = m_advances.constFind(code);
    if (known != m_advances.cend())
        return *known;
    const char32_t codes[] = {code};
    const qreal advance = m_metrics.horizontalAdvance(QString::fromUcs4(codes, 1));
    m_advances.insert(code, advance);
    return advance;
}

WrapLayout::Glyph WrapLayout::glyphAt(QStringView text, qsizetype i, qreal x) const
{
    const QChar c = text[i];
    if (c == u'\t')
        return {1, m_tabStop - std::fmod(x, m_tabStop)};
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {2, advanceOf(QChar::surrogateToUcs4(c, text[i + 1]))};
    return {1, advanceOf(c.unicode())};
}

// The hot loop of every layout: printable ASCII is read from the table without a call, and
// the loop is optimised in every build, so that the sanitised tests see the pace users see.
__attribute__((optimize("O2"))) qsizetype WrapLayout::nextRowStart(QStringView text, qsizetype start) const
{
    const char16_t *units = text.utf16();
    const qreal *ascii = m_ascii.data();
    const qsizetype size = text.size();
    qreal x = 0;
    for (qsizetype i = start; i < size;) {
        const char16_t unit = units[i];
        if (unit == u'\n')
            return i + 1;
        qreal width = 0;
        qsizetype taken = 1;
        if (unit < 128 && unit != u'\t') {
            width = ascii[unit];
        } else {
            const Glyph glyph = glyphAt(text, i, x);
            width = glyph.width;
            taken = glyph.units;
        }
        if (i > start && x + width > m_width)
            return i;
        x += width;
        i += taken;
    }
    return -1;
}

void WrapLayout::relayout(QStringView text, qreal width)
{
    m_width = width;
    m_starts.assign(1, 0);
    for (qsizetype start = 0; (start = nextRowStart(text, start)) >= 0;)
        m_starts.push_back(start);
}

void WrapLayout::update(QStringView text, qsizetype from, qsizetype removed, qsizetype added)
{
    const qsizetype delta = added - removed;
    // The row before may now take the edited row's first character.
    const size_t first = size_t(std::max<qsizetype>(0, rowOf(from) - 1));
    std::vector<qsizetype> fresh;
    size_t old = first + 1;
    std::optional<size_t> met;
    for (qsizetype start = m_starts[first]; (start = nextRowStart(text, start)) >= 0;) {
        // Past the edit, a row that starts where an old one did is followed by the old rows.
        if (start >= from + added) {
            while (old < m_starts.size() && m_starts[old] < start - delta)
                ++old;
            if (old < m_starts.size() && m_starts[old] == start - delta) {
                met = old;
                break;
            }
        }
        fresh.push_back(start);
    }
    const size_t keptFrom = met.value_or(m_starts.size());
    for (size_t row = keptFrom; row < m_starts.size(); ++row)
        m_starts[row] += delta;
    m_starts.erase(m_starts.begin() + std::ptrdiff_t(first + 1), m_starts.begin() + std::ptrdiff_t(keptFrom));
    m_starts.insert(m_starts.begin() + std::ptrdiff_t(first + 1), fresh.begin(), fresh.end());
}

qsizetype WrapLayout::rowEnd(QStringView text, qsizetype row) const
{
    if (row + 1 >= rowCount())
        return text.size();
    const qsizetype next = rowStart(row + 1);
    return text[next - 1] == u'\n' ? next - 1 : next;
}

qsizetype WrapLayout::rowOf(qsizetype position) const
{
    return qsizetype(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin()) - 1;
}

qreal WrapLayout::xOf(QStringView text, qsizetype position) const
{
    qreal x = 0;
    for (qsizetype i = rowStart(rowOf(position)); i < position;) {
        const Glyph glyph = glyphAt(text, i, x);
        x += glyph.width;
        i += glyph.units;
    }
    return x;
}

qsizetype WrapLayout::positionAt(QStringView text, qsizetype row, qreal x) const
{
    const qsizetype end = rowEnd(text, row);
    qreal left = 0;
    qsizetype last = end;
    for (qsizetype i = rowStart(row); i < end;) {
        const Glyph glyph = glyphAt(text, i, left);
        if (x < left + glyph.width / 2)
            return i;
        left += glyph.width;
        last = i;
        i += glyph.units;
    }
    // The end of a wrapped row is the next row's start: the caret stays before its last character.
    const bool wrapped = row + 1 < rowCount() && end == rowStart(row + 1);
    return wrapped ? last : end;
}

} // namespace tavrix
