// The code under fuzzing may log a failure; the fuzz targets keep no log.
#include "DAVev/Core/Log.h"

namespace tavrix {

void Log::event(const QString &, const QString &) {}

void Log::error(const QString &, const QString &) {}

} // namespace tavrix
