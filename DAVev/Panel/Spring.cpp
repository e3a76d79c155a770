#include "DAVev/Panel/Spring.h"

#include <cmath>
#include <numbers>

namespace tavrix {

namespace {

constexpr double settledShare = 1e-3;

} // namespace

double Spring::progress(double elapsed) const
{
    if (elapsed <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = damping * omega;
    const double damped = omega * std::sqrt(1 - damping * damping);
    const double swing = std::exp(-decay * elapsed) * (std::cos(damped * elapsed) + decay / damped * std::sin(damped * elapsed));
    return 1 - swing;
}

double Spring::settleTime() const
{
    return -std::log(settledShare) / (damping * 2 * std::numbers::pi / response);
}

} // namespace tavrix
