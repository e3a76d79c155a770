#include "DAVev/Core/ReferenceDate.h"

#include <QTimeZone>

#include <cmath>

namespace tavrix {

QDateTime ReferenceDate::toDateTime(double secondsSinceReference)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround((secondsSinceReference + unixOffset) * 1000), QTimeZone::utc());
}

} // namespace tavrix
