#pragma once

#include <cstddef>

namespace tavrix::test {

// The most heap memory in use at once while it lives, above what was in use when it began,
// as the sanitizer's allocator reports each allocation and release. Builds without the
// sanitizer cannot see allocations: `available()` is false there and nothing is measured.
class HeapPeak {
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak &) = delete;
    HeapPeak &operator=(const HeapPeak &) = delete;

    static bool available();
    std::size_t bytes() const;
};

} // namespace tavrix::test
