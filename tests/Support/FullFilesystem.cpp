#include "tests/Support/FullFilesystem.h"

#include <QFile>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tavrix::test {

namespace {

// Only async-signal-safe calls: this runs between fork and exec.
bool writeProcFile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto length = ssize_t(std::strlen(text));
    const bool written = ::write(fd, text, size_t(length)) == length;
    ::close(fd);
    return written;
}

bool fillToTheLastBlock(const char *file)
{
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static char zeros[4096];
    while (::write(fd, zeros, sizeof zeros) > 0) {
    }
    ::close(fd);
    return true;
}

} // namespace

std::function<void()> FullFilesystem::over(const QString &folder)
{
    const QByteArray mountPoint = QFile::encodeName(folder);
    const QByteArray filler = mountPoint + "/filler";
    char uidMap[64];
    char gidMap[64];
    std::snprintf(uidMap, sizeof uidMap, "%u %u 1", unsigned(::getuid()), unsigned(::getuid()));
    std::snprintf(gidMap, sizeof gidMap, "%u %u 1", unsigned(::getgid()), unsigned(::getgid()));
    return [mountPoint, filler, uid = QByteArray(uidMap), gid = QByteArray(gidMap)] {
        const bool made = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeProcFile("/proc/self/setgroups", "deny")
                          && writeProcFile("/proc/self/uid_map", uid.constData()) && writeProcFile("/proc/self/gid_map", gid.constData())
                          && ::mount("tavrix-full", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0
                          && fillToTheLastBlock(filler.constData());
        if (!made)
            ::_exit(127);
    };
}

} // namespace tavrix::test
