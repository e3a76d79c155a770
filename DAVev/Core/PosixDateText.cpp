#include "DAVev/Core/PosixDateText.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace tavrix {

QString PosixDateText::format(const QString &pattern, double secondsSince1970)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale posix("en_US_POSIX");
    icu::SimpleDateFormat formatter(icu::UnicodeString(reinterpret_cast<const UChar *>(pattern.utf16()), int32_t(pattern.size())),
                                    posix, status);
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::detectHostTimeZone(), posix, status);
    if (U_FAILURE(status))
        return QString::number(static_cast<qint64>(secondsSince1970));
    formatter.adoptCalendar(calendar.release());
    icu::UnicodeString text;
    formatter.format(secondsSince1970 * 1000.0, text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace tavrix
