#include "DAVev/Core/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace tavrix {

namespace {

// Nothing without ICU data.
std::unique_ptr<icu::BreakIterator> characterBreaks()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_FAILURE(status) ? nullptr : std::move(iterator);
}

} // namespace

QList<QStringView> Graphemes::split(QStringView text, qsizetype limit)
{
    QList<QStringView> result;
    if (text.isEmpty())
        return result;
    const std::unique_ptr<icu::BreakIterator> iterator = characterBreaks();
    if (!iterator) {
        // Without ICU data every UTF-16 unit stands alone; never expected on a working install.
        for (qsizetype i = 0; i < std::min(text.size(), limit); ++i)
            result.append(text.sliced(i, 1));
        return result;
    }
    const icu::UnicodeString alias(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    iterator->setText(alias);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE && result.size() < limit;
         start = end, end = iterator->next())
        result.append(text.sliced(start, end - start));
    return result;
}

// Between two characters that take part in no cluster rule (ASCII, or break property "Other":
// most letters, ideographs and punctuation) there is always a boundary, except a carriage return
// before a line feed: ICU only walks the stretches around the other characters (marks, joiners,
// jamo, emoji and flags), which most long documents hardly have.
qsizetype Graphemes::count(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const std::unique_ptr<icu::BreakIterator> iterator = characterBreaks();
    if (!iterator)
        return text.size();
    const auto simple = [&text](qsizetype at) {
        const char16_t c = text[at].unicode();
        return c < 0x80
               || (!QChar::isSurrogate(c) && u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER);
    };
    const auto sureBoundary = [&](qsizetype at) {
        return at == text.size() || (simple(at - 1) && simple(at) && !(text[at - 1] == u'\r' && text[at] == u'\n'));
    };
    qsizetype clusters = 0;
    for (qsizetype at = 0; at < text.size();) {
        if (simple(at) && (at + 1 == text.size() || simple(at + 1))) {
            at += text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
            ++clusters;
            continue;
        }
        qsizetype end = at + 1;
        while (!sureBoundary(end))
            ++end;
        const icu::UnicodeString alias(false, reinterpret_cast<const UChar *>(text.utf16() + at), int32_t(end - at));
        iterator->setText(alias);
        iterator->first();
        while (iterator->next() != icu::BreakIterator::DONE)
            ++clusters;
        at = end;
    }
    return clusters;
}

} // namespace tavrix
