#pragma once

#include "Platform/Files/FolderWatcher.h"

#include <memory>

class QSocketNotifier;

namespace tavrix::platform {

// One inotify descriptor per watch, read on the main loop when the kernel has events: no
// thread and no timer.
class InotifyFolderWatcher final : public FolderWatcher {
public:
    InotifyFolderWatcher();
    ~InotifyFolderWatcher() override;

    bool watch(const QString &folder, std::function<void()> onChange) override;
    void cancel() override;

private:
    void readEvents();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onChange;
};

} // namespace tavrix::platform
