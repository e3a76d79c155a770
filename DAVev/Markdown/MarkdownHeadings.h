#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace tavrix {

// One ATX heading of a text.
struct MDHeading {
    QUuid id;        // new for every heading made; takes no part in equality
    qint64 level = 1; // 1 to 6
    QString title;   // trimmed, never empty (" " for a heading without text)
    qint64 location = 0; // UTF-16 offset of the start of the heading's line
    qint64 line = 0;     // from 0; every line counts, inside fences too

    bool operator==(const MDHeading &other) const
    {
        return level == other.level && title == other.title && location == other.location && line == other.line;
    }
};

// The headings of `text` in order: one to six "#" in the first column followed by a space or a
// tab, outside fenced code blocks ("```" or "~~~", closed by a line beginning with the same three
// characters; an unclosed fence hides the rest). Lines end at "\n", "\r", "\r\n", U+0085, U+2028
// or U+2029.
QList<MDHeading> mdParseHeadings(const QString &text);

} // namespace tavrix
