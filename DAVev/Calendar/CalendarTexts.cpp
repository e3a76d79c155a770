#include "DAVev/Calendar/CalendarTexts.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace tavrix {

namespace {

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale languageLocale(const QString &code)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(code.toStdString(), status);
    return U_SUCCESS(status) ? locale : icu::Locale::getUS();
}

} // namespace

QString CalendarTexts::weekday(const QDateTime &date, const QString &languageCode)
{
    const icu::Locale locale = languageLocale(languageCode);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"EEEE"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    format.format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

QStringList CalendarTexts::shortMonths(const QString &posixLocale)
{
    // "de_DE.UTF-8@euro" names the locale "de_DE"; ICU reads the rest as a variant.
    QString name = posixLocale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        name = QStringLiteral("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(name.toStdString().c_str()), status);
    if (U_FAILURE(status))
        return {};
    int32_t count = 0;
    const icu::UnicodeString *months = symbols.getShortMonths(count);
    QStringList names;
    for (int32_t i = 0; i < count && i < 12; ++i)
        names << fromIcu(months[i]);
    return names;
}

} // namespace tavrix
