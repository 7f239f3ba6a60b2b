/*
 * Screens a pair of Manhattan seeds by the range of their cost difference over a rectangle, and
 * prepares a pair's tracing by fitting a working box round its domain before handing everything to
 * ManhattanEdges.
 */
#include "geometry/u_PairEdges.h"

#include "geometry/u_ManhattanAreas.h"
#include "geometry/u_PairProblem.h"
#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <cmath>

namespace {

// Manhattan: the difference is linear between the lines through the seeds,
// so it is bounded by its values at the corners of their grid.
bool MayBorder(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r)
{
    const TPanelGrid grid = PanelGrid(a, b, r);
    TExtended low = HUGE_VALL, high = -HUGE_VALL, magnitude = 0;
    for (const TExtended x : grid.Xs) {
        for (const TExtended y : grid.Ys) {
            const TExtended ca = PlaneCost(a, x, y, false), cb = PlaneCost(b, x, y, false);
            low = std::min(low, ca - cb);
            high = std::max(high, ca - cb);
            magnitude = std::max(magnitude, std::fabs(ca) + std::fabs(cb));
        }
    }
    // The margin grows with the costs themselves, since subtracting two large, nearly equal costs
    // leaves an error in proportion to them, not to their difference.
    const TExtended room = Tolerance::NearBorderRounding * magnitude;
    // Differences from 2 to 5 with a room of 0.001 rule the border out; from 0 to 5 they do not,
    // so a border that only touches a corner still counts.
    return !(low > room || high < -room);
}

} // namespace

bool MayBorderIn(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &rect) { return MayBorder(a, b, rect); }

void PairEdges(const std::vector<TPlaneSite> &sites, std::uint32_t a, std::uint32_t b,
               std::span<const std::uint32_t> others, std::span<const TPlaneRect> domain, const TPlaneRect &frame,
               std::vector<TEdgePiece> &pieces)
{
    if (domain.empty())
        return;
    TPlaneRect bounds = domain.front();
    for (const TPlaneRect &r : domain)
        bounds = {std::min(bounds.X0, r.X0), std::min(bounds.Y0, r.Y0), std::max(bounds.X1, r.X1),
                  std::max(bounds.Y1, r.Y1)};
    // A domain from x = 10 to 20 in a frame starting at 10 gives a box from 10 to 21: the frame's
    // side stays exact, the other gains a pixel.
    const TPlaneRect box{std::max(frame.X0, bounds.X0 - 1), std::max(frame.Y0, bounds.Y0 - 1),
                         std::min(frame.X1, bounds.X1 + 1), std::min(frame.Y1, bounds.Y1 + 1)};
    // A domain more than a pixel outside the frame turns the box inside out, and nothing is
    // appended.
    if (!(box.X0 < box.X1 && box.Y0 < box.Y1))
        return;
    // The problem only refers to the caller's sites, others and domain, so it must not outlive
    // this call.
    ManhattanEdges(TPairProblem{sites, a, b, others, domain, box, frame}, pieces);
}
