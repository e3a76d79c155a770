#pragma once

#include "Platform/Desktop/SystemWake.h"

namespace tavrix::test {

// Wakes the machine when the test says so.
class FakeSystemWake : public platform::SystemWake {
    Q_OBJECT
public:
    void wake() { emit woke(); }
};

} // namespace tavrix::test
