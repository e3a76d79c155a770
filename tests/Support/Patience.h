#pragma once

namespace tavrix::test {

// How long an x11 test waits for the server or the application before it fails.
inline constexpr int patienceMs = 20000;

} // namespace tavrix::test
