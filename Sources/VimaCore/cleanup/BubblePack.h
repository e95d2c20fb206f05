#pragma once

#include <vector>

// Lays out one circle per value, touching without overlap and clustered about
// the origin, each circle's area proportional to its value: the picture behind
// the space map. Pure computation; the caller scales and centres the result.
namespace BubblePack {
struct Circle {
    double x = 0;
    double y = 0;
    double r = 0;
    bool operator==(const Circle&) const = default;
};

// Element i of the result is the circle of values[i]. Positions and radii are
// in units of the square root of the values. The work grows with the fourth
// power of the count, so callers pass a few dozen values at most.
std::vector<Circle> pack(const std::vector<double>& values);
}  // namespace BubblePack
