#include "cleanup/BubblePack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>

namespace {

// Lets a candidate touch the two circles it was built from despite rounding.
constexpr double kTouchTolerance = 0.000001;

using BubblePack::Circle;

struct Point {
    double x;
    double y;
};

bool isFree(const Point& p, double r, const std::vector<Circle>& placed) {
    for (const Circle& c : placed) {
        if (std::hypot(p.x - c.x, p.y - c.y) < c.r + r - kTouchTolerance) return false;
    }
    return true;
}

// The free spot nearest the origin where a circle of radius r touches two
// placed circles; the earlier candidate wins an exact tie.
std::optional<Point> nestledSpot(double r, const std::vector<Circle>& placed) {
    std::optional<Point> best;
    double bestDistance = 0;
    auto consider = [&](const Point& p) {
        if (!isFree(p, r, placed)) return;
        double distance = std::hypot(p.x, p.y);
        if (!best || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    };
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const Circle& a = placed[i];
            const Circle& b = placed[j];
            double r1 = a.r + r;
            double r2 = b.r + r;
            double dx = b.x - a.x;
            double dy = b.y - a.y;
            double d = std::hypot(dx, dy);
            if (!(d > 0) || d > r1 + r2 || d < std::fabs(r1 - r2)) continue;
            double along = (d * d + r1 * r1 - r2 * r2) / (2 * d);
            double square = r1 * r1 - along * along;
            double h = square > 0 ? std::sqrt(square) : 0;
            Point p{a.x + along / d * dx, a.y + along / d * dy};
            consider({p.x - h * dy / d, p.y + h * dx / d});
            consider({p.x + h * dy / d, p.y - h * dx / d});
        }
    }
    return best;
}

}  // namespace

namespace BubblePack {

std::vector<Circle> pack(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Largest first; a NaN sorts last so that the order stays a strict weak
    // ordering (a NaN compared as a number would break the sort).
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        double va = values[a];
        double vb = values[b];
        if (std::isnan(va) || std::isnan(vb)) return !std::isnan(va) && std::isnan(vb);
        return va > vb;
    });

    std::vector<Circle> result(values.size());
    std::vector<Circle> placed;
    placed.reserve(values.size());
    for (std::size_t index : order) {
        double r = values[index] > 0 ? std::sqrt(values[index]) : 0;
        Circle circle{0, 0, r};
        if (placed.size() == 1) {
            circle.x = placed[0].r + r;
        } else if (placed.size() > 1) {
            if (auto spot = nestledSpot(r, placed)) {
                circle.x = spot->x;
                circle.y = spot->y;
            } else {
                double rightmost = placed[0].x + placed[0].r;
                for (const Circle& c : placed) rightmost = std::max(rightmost, c.x + c.r);
                circle.x = rightmost + r;
            }
        }
        placed.push_back(circle);
        result[index] = circle;
    }
    return result;
}

}  // namespace BubblePack
