#pragma once

#include <QString>

#include <optional>

namespace tavrix::platform {

// Moves a file that cannot be used out of the way as "<path>.corrupt-<seconds>", never over an
// earlier quarantined copy: a taken name gets "-1", "-2", … appended. File systems without a
// no-replace rename (NFS, 9p, ecryptfs answer EINVAL) get a hard link and an unlink instead.
class FileQuarantine {
public:
    // The system calls used, replaceable so tests can stand in for such file systems. Each
    // returns 0 or -1 with errno set, as the system calls do.
    struct Calls {
        int (*renameNoReplace)(const char *from, const char *to);
        int (*link)(const char *from, const char *to);
    };

    // The new path, or nothing with `error` (when given) saying why the file stays where it is.
    static std::optional<QString> moveAside(const QString &path, QString *error = nullptr);

    // Renames `from` to `to` only while nothing exists at `to` (errno EEXIST otherwise), with the
    // link-and-unlink stand-in where the file system has no such rename. 0 or -1 with errno set.
    static int moveWithoutReplacing(const char *from, const char *to);

    static Calls systemCalls();
    // Replaces the calls until `restore` is called with what this returned.
    static Calls replaceCalls(Calls calls);
    static void restore(Calls previous) { replaceCalls(previous); }
};

} // namespace tavrix::platform
