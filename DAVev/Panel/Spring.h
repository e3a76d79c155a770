#pragma once

namespace tavrix {

// A damped spring moving from 0 to 1, described the way the panels give their animations:
// the period of the undamped swing (response) and the damping fraction.
struct Spring {
    double response;
    double damping;

    // Progress after `elapsed` seconds, overshooting 1 a little before it settles.
    double progress(double elapsed) const;
    // When the swing has fallen below a thousandth of the distance.
    double settleTime() const;
};

} // namespace tavrix
