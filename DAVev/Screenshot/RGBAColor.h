#pragma once

namespace tavrix {

// A colour as four components from 0 to 1, compared component by component.
struct RGBAColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const RGBAColor &other) const = default;
};

} // namespace tavrix
