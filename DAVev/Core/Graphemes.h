#pragma once

#include <QList>
#include <QStringView>

#include <limits>

namespace tavrix {

// User-perceived characters (extended grapheme clusters, as ICU finds them): a letter with
// its combining marks, an emoji sequence, or a carriage return with its line feed is one.
class Graphemes {
public:
    // Views into `text`, which must outlive them: the first `limit` clusters, walked no further.
    static QList<QStringView> split(QStringView text, qsizetype limit = std::numeric_limits<qsizetype>::max());
    // How many there are, without a list of them: a long document's statistics count millions.
    static qsizetype count(QStringView text);
};

} // namespace tavrix
