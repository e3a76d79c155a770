#pragma once

#include <QObject>

#include <functional>

namespace tavrix::platform {

// Turns a run of changes into one write per file. While a batch is open, an owner's save is
// remembered instead of done (a later request of the same owner replaces the earlier one); when
// the outermost batch ends, each remembered save runs once, in the order first asked, unless its
// owner is gone. Main thread only.
class SaveBatch {
public:
    SaveBatch();
    ~SaveBatch();
    SaveBatch(const SaveBatch &) = delete;
    SaveBatch &operator=(const SaveBatch &) = delete;

    // Runs `save` at once when no batch is open.
    static void request(QObject *owner, std::function<void()> save);
};

} // namespace tavrix::platform
