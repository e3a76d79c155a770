#include "DAVev/Weather/WeatherPageText.h"

#include "DAVev/Core/L10n.h"

#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <memory>

namespace tavrix {

namespace {

const QString dash = QStringLiteral("\u2014");

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// A date formatter for a skeleton in the application's language, at the zone's offset on
// that date (the snapshot's zones are fixed offsets).
QString formatted(const char *skeleton, const QDateTime &date, const QTimeZone &zone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(L10n::currentCode().toStdString(), status);
    if (U_FAILURE(status))
        locale = icu::Locale::getUS();
    status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return {};
    const int offset = zone.isValid() ? zone.offsetFromUtc(date) : date.offsetFromUtc();
    format.adoptTimeZone(new icu::SimpleTimeZone(offset * 1000, icu::UnicodeString("GMT")));
    icu::UnicodeString text;
    format.format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace

std::optional<QString> WeatherPageText::updatedText(std::optional<double> updatedAt, double now)
{
    if (!updatedAt)
        return std::nullopt;
    const double minutes = std::trunc((now - *updatedAt) / 60);
    if (minutes <= 0)
        return L("weather.updatedNow");
    const auto whole = std::int64_t(std::min(minutes, 1e15));
    if (whole <= 59)
        return Lp("weather.updatedMin", whole);
    return Lp("weather.updatedHr", whole / 60);
}

QString WeatherPageText::hourText(const QDateTime &date, const QTimeZone &zone)
{
    return formatted("j", date, zone);
}

QString WeatherPageText::weekdayText(const QDateTime &date, const QTimeZone &zone)
{
    return formatted("EEE", date, zone);
}

QString WeatherPageText::clockText(const std::optional<QDateTime> &date, const QTimeZone &zone)
{
    return date ? formatted("j:mm", *date, zone) : dash;
}

QString WeatherPageText::conditionLine(const WeatherSnapshot &snapshot)
{
    return L(snapshot.condition.nameKey()) + QStringLiteral(" \u00B7 ") + L("weather.hilo", snapshot.hi, snapshot.lo);
}

QString WeatherPageText::degrees(std::int64_t value)
{
    return QString::number(value) + QStringLiteral("\u00B0");
}

QString WeatherPageText::precipitation(std::int64_t percent)
{
    return percent < 20 ? QString() : QString::number(percent) + QStringLiteral("%");
}

QString WeatherPageText::unitSymbol(bool fahrenheit)
{
    return fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
}

std::array<WeatherStat, 6> WeatherPageText::stats(const WeatherSnapshot &snapshot, bool fahrenheit)
{
    const QTimeZone &zone = snapshot.timeZone;
    const QString speedUnit = fahrenheit ? QStringLiteral("mph") : QStringLiteral("km/h");
    return {{
        {QStringLiteral("drop.fill"), QString::number(snapshot.precipToday) + QStringLiteral("%"), QStringLiteral("weather.precip")},
        {QStringLiteral("sunrise"), clockText(snapshot.sunrise, zone), QStringLiteral("weather.sunrise")},
        {QStringLiteral("sunset"), clockText(snapshot.sunset, zone), QStringLiteral("weather.sunset")},
        {QStringLiteral("sun.max.fill"), snapshot.uvMax >= 1 ? QString::number(snapshot.uvMax) : dash, QStringLiteral("weather.uv")},
        {QStringLiteral("humidity.fill"), QString::number(snapshot.humidity) + QStringLiteral("%"), QStringLiteral("weather.humidity")},
        {QStringLiteral("wind"), QString::number(snapshot.windKmh) + QStringLiteral(" ") + speedUnit, QStringLiteral("weather.wind")},
    }};
}

} // namespace tavrix
