#pragma once

#include <mutex>

namespace tavrix::platform {

// libvips compiles its vector code with orc, which maps that code through a sparse file of 64 KiB
// made in the first of $XDG_RUNTIME_DIR, $HOME, $TMPDIR and /tmp where a file can be created (orc
// 0.4.33, as Debian 12 ships it). On a full filesystem the first write to that mapping faults and
// the process dies with SIGBUS. Each image job therefore asks first: the vector code stays on
// while that folder has room for a region of code, and is off (plain C, slower) while it has none.
// It is never turned back on while another job runs, whose pipeline may still compile code.
class VectorCodeRoom {
public:
    using Switch = void (*)(bool enabled);

    // `enabled`: whether the vector code is on now; when it is off (VIPS_NOVECTOR) it stays off.
    VectorCodeRoom(Switch setEnabled, bool enabled) : m_setEnabled(setEnabled), m_allowed(enabled), m_enabled(enabled) {}

    // Held while one job builds and runs its pipeline.
    class Use {
    public:
        explicit Use(VectorCodeRoom &room);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        VectorCodeRoom &m_room;
    };

    // Whether the folder orc writes its code to has room for one more region; true when orc
    // would find no folder and take anonymous memory.
    static bool orcFolderHasRoom();

private:
    void enter();
    void leave();

    Switch m_setEnabled;
    const bool m_allowed;
    std::mutex m_mutex;
    int m_jobs = 0;
    bool m_enabled;
};

} // namespace tavrix::platform
