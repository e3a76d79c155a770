#pragma once

#include "Platform/Desktop/DesktopSession.h"

namespace tavrix::test {

// The lock and the hidden-files setting in memory. By default the setting takes every write;
// a test can make it ignore writes or not exist at all.
class FakeDesktopSession final : public platform::DesktopSession {
public:
    std::optional<std::pair<LockFailure, QString>> lockFailure;
    int lockCalls = 0;
    std::optional<QVariant> hiddenFiles = QVariant(false); // nothing: no such setting
    bool ignoresWrites = false;
    int writes = 0;

    void lockScreen(LockCompletion completion) override
    {
        ++lockCalls;
        completion(lockFailure);
    }
    std::optional<QVariant> hiddenFilesSetting() override { return hiddenFiles; }
    bool setHiddenFilesShown(bool shown) override
    {
        if (!hiddenFiles)
            return false;
        ++writes;
        if (!ignoresWrites)
            hiddenFiles = QVariant(shown);
        return true;
    }
};

} // namespace tavrix::test
