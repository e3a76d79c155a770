#pragma once

#include <QString>

namespace tavrix {

// A number written as the C library's "%.Nf" writes it: from the exact binary value, so a tie
// that is exact rounds to even (2.5 → "2", 1.25 → "1.2", 48.8125 → "48.812"), where Qt's own
// formatting rounds it away from zero. Always with a point, in every locale.
class CNumber {
public:
    static QString fixed(double value, int decimals);
};

} // namespace tavrix
