#include "DAVev/DevTools/Engine/DevTime.h"

#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tavrix {

namespace {

icu::UnicodeString unicode(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.constData()), static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

std::unique_ptr<icu::SimpleDateFormat> formatter(const char *pattern, const QTimeZone &tz)
{
    UErrorCode status = U_ZERO_ERROR;
    auto out = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return nullptr;
    out->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(tz.id().toStdString())));
    return out;
}

QString formatMoment(const char *pattern, double timestamp, bool millis, const QTimeZone &tz)
{
    const UDate moment = millis ? timestamp : timestamp * 1000;
    const auto dateFormat = std::isfinite(moment) ? formatter(pattern, tz) : nullptr;
    if (!dateFormat)
        return {};
    icu::UnicodeString out;
    dateFormat->format(moment, out);
    return fromUnicode(out);
}

} // namespace

const std::array<DevTime::Zone, 9> &DevTime::zones()
{
    static const std::array<Zone, 9> table{{
        {"Asia/Shanghai", "Shanghai"},
        {"UTC", "UTC"},
        {"Asia/Tokyo", "Tokyo"},
        {"Asia/Kolkata", "Kolkata"},
        {"Asia/Dubai", "Dubai"},
        {"Europe/London", "London"},
        {"Europe/Paris", "Paris"},
        {"America/New_York", "New York"},
        {"America/Los_Angeles", "Los Angeles"},
    }};
    return table;
}

QTimeZone DevTime::zone(int index)
{
    const int last = static_cast<int>(zones().size()) - 1;
    const QByteArray id(zones()[static_cast<std::size_t>(std::clamp(index, 0, last))].id);
    if (!QTimeZone::isTimeZoneIdAvailable(id))
        return QTimeZone(0);
    return QTimeZone(id);
}

QString DevTime::offsetLabel(const QTimeZone &zone, const QDateTime &at)
{
    int seconds = zone.offsetFromUtc(at);
    const char sign = seconds < 0 ? '-' : '+';
    seconds = std::abs(seconds);
    QString out = QStringLiteral("GMT%1%2").arg(QLatin1Char(sign)).arg(seconds / 3600);
    const int rest = seconds % 3600;
    if (rest >= 60)
        out += QString::asprintf(":%02d", rest / 60);
    return out;
}

QString DevTime::format(double timestamp, bool millis, const QTimeZone &tz)
{
    return formatMoment("yyyy-MM-dd HH:mm:ss", timestamp, millis, tz);
}

QString DevTime::iso(double timestamp, bool millis, const QTimeZone &tz)
{
    return formatMoment("yyyy-MM-dd'T'HH:mm:ssXXX", timestamp, millis, tz);
}

std::optional<double> DevTime::parse(const QString &text, bool millis, const QTimeZone &tz)
{
    static constexpr const char *patterns[] = {
        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd",
    };
    const auto dateFormat = formatter(patterns[0], tz);
    if (!dateFormat)
        return std::nullopt;
    dateFormat->setLenient(false);
    const icu::UnicodeString input = unicode(text.trimmed());
    for (const char *pattern : patterns) {
        dateFormat->applyPattern(icu::UnicodeString(pattern));
        icu::ParsePosition position(0);
        const UDate moment = dateFormat->parse(input, position);
        if (position.getErrorIndex() == -1 && position.getIndex() > 0 && position.getIndex() == input.length())
            return std::round(millis ? moment : moment / 1000);
    }
    return std::nullopt;
}

} // namespace tavrix
