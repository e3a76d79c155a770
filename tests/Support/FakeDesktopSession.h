#pragma once

#include "Platform/Desktop/DesktopSession.h"
#include "tests/Support/FakeTrayHostWatcher.h"

namespace tavrix::test {

// The lock, the hidden-files setting and the tray host in memory. By default the setting takes every write;
// a test can make it ignore writes or not exist at all.
class FakeDesktopSession final : public platform::DesktopSession {
public:
    std::optional<std::pair<LockFailure, QString>> lockFailure;
    int lockCalls = 0;
    std::optional<QVariant> hiddenFiles = QVariant(false); // nothing: no such setting
    bool ignoresWrites = false;
    int writes = 0;
    FakeTrayHostWatcher trayHostWatcher;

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
    platform::TrayHostWatcher &trayHost() override { return trayHostWatcher; }
};

} // namespace tavrix::test
