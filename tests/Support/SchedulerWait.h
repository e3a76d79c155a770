#pragma once

#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Patience.h"

#include <QTest>

#include <functional>

namespace tavrix::test {

// Waits until `done` holds, handling the display's events and running what was posted to the
// test's scheduler meanwhile; false after `patienceMs`.
inline bool waitRunning(ManualScheduler &scheduler, const std::function<bool()> &done)
{
    return QTest::qWaitFor(
        [&] {
            scheduler.runPending();
            return done();
        },
        patienceMs);
}

} // namespace tavrix::test
