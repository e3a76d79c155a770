#include "tests/Support/MountNamespace.h"

#include <QFile>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tavrix::test {

namespace {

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

// A remount inside a user namespace must keep the flags the outer mount locked.
unsigned long lockedFlags(const QByteArray &folder)
{
    struct statvfs info {};
    if (::statvfs(folder.constData(), &info) != 0)
        return 0;
    unsigned long flags = 0;
    const std::pair<unsigned long, unsigned long> pairs[] = {{ST_NOSUID, MS_NOSUID},     {ST_NODEV, MS_NODEV},
                                                             {ST_NOEXEC, MS_NOEXEC},     {ST_NOATIME, MS_NOATIME},
                                                             {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    for (const auto &[seen, mount] : pairs)
        if (info.f_flag & seen)
            flags |= mount;
    return flags;
}

} // namespace

MountNamespace::Ids MountNamespace::currentIds()
{
    char uidMap[64];
    char gidMap[64];
    std::snprintf(uidMap, sizeof uidMap, "%u %u 1", unsigned(::getuid()), unsigned(::getuid()));
    std::snprintf(gidMap, sizeof gidMap, "%u %u 1", unsigned(::getgid()), unsigned(::getgid()));
    return {QByteArray(uidMap), QByteArray(gidMap)};
}

bool MountNamespace::enter(const Ids &ids)
{
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeProcFile("/proc/self/setgroups", "deny")
           && writeProcFile("/proc/self/uid_map", ids.uidMap.constData())
           && writeProcFile("/proc/self/gid_map", ids.gidMap.constData());
}

std::function<void()> MountNamespace::readOnly(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const unsigned long flags = lockedFlags(path);
    return [path, flags, ids = currentIds()] {
        const bool made = enter(ids) && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
                          && ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | flags, nullptr) == 0;
        if (!made)
            ::_exit(127);
    };
}

} // namespace tavrix::test
