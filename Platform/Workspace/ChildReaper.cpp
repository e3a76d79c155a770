#include "Platform/Workspace/ChildReaper.h"

#include <QSocketNotifier>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrix::platform {

ChildReaper::ChildReaper(QObject *parent) : QObject(parent) {}

ChildReaper::~ChildReaper()
{
    for (auto &[pid, notifier] : m_children)
        ::close(int(notifier->socket()));
}

void ChildReaper::watch(qint64 pid)
{
    const int descriptor = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (descriptor < 0) {
        // The child has already been collected (or never existed): nothing to wait for.
        ::waitpid(pid_t(pid), nullptr, WNOHANG);
        return;
    }
    auto notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, pid] { reap(pid); });
    m_children[pid] = std::move(notifier);
}

void ChildReaper::reap(qint64 pid)
{
    const auto found = m_children.find(pid);
    if (found == m_children.end())
        return;
    ::waitpid(pid_t(pid), nullptr, WNOHANG);
    // The notifier is inside its own signal: switch it off now, delete it later.
    QSocketNotifier *notifier = found->second.release();
    m_children.erase(found);
    notifier->setEnabled(false);
    ::close(int(notifier->socket()));
    notifier->deleteLater();
}

} // namespace tavrix::platform
