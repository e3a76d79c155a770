#pragma once

#include <cstdint>

namespace tavrix {

// A generation counter that makes late callbacks do nothing: a value captured earlier is
// still current only while it equals `current`. Advancing wraps past the largest value.
struct SessionEpoch {
    std::uint64_t current = 0;

    std::uint64_t advance() { return ++current; }
    bool isCurrent(std::uint64_t captured) const { return captured == current; }
};

} // namespace tavrix
