#pragma once

#include <QString>

#include <functional>

namespace tavrix::platform {

// Tells when the entries of one folder, or the folder itself, change: a file made, removed,
// renamed or moved in or out, written and closed, or its attributes changed. Events are not
// sorted by file; a burst may arrive as one call. Main thread only.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // Drops any earlier watch, then watches `folder`, calling `onChange` on the main thread.
    // False when the folder cannot be watched; nothing is watched then.
    virtual bool watch(const QString &folder, std::function<void()> onChange) = 0;
    virtual void cancel() = 0;
};

} // namespace tavrix::platform
