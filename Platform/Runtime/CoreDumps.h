#pragma once

namespace tavrix::platform {

// Whether this process may leave a core dump or be read by a debugger of the same user: its
// memory holds the authenticator's secrets and the clipboard's concealed copies in the clear.
class CoreDumps {
public:
    // From now on no dump and no attach (PR_SET_DUMPABLE 0); false when the system refused.
    static bool forbid();
    static bool allowed();
};

} // namespace tavrix::platform
