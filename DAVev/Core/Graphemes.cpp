#include "DAVev/Core/Graphemes.h"

#include <unicode/brkiter.h>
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

qsizetype Graphemes::count(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const std::unique_ptr<icu::BreakIterator> iterator = characterBreaks();
    if (!iterator)
        return text.size();
    const icu::UnicodeString alias(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    iterator->setText(alias);
    qsizetype clusters = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE)
        ++clusters;
    return clusters;
}

} // namespace tavrix
