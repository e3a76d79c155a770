#pragma once

#include "Platform/Files/FolderWatcher.h"

namespace tavrix::test {

// A folder watch whose events the test raises.
class FakeFolderWatcher final : public platform::FolderWatcher {
public:
    bool watch(const QString &folder, std::function<void()> onChange) override
    {
        cancel();
        if (refuse)
            return false;
        watched = folder;
        m_onChange = std::move(onChange);
        return true;
    }
    void cancel() override
    {
        watched.clear();
        m_onChange = nullptr;
    }

    // One event in the watched folder; nothing when no watch is in place.
    void fire()
    {
        if (m_onChange) {
            const auto onChange = m_onChange;
            onChange();
        }
    }

    // Set by the test: every watch fails.
    bool refuse = false;
    // The folder watched now; empty when none.
    QString watched;

private:
    std::function<void()> m_onChange;
};

} // namespace tavrix::test
