#include "DAVev/DevTools/Engine/DevTime.h"

#include <unicode/calendar.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <QRegularExpression>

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

std::optional<double> DevTime::readTimestamp(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool DevTime::inRange(double timestamp, bool millis, const QTimeZone &tz)
{
    // A day beyond either end in UTC covers every zone's offset; outside that, ICU's own
    // arithmetic is not asked at all.
    constexpr double firstMoment = -62135596800000.0 - 2 * 86400000.0;
    constexpr double lastMoment = 253402300800000.0 + 2 * 86400000.0;
    const UDate moment = millis ? timestamp : timestamp * 1000;
    if (!std::isfinite(moment) || moment < firstMoment || moment > lastMoment)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(tz.id().toStdString())), icu::Locale("en_US_POSIX"), status));
    if (U_FAILURE(status))
        return false;
    calendar->setTime(moment, status);
    const int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
    return U_SUCCESS(status) && year >= 1 && year <= 9999;
}

std::optional<qint64> DevTime::wholeNumber(double value)
{
    // 2^63 itself does not fit; every double below it does.
    constexpr double limit = 9223372036854775808.0;
    const double whole = std::floor(value);
    if (!std::isfinite(whole) || whole < -limit || whole >= limit)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> DevTime::convertUnit(double timestamp, bool toMillis)
{
    return wholeNumber(toMillis ? timestamp * 1000 : timestamp / 1000);
}

} // namespace tavrix
