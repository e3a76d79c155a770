#include "Platform/Images/VectorCodeRoom.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

// orc's code region.
constexpr off_t regionBytes = 0x10000;
// Free space beyond this holds the region for sure; below it the blocks are tried.
constexpr unsigned long long plentyBytes = 16ull << 20;

// Nothing when orc could not make its file in `folder` (it then tries the next one); else
// whether the region's blocks can be had there.
std::optional<bool> roomIn(const char *folder)
{
    struct statvfs space {};
    if (::access(folder, W_OK | X_OK) != 0 || ::statvfs(folder, &space) != 0)
        return std::nullopt;
    // A filesystem that counts no files at all has no limit on them.
    if (space.f_files > 0 && space.f_favail == 0)
        return std::nullopt;
    if (static_cast<unsigned long long>(space.f_bavail) * space.f_frsize >= plentyBytes)
        return true;
    std::string path = std::string(folder) + "/tavrix-vector-room.XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return std::nullopt;
    ::unlink(path.c_str());
    const bool room = ::posix_fallocate(fd, 0, regionBytes) == 0;
    ::close(fd);
    return room;
}

} // namespace

VectorCodeRoom::Use::Use(VectorCodeRoom &room) : m_room(room)
{
    m_room.enter();
}

VectorCodeRoom::Use::~Use()
{
    m_room.leave();
}

bool VectorCodeRoom::orcFolderHasRoom()
{
    for (const char *variable : {"XDG_RUNTIME_DIR", "HOME", "TMPDIR"}) {
        if (const char *folder = std::getenv(variable)) {
            if (const auto room = roomIn(folder))
                return *room;
        }
    }
    return roomIn("/tmp").value_or(true);
}

void VectorCodeRoom::enter()
{
    std::lock_guard lock(m_mutex);
    const bool room = m_allowed && orcFolderHasRoom();
    if (room != m_enabled && (!room || m_jobs == 0)) {
        m_enabled = room;
        m_setEnabled(room);
    }
    ++m_jobs;
}

void VectorCodeRoom::leave()
{
    std::lock_guard lock(m_mutex);
    --m_jobs;
}

} // namespace tavrix::platform
