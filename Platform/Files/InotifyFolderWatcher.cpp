#include "Platform/Files/InotifyFolderWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE
                                  | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

InotifyFolderWatcher::InotifyFolderWatcher() = default;

InotifyFolderWatcher::~InotifyFolderWatcher()
{
    cancel();
}

bool InotifyFolderWatcher::watch(const QString &folder, std::function<void()> onChange)
{
    cancel();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    if (::inotify_add_watch(fd, QFile::encodeName(folder).constData(), folderEvents) < 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_onChange = std::move(onChange);
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    return true;
}

void InotifyFolderWatcher::cancel()
{
    m_notifier.reset();
    m_onChange = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void InotifyFolderWatcher::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    while (::read(m_fd, buffer, sizeof buffer) > 0)
        any = true;
    // The callback may cancel or replace this watch, so it runs last and on a copy.
    if (any && m_onChange) {
        const std::function<void()> onChange = m_onChange;
        onChange();
    }
}

} // namespace tavrix::platform
