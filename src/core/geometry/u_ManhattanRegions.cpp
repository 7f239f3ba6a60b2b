#include "geometry/u_ManhattanRegions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

enum class TClip { Kept, Empty, Same };

void SetCorners(const TPanelLines &lines, TRegion &region)
{
    const std::size_t n = region.Sides.size();
    region.Corners.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        region.Corners[k] = MeetOf(lines, region.Sides[(k + n - 1) % n], region.Sides[k]);
}

// Keeps the part of the region where line l is at most zero. Its corners'
// signs decide: all zero, l is zero throughout (two costs agree over the
// region); none negative, what is left has no area; none positive, all of it
// stays. Otherwise l crosses two sides (or passes through a corner), and
// replaces what lies beyond.
TClip Clip(const TPanelLines &lines, TRegion &region, std::uint32_t l, std::vector<TSign> &signs,
           std::vector<std::uint32_t> &sides)
{
    const std::size_t n = region.Sides.size();
    signs.resize(n);
    bool negative = false, positive = false;
    for (std::size_t k = 0; k < n; ++k) {
        signs[k] = SideAt(lines, l, region.Corner(k));
        negative = negative || signs[k] == TSign::Negative;
        positive = positive || signs[k] == TSign::Positive;
    }
    if (!negative)
        return positive ? TClip::Empty : TClip::Same;
    if (!positive)
        return TClip::Kept;
    // Side k runs from corner k to corner k + 1; a side that keeps its start
    // keeps that corner.
    constexpr std::size_t New = ~std::size_t{0};
    thread_local std::vector<std::size_t> origin;
    sides.clear();
    origin.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const TSign from = signs[k], to = signs[(k + 1) % n];
        if (from != TSign::Positive && to != TSign::Positive) {
            sides.push_back(region.Sides[k]);
            origin.push_back(k);
        } else if (from != TSign::Positive) {
            if (from == TSign::Negative) {
                sides.push_back(region.Sides[k]);
                origin.push_back(k);
            }
            sides.push_back(l);
            origin.push_back(New);
        } else if (to == TSign::Negative) {
            sides.push_back(region.Sides[k]);
            origin.push_back(New);
        }
    }
    thread_local std::vector<TMeetPoint> corners;
    corners.resize(sides.size());
    for (std::size_t i = 0; i < sides.size(); ++i)
        corners[i] = origin[i] != New ? region.Corners[origin[i]]
                                      : MeetOf(lines, sides[(i + sides.size() - 1) % sides.size()], sides[i]);
    region.Sides.swap(sides);
    region.Corners.swap(corners);
    return TClip::Kept;
}

// The panel's corners and each seed's plane there, in the extended type:
// the panel's planes, which beyond a square's side (x < X0 say) are those
// just inside it continued, not the costs themselves.
struct TPanelCorners
{
    TExtended Xs[4], Ys[4];
    std::vector<std::array<TExtended, 4>> Planes;

    void Fill(const TPanelLines &lines, const TPlaneRect &panel, const std::vector<std::uint32_t> &seeds)
    {
        const TExtended xs[4] = {panel.X0, panel.X1, panel.X1, panel.X0};
        const TExtended ys[4] = {panel.Y0, panel.Y0, panel.Y1, panel.Y1};
        std::copy(std::begin(xs), std::end(xs), Xs);
        std::copy(std::begin(ys), std::end(ys), Ys);
        Planes.resize(lines.Sites().size());
        for (const std::uint32_t i : seeds) {
            const TLocalSite &site = lines.Sites()[i];
            for (int k = 0; k < 4; ++k) {
                const TExtended dx = site.X < panel.X1 ? xs[k] - site.X : site.X - xs[k];
                const TExtended dy = site.Y < panel.Y1 ? ys[k] - site.Y : site.Y - ys[k];
                Planes[i][static_cast<std::size_t>(k)] = static_cast<TExtended>(site.Factor) * (dx + dy);
            }
        }
    }
};

// The sign of a's plane less b's at corner k of the panel. Offsets of dyadic
// points are exact sums; in the extended type each product and the
// difference round by at most 2^-64 of their magnitude, so the difference
// computed lies within 2^-63 (1 + 2^-64) of the two products' magnitudes of
// the exact one, inside the 2^-62 allowed, and only inside that the filters
// are asked. A product of a double and such a sum is 0 or at least 2^-1088,
// so none underflows.
TSign CornerSign(const TPanelLines &lines, std::uint32_t a, std::uint32_t b, const TPlaneRect &panel,
                 const TPanelCorners &corners, int k)
{
    const TExtended ca = corners.Planes[a][static_cast<std::size_t>(k)];
    const TExtended cb = corners.Planes[b][static_cast<std::size_t>(k)];
    const TExtended bound = 0x1p-62L * (std::fabs(ca) + std::fabs(cb));
    if (ca - cb > bound)
        return TSign::Positive;
    if (ca - cb < -bound)
        return TSign::Negative;
    const TManhattanLine d = lines.Difference(a, b, panel);
    const TExtended x = corners.Xs[k], y = corners.Ys[k];
    return FilteredSign([&]<typename T>() {
        const TLineOf<T> l = LineCoefficients<T>(d, lines.Sites());
        return l.Nx * T(x) + l.Ny * T(y) + l.K;
    });
}

