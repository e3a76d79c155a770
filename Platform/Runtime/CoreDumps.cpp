#include "Platform/Runtime/CoreDumps.h"

#include <sys/prctl.h>

namespace tavrix::platform {

bool CoreDumps::forbid()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

bool CoreDumps::allowed()
{
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
}

} // namespace tavrix::platform
