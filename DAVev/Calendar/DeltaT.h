#pragma once

namespace tavrix {

// ΔT = TT − UT in seconds, the polynomials of Espenak and Meeus (2006) for 1900-2150 and
// their long-term parabola outside; the same expressions the published eclipse tables use.
class DeltaT {
public:
    static double seconds(double decimalYear);
};

} // namespace tavrix
