#include "tests/Support/FullFilesystem.h"

#include "tests/Support/MountNamespace.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tavrix::test {

namespace {

// Only async-signal-safe calls: this runs between fork and exec.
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
    return [mountPoint, filler, ids = MountNamespace::currentIds()] {
        const bool made = MountNamespace::enter(ids)
                          && ::mount("tavrix-full", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0
                          && fillToTheLastBlock(filler.constData());
        if (!made)
            ::_exit(127);
    };
}

} // namespace tavrix::test
