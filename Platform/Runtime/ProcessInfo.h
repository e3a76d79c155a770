#pragma once

#include <QString>

namespace tavrix::platform {

// Facts about this process and the machine it runs on.
class ProcessInfo {
public:
    static QString processName();
    // Set by the test main before anything else runs; product code asks, never sets.
    static bool isRunningUnderTests();
    static void markRunningUnderTests();
    // Seconds since the machine booted.
    static double systemUptime();
    // For example "Debian GNU/Linux 12 (bookworm), Linux 6.1.0".
    static QString operatingSystemVersionString();
};

} // namespace tavrix::platform
