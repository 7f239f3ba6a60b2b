#include "predicates/u_PairDominance.h"

#include <algorithm>
#include <cmath>

namespace {

// Every value below is a sum of at most a dozen products of exact inputs, each
// rounded to the 64-bit significand; 2^-56 of the sum of their magnitudes
// bounds the error of the whole with room to spare.
constexpr TExtended RoundingAllowance = 0x1p-56L;

// Squared distances: Q(p) = H^2 |p - h|^2 - K^2 |p - l|^2 with K = margin * L,
// written around the rectangle's centre m, with u = p - m and e = site - m:
//   Q = (H^2 - K^2) |u|^2 - 2 u.(H^2 e_h - K^2 e_l) + (H^2 |e_h|^2 - K^2 |e_l|^2).
// Each of the three terms is bounded below over |u_x| <= a, |u_y| <= b on its
// own; for nearly equal weights the first is tiny and the bound is close to the
// exact minimum of the nearly linear Q.
bool EuclideanExceeds(const TPlaneRect &r, const TPairSite &low, const TPairSite &high, TExtended margin)
{
    const TExtended mx = (r.X0 + r.X1) / 2;
    const TExtended my = (r.Y0 + r.Y1) / 2;
    const TExtended a = (r.X1 - r.X0) / 2;
    const TExtended b = (r.Y1 - r.Y0) / 2;
    const TExtended hx = high.X - mx, hy = high.Y - my;
    const TExtended lx = low.X - mx, ly = low.Y - my;
    const TExtended h2 = high.Weight * high.Weight;
    const TExtended k = margin * low.Weight;
    const TExtended k2 = k * k;

    const TExtended quadratic = h2 - k2;
    const TExtended gx = h2 * hx - k2 * lx;
    const TExtended gy = h2 * hy - k2 * ly;
    const TExtended constant = h2 * (hx * hx + hy * hy) - k2 * (lx * lx + ly * ly);
    TExtended bound = constant - 2 * (std::fabs(gx) * a + std::fabs(gy) * b);
    if (quadratic < 0)
        bound += quadratic * (a * a + b * b);

    const auto farthest = [a, b](TExtended ex, TExtended ey) {
        const TExtended fx = std::fabs(ex) + a, fy = std::fabs(ey) + b;
        return fx * fx + fy * fy;
    };
    const TExtended magnitude = h2 * farthest(hx, hy) + k2 * farthest(lx, ly);
    return bound > RoundingAllowance * magnitude;
}

// Manhattan distances are linear between the lines through the two sites, so
// Q = H d(p, h) - K d(p, l) takes its minimum over the rectangle at a corner of
// the grid those lines cut it into.
bool ManhattanExceeds(const TPlaneRect &r, const TPairSite &low, const TPairSite &high, TExtended margin)
{
    TExtended xs[4] = {r.X0, r.X1, 0, 0};
    TExtended ys[4] = {r.Y0, r.Y1, 0, 0};
    int nx = 2, ny = 2;
    for (const TPairSite *site : {&low, &high}) {
        if (site->X > r.X0 && site->X < r.X1)
            xs[nx++] = site->X;
        if (site->Y > r.Y0 && site->Y < r.Y1)
            ys[ny++] = site->Y;
    }
    const TExtended k = margin * low.Weight;
    TExtended lowest = 0;
    TExtended magnitude = 0;
    bool first = true;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            const TExtended dh = std::fabs(xs[i] - high.X) + std::fabs(ys[j] - high.Y);
            const TExtended dl = std::fabs(xs[i] - low.X) + std::fabs(ys[j] - low.Y);
            const TExtended q = high.Weight * dh - k * dl;
            lowest = first ? q : std::min(lowest, q);
            magnitude = std::max(magnitude, high.Weight * dh + k * dl);
            first = false;
        }
    }
    return lowest > RoundingAllowance * magnitude;
}

} // namespace

bool ExceedsThroughout(const TPlaneRect &rect, const TPairSite &low, const TPairSite &high, TExtended margin,
                       bool euclidean)
{
    if (!(high.Weight > 0))
        return false;
    return euclidean ? EuclideanExceeds(rect, low, high, margin) : ManhattanExceeds(rect, low, high, margin);
}
