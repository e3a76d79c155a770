#include "Platform/Runtime/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace tavrix::platform {

// Linux applies a nice value given for a thread id to that thread alone.
int ThreadPriority::niceOfThisThread()
{
    return ::getpriority(PRIO_PROCESS, id_t(::gettid()));
}

void ThreadPriority::lowerThisThread()
{
    errno = 0;
    const int current = niceOfThisThread();
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), std::min(current + belowSourceSteps, 19));
}

void ThreadPriority::runLowered(const std::function<void()> &work)
{
    std::thread([&work] {
        lowerThisThread();
        work();
    }).join();
}

} // namespace tavrix::platform
