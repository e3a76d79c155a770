#include "DAVev/Authenticator/Engine/OTPClock.h"

namespace tavrix {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace tavrix
