#include "DAVev/Markdown/MDDocStats.h"

#include "DAVev/Core/Graphemes.h"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

bool isCJK(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3040 && c <= 0x30FF)
           || (c >= 0xAC00 && c <= 0xD7AF);
}

bool isAsciiAlnum(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

} // namespace

MDDocStats MDDocStats::compute(const QString &text)
{
    MDDocStats stats;
    if (text.isEmpty())
        return stats;
    qint64 cjk = 0;
    qint64 latin = 0;
    qint64 crlf = 0;
    bool inRun = false;
    bool ascii = true;
    // One pass over the code units: a long document's statistics are taken at every pause in
    // typing, on the main thread.
    const char16_t *units = QStringView(text).utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = units[i];
        if (c >= 0x80) {
            ascii = false;
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), units[i + 1]);
                ++i;
            }
            cjk += isCJK(c);
        } else {
            stats.lines += c == U'\n';
            crlf += c == U'\n' && i > 0 && units[i - 1] == u'\r';
        }
        const bool alnum = isAsciiAlnum(c);
        latin += alnum && !inRun;
        inRun = alnum;
    }
    stats.lines += 1;
    stats.words = cjk + latin;
    if (stats.words > 0)
        stats.minutes = std::max<qint64>(1, qint64(std::ceil(double(cjk) / 300.0 + double(latin) / 200.0)));
    // An ASCII text's characters are its code units, with "\r\n" one.
    stats.chars = ascii ? size - crlf : Graphemes::count(text);
    return stats;
}

} // namespace tavrix
