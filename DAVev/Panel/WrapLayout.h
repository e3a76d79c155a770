#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

namespace tavrix {

// Where the rows of a text start when it wraps anywhere at a width: a row ends after a "\n"
// or before the character that would pass the width. Only advances are measured, from a table
// for the font's ASCII and a cache for the rest, so even a line of megabytes is broken in one
// quick pass; shaping and drawing are left to whoever paints the rows in view. After an edit
// only the rows from the one before the edit on are measured again, until they meet the old ones.
class WrapLayout {
public:
    WrapLayout(const QFont &font, qreal tabStop);

    void setFont(const QFont &font);
    const QFont &font() const { return m_font; }
    qreal lineHeight() const { return m_lineHeight; }
    qreal ascent() const { return m_metrics.ascent(); }

    // Breaks the whole text anew at `width`.
    void relayout(QStringView text, qreal width);
    // Follows an edit of `text` (already made): `removed` units at `from` became `added`.
    void update(QStringView text, qsizetype from, qsizetype removed, qsizetype added);

    qreal width() const { return m_width; }
    qsizetype rowCount() const { return qsizetype(m_starts.size()); }
    qsizetype rowStart(qsizetype row) const { return m_starts[size_t(row)]; }
    // Where the row's characters end: before its "\n", if it has one.
    qsizetype rowEnd(QStringView text, qsizetype row) const;
    // The row that shows the caret at `position`; one at a wrap shows at the start of the next row.
    qsizetype rowOf(qsizetype position) const;

    // The width of the character at `i` (a surrogate pair is one) drawn `x` from its row's start,
    // and how many units it takes.
    struct Glyph {
        qsizetype units = 1;
        qreal width = 0;
    };
    Glyph glyphAt(QStringView text, qsizetype i, qreal x) const;
    // How far from its row's start the caret at `position` stands.
    qreal xOf(QStringView text, qsizetype position) const;
    // The caret position in `row` nearest to `x`.
    qsizetype positionAt(QStringView text, qsizetype row, qreal x) const;

private:
    // The start of the row after the one starting at `start`, or -1 when that row is the last.
    qsizetype nextRowStart(QStringView text, qsizetype start) const;
    qreal advanceOf(char32_t code) const;

    QFont m_font;
    QFontMetricsF m_metrics;
    qreal m_tabStop;
    qreal m_lineHeight = 0;
    qreal m_width = 0;
    std::array<qreal, 128> m_ascii{};
    mutable QHash<char32_t, qreal> m_advances;
    std::vector<qsizetype> m_starts{0};
};

} // namespace tavrix
