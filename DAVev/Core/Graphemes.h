#pragma once

#include <QList>
#include <QStringView>

namespace tavrix {

// User-perceived characters (extended grapheme clusters, as ICU finds them): a letter with
// its combining marks, an emoji sequence, or a carriage return with its line feed is one.
class Graphemes {
public:
    // Views into `text`, which must outlive them.
    static QList<QStringView> split(QStringView text);
};

} // namespace tavrix
