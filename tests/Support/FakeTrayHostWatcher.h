#pragma once

#include "Platform/Desktop/TrayHostWatcher.h"

namespace tavrix::test {

// A desktop whose tray host the test brings and takes away. Settled at once unless a test
// holds the first answer back.
class FakeTrayHostWatcher final : public platform::TrayHostWatcher {
public:
    explicit FakeTrayHostWatcher(bool present = true, bool settled = true) : m_present(present), m_settled(settled) {}

    bool isSettled() const override { return m_settled; }
    bool isPresent() const override { return m_present; }

    void settle(bool present)
    {
        m_present = present;
        m_settled = true;
        emit settled();
    }
    void hostComes()
    {
        m_present = true;
        emit appeared();
    }
    void hostGoes() { m_present = false; }

private:
    bool m_present;
    bool m_settled;
};

} // namespace tavrix::test
