#pragma once

#include "Platform/Files/FolderWatcher.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavrix {

// Watches the folder of the one open document. Folder events say nothing about which file
// changed; the model re-reads the document and compares.
class MarkdownFileMonitor {
public:
    explicit MarkdownFileMonitor(std::unique_ptr<platform::FolderWatcher> watcher);

    // Cancels any earlier watch, then watches the folder that holds `file` (where its symbolic
    // links lead, since that is where other programs change it). False when that fails.
    bool watch(const QString &file, std::function<void()> onChange);
    void cancel();

private:
    std::unique_ptr<platform::FolderWatcher> m_watcher;
};

} // namespace tavrix
