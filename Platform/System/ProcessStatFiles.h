#pragma once

#include "Platform/System/SystemFiles.h"

#include <map>
#include <vector>

namespace tavrix::platform {

// Reads proc/<pid>/stat once a tick for the processes being watched. Descriptors stay open
// between reads, so that a read is one pread rather than open, read and close; beyond `limit`
// of them a read opens and closes its own. A kept descriptor never speaks for another process:
// the kernel fails its reads once its process is gone, and a failed or empty read closes it
// and tries the path again.
class ProcessStatFiles {
public:
    explicit ProcessStatFiles(SystemFiles files, size_t limit = defaultLimit());
    ~ProcessStatFiles();
    ProcessStatFiles(ProcessStatFiles &&other) noexcept;
    ProcessStatFiles &operator=(ProcessStatFiles &&) = delete;
    ProcessStatFiles(const ProcessStatFiles &) = delete;
    ProcessStatFiles &operator=(const ProcessStatFiles &) = delete;

    std::optional<QByteArray> read(qint64 pid);
    // Closes the descriptors of processes that are not in `pids` (ascending).
    void keepOnly(const std::vector<qint64> &pids);
    void closeAll();
    size_t openCount() const { return m_open.size(); }

    // Half of the soft descriptor limit, at most 4096: the rest of the process keeps room.
    static size_t defaultLimit();

private:
    int open(qint64 pid) const;

    SystemFiles m_files;
    size_t m_limit;
    std::map<qint64, int> m_open;
};

} // namespace tavrix::platform
