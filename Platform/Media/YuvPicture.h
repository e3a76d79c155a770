#pragma once

#include <array>
#include <cstdint>

namespace tavrix::platform {

// A decoded 4:2:0 picture in place: the full-size Y plane and the half-size U and V planes
// ((width + 1) / 2 × (height + 1) / 2), BT.709 limited range. The owner of the memory lends it.
struct YuvPicture {
    int width = 0;
    int height = 0;
    std::array<std::uint8_t *, 3> planes{};
    std::array<int, 3> strides{};

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
};

} // namespace tavrix::platform
