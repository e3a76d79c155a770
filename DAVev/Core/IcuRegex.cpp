#include "DAVev/Core/IcuRegex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace tavrix {

IcuRegex::IcuRegex(const QString &pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const icu::UnicodeString source(reinterpret_cast<const UChar *>(pattern.utf16()), int32_t(pattern.size()));
    m_pattern.reset(icu::RegexPattern::compile(source, flags, where, status));
    if (U_FAILURE(status))
        m_pattern.reset();
}

IcuRegex::~IcuRegex() = default;

QString IcuRegex::Match::captured(const QString &text, int group) const
{
    if (group >= groups.size() || groups.at(group).start < 0)
        return {};
    return text.mid(groups.at(group).start, groups.at(group).length);
}

std::optional<IcuRegex::Match> IcuRegex::firstMatch(const QString &text) const
{
    const QList<Match> found = matches(text, true);
    return found.isEmpty() ? std::nullopt : std::optional<Match>(found.first());
}

QList<IcuRegex::Match> IcuRegex::allMatches(const QString &text) const
{
    return matches(text, false);
}

QList<IcuRegex::Match> IcuRegex::matches(const QString &text, bool firstOnly) const
{
    QList<Match> result;
    if (!m_pattern)
        return result;
    // ICU reads the text in place: QString and ICU both count in UTF-16 units.
    const icu::UnicodeString alias(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(alias, status));
    if (U_FAILURE(status))
        return result;
    while (matcher->find(status) && U_SUCCESS(status)) {
        Match match;
        for (int32_t group = 0; group <= matcher->groupCount(); ++group) {
            const int32_t start = matcher->start(group, status);
            match.groups.append({start, start < 0 ? 0 : matcher->end(group, status) - start});
        }
        result.append(match);
        if (firstOnly)
            break;
    }
    return result;
}

} // namespace tavrix
