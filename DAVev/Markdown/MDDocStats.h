#pragma once

#include <QString>

namespace tavrix {

// The counts of the editor's status bar. All zero stands for the empty text.
struct MDDocStats {
    qint64 chars = 0;   // user-perceived characters; "\r\n" is one
    qint64 words = 0;   // each ideograph, kana or Hangul syllable, plus each run of ASCII letters and digits
    qint64 lines = 0;   // 0 for the empty text, else 1 + the line feeds
    qint64 minutes = 0; // reading time: 300 ideographs or 200 Latin words a minute, at least 1 when there are words

    static MDDocStats compute(const QString &text);

    bool operator==(const MDDocStats &) const = default;
};

} // namespace tavrix
