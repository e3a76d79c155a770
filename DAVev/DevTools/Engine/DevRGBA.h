#pragma once

namespace tavrix {

// An sRGB colour: red, green and blue 0 to 255, alpha 0 to 1 (1 is opaque).
struct DevRGBA {
    int r = 0;
    int g = 0;
    int b = 0;
    double a = 1;

    bool operator==(const DevRGBA &) const = default;
};

} // namespace tavrix
