#include "tests/Support/KilledWriter.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrix::test {

bool killWriterAfter(int completedWrites, const std::function<bool(int)> &write)
{
    int progress[2];
    if (::pipe(progress) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(progress[0]);
        ::close(progress[1]);
        return false;
    }
    if (child == 0) {
        ::close(progress[0]);
        for (int n = 1;; ++n) {
            const char done = 1;
            if (!write(n) || ::write(progress[1], &done, 1) != 1)
                ::_exit(1);
        }
    }
    ::close(progress[1]);
    bool progressed = true;
    for (int i = 0; i < completedWrites && progressed; ++i) {
        char byte = 0;
        progressed = ::read(progress[0], &byte, 1) == 1;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(progress[0]);
    return progressed;
}

} // namespace tavrix::test
