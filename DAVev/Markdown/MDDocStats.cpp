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
    bool inRun = false;
    // One pass: a long document's statistics are taken at every pause in typing.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        stats.lines += c == U'\n';
        const bool alnum = isAsciiAlnum(c);
        latin += alnum && !inRun;
        inRun = alnum;
        cjk += isCJK(c);
    }
    stats.lines += 1;
    stats.words = cjk + latin;
    if (stats.words > 0)
        stats.minutes = std::max<qint64>(1, qint64(std::ceil(double(cjk) / 300.0 + double(latin) / 200.0)));
    stats.chars = Graphemes::count(text);
    return stats;
}

} // namespace tavrix
