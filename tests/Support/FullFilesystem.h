#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tavrix::test {

// A folder that is a small filesystem filled to its last block, for one child process only: the
// child enters a user and mount namespace of its own (no root needed, nothing left mounted after
// it), mounts a tmpfs over `folder` and fills it before it executes. Files can still be created
// there; none can grow. Set the result as the QProcess's child process modifier; a child that
// cannot make it exits with 127 before it runs.
class FullFilesystem {
public:
    static std::function<void()> over(const QString &folder);
};

} // namespace tavrix::test
