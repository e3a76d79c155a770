#include "DAVev/Markdown/MarkdownFileMonitor.h"

#include "DAVev/Markdown/MarkdownTextFile.h"

#include <QFileInfo>

namespace tavrix {

MarkdownFileMonitor::MarkdownFileMonitor(std::unique_ptr<platform::FolderWatcher> watcher) : m_watcher(std::move(watcher)) {}

bool MarkdownFileMonitor::watch(const QString &file, std::function<void()> onChange)
{
    const QString target = MarkdownTextFile::resolvedTarget(file);
    return m_watcher->watch(QFileInfo(target.isEmpty() ? file : target).absolutePath(), std::move(onChange));
}

void MarkdownFileMonitor::cancel()
{
    m_watcher->cancel();
}

} // namespace tavrix
