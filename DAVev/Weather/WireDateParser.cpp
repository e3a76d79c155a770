#include "DAVev/Weather/WireDateParser.h"

#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

namespace tavrix {

namespace {

constexpr std::int64_t widestOffset = 14 * 3600;

} // namespace

WireDateParser::WireDateParser(const char *pattern, std::int64_t utcOffsetSeconds)
{
    UErrorCode status = U_ZERO_ERROR;
    m_format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) {
        m_format.reset();
        return;
    }
    if (utcOffsetSeconds >= -widestOffset && utcOffsetSeconds <= widestOffset)
        m_format->adoptTimeZone(new icu::SimpleTimeZone(static_cast<int32_t>(utcOffsetSeconds * 1000), icu::UnicodeString("GMT")));
    else
        m_format->adoptTimeZone(icu::TimeZone::createDefault());
    m_format->setLenient(false);
}

WireDateParser::~WireDateParser() = default;

std::optional<QDateTime> WireDateParser::parse(const QString &text) const
{
    if (!m_format)
        return std::nullopt;
    const icu::UnicodeString input(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
    icu::ParsePosition position(0);
    const UDate moment = m_format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(moment), QTimeZone::utc());
}

} // namespace tavrix
