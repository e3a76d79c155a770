#include "Platform/System/ProcessStatFiles.h"

#include <QFile>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

// The whole file from its start; empty or absent when the process has gone.
std::optional<QByteArray> readFrom(int fd)
{
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(text.size()));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

ProcessStatFiles::ProcessStatFiles(SystemFiles files, size_t limit) : m_files(std::move(files)), m_limit(limit) {}

ProcessStatFiles::~ProcessStatFiles()
{
    closeAll();
}

ProcessStatFiles::ProcessStatFiles(ProcessStatFiles &&other) noexcept
    : m_files(std::move(other.m_files)), m_limit(other.m_limit), m_open(std::exchange(other.m_open, {}))
{
}

int ProcessStatFiles::open(qint64 pid) const
{
    return ::open(QFile::encodeName(m_files.path(QStringLiteral("proc/%1/stat").arg(pid))).constData(), O_RDONLY | O_CLOEXEC);
}

std::optional<QByteArray> ProcessStatFiles::read(qint64 pid)
{
    if (const auto kept = m_open.find(pid); kept != m_open.end()) {
        if (auto text = readFrom(kept->second))
            return text;
        // Gone, or the id went to another process: only the path can tell which.
        ::close(kept->second);
        m_open.erase(kept);
    }
    const int fd = open(pid);
    if (fd < 0)
        return std::nullopt;
    auto text = readFrom(fd);
    if (text && m_open.size() < m_limit)
        m_open.emplace(pid, fd);
    else
        ::close(fd);
    return text;
}

void ProcessStatFiles::keepOnly(const std::vector<qint64> &pids)
{
    std::erase_if(m_open, [&](const auto &entry) {
        if (std::binary_search(pids.begin(), pids.end(), entry.first))
            return false;
        ::close(entry.second);
        return true;
    });
}

void ProcessStatFiles::closeAll()
{
    for (const auto &[pid, fd] : m_open)
        ::close(fd);
    m_open.clear();
}

size_t ProcessStatFiles::defaultLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    return size_t(std::min<rlim_t>(limit.rlim_cur / 2, 4096));
}

} // namespace tavrix::platform
