#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tavrix::test {

// A user and mount namespace of a child process's own, entered between fork and exec: no root
// needed, and nothing the child mounts is seen by anyone else or left after it.
class MountNamespace {
public:
    // This process's user and group, as the child maps them.
    struct Ids {
        QByteArray uidMap;
        QByteArray gidMap;
    };
    static Ids currentIds();
    // Only async-signal-safe calls: for a child process modifier.
    static bool enter(const Ids &ids);

    // A child process modifier under which `folder` is a read-only bind of itself: every write
    // there fails (also as root) while reads go on. A child that cannot make it exits with 127.
    static std::function<void()> readOnly(const QString &folder);
};

} // namespace tavrix::test