// The seeds that may own part of the panel: those that the lowest seed at
// some corner does not beat at all four (a linear difference is positive
// throughout when it is at the corners), or tie throughout as an earlier one.
void Survivors(const TPanelLines &lines, const TPlaneRect &panel, const TPanelCorners &corners,
               const std::vector<std::uint32_t> &seeds, std::vector<std::uint32_t> &alive)
{
    std::uint32_t champions[4];
    for (std::size_t c = 0; c < 4; ++c) {
        // A rough choice (the plane's value, not the cost): any champion
        // makes the test sound.
        TExtended best = HUGE_VALL;
        champions[c] = seeds.front();
        for (const std::uint32_t i : seeds) {
            if (corners.Planes[i][c] < best) {
                best = corners.Planes[i][c];
                champions[c] = i;
            }
        }
    }
    alive.clear();
    for (const std::uint32_t b : seeds) {
        bool beaten = false;
        for (int c = 0; c < 4 && !beaten; ++c) {
            const std::uint32_t m = champions[c];
            if (m == b || (c > 0 && std::find(champions, champions + c, m) != champions + c))
                continue;
            bool above = true, tie = true;
            for (int k = 0; k < 4 && (above || tie); ++k) {
                const TSign s = CornerSign(lines, b, m, panel, corners, k);
                above = above && s == TSign::Positive;
                tie = tie && s == TSign::Zero;
            }
            beaten = above || (tie && m < b);
        }
        if (!beaten)
            alive.push_back(b);
    }
}

} // namespace

namespace {

// Seed b's part of the panel, clipped from `whole` by each other seed of
// `alive`; false where it has no area.
bool RegionOf(TPanelLines &lines, const TPlaneRect &panel, const TPanelCorners &corners, const TRegion &whole,
              const std::vector<std::uint32_t> &alive, std::uint32_t b, TRegion &region)
{
    thread_local std::vector<std::uint32_t> scratch;
    thread_local std::vector<TSign> signs;
    region = whole;
    region.Owner = b;
    for (const std::uint32_t j : alive) {
        if (j == b)
            continue;
        // The difference is linear over the panel: where its signs at the
        // panel's corners agree, so do those at the region's, and nothing is
        // cut (or nothing is left) without a line.
        bool negative = false, positive = false;
        for (int k = 0; k < 4; ++k) {
            const TSign c = CornerSign(lines, b, j, panel, corners, k);
            negative = negative || c == TSign::Negative;
            positive = positive || c == TSign::Positive;
        }
        if (!negative && positive)
            return false;
        if (!negative && !positive && j < b)
            return false;
        if (!positive)
            continue;
        const std::uint32_t l = lines.Add(lines.Difference(b, j, panel));
        const TClip clip = Clip(lines, region, l, signs, scratch);
        // Costs that agree over the whole panel: the earlier seed owns it.
        if (clip == TClip::Empty || (clip == TClip::Same && j < b))
            return false;
    }
    return true;
}

TRegion WholePanel(const TPanelLines &lines, const std::uint32_t (&sides)[4])
{
    TRegion whole;
    whole.Sides.assign(std::begin(sides), std::end(sides));
    SetCorners(lines, whole);
    return whole;
}

} // namespace

void PanelRegions(TPanelLines &lines, const TPlaneRect &panel, const std::uint32_t (&sides)[4],
                  const std::vector<std::uint32_t> &seeds, std::vector<TRegion> &out)
{
    thread_local std::vector<std::uint32_t> alive;
    thread_local TPanelCorners corners;
    corners.Fill(lines, panel, seeds);
    Survivors(lines, panel, corners, seeds, alive);
    const TRegion whole = WholePanel(lines, sides);
    TRegion region;
    for (const std::uint32_t b : alive) {
        if (RegionOf(lines, panel, corners, whole, alive, b, region))
            out.push_back(region);
    }
}

bool OwnsPartOfPanel(TPanelLines &lines, const TPlaneRect &panel, const std::uint32_t (&sides)[4],
                     const std::vector<std::uint32_t> &seeds, std::uint32_t b)
{
    thread_local std::vector<std::uint32_t> alive;
    thread_local TPanelCorners corners;
    corners.Fill(lines, panel, seeds);
    Survivors(lines, panel, corners, seeds, alive);
    if (std::find(alive.begin(), alive.end(), b) == alive.end())
        return false;
    TRegion region;
    return RegionOf(lines, panel, corners, WholePanel(lines, sides), alive, b, region);
}
