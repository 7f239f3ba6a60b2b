#include "geometry/u_ManhattanRegions.h"

#include <algorithm>
#include <cmath>

std::uint32_t TPanelLines::Add(const TManhattanLine &line)
{
    FLines.push_back(line);
    FFast.push_back(LineCoefficients<TFastNumber>(line, FSites));
    FIntervals.emplace_back();
    FExact.emplace_back();
    return static_cast<std::uint32_t>(FLines.size() - 1);
}

TManhattanLine TPanelLines::Difference(std::uint32_t a, std::uint32_t b, const TPlaneRect &panel) const
{
    const TLocalSite &p = FSites[a], &q = FSites[b];
    return TManhattanLine{TManhattanLine::TKind::Difference,
                          PanelSigns(p.X < panel.X1, p.Y < panel.Y1, q.X < panel.X1, q.Y < panel.Y1), a, b, 0};
}

TMeetPoint MeetOf(const TPanelLines &lines, std::uint32_t p, std::uint32_t q)
{
    const TSign w = FilteredSign([&]<typename T>() {
        const TLineOf<T> &a = lines.Get<T>(p), &b = lines.Get<T>(q);
        return a.Nx * b.Ny - a.Ny * b.Nx;
    });
    return TMeetPoint{p, q, w};
}

TSign SideAt(const TPanelLines &lines, std::uint32_t l, const TMeetPoint &m)
{
    return m.W * FilteredSign([&]<typename T>() {
               return ScaledValue(lines.Get<T>(l), Meet(lines.Get<T>(m.P), lines.Get<T>(m.Q)));
           });
}

bool IsSamePoint(const TPanelLines &lines, const TMeetPoint &a, const TMeetPoint &b)
{
    if ((a.P == b.P && a.Q == b.Q) || (a.P == b.Q && a.Q == b.P))
        return true;
    for (const bool x : {true, false}) {
        const TSign s = FilteredSign([&]<typename T>() {
            const TMeetOf<T> p = Meet(lines.Get<T>(a.P), lines.Get<T>(a.Q));
            const TMeetOf<T> q = Meet(lines.Get<T>(b.P), lines.Get<T>(b.Q));
            return x ? p.X * q.W - q.X * p.W : p.Y * q.W - q.Y * p.W;
        });
        if (s != TSign::Zero)
            return false;
    }
    return true;
}

TSign AlongLine(const TPanelLines &lines, std::uint32_t along, const TMeetPoint &a, const TMeetPoint &b)
{
    return a.W * b.W * FilteredSign([&]<typename T>() {
               const TLineOf<T> &l = lines.Get<T>(along);
               const TMeetOf<T> p = Meet(lines.Get<T>(a.P), lines.Get<T>(a.Q));
               const TMeetOf<T> q = Meet(lines.Get<T>(b.P), lines.Get<T>(b.Q));
               return (q.X * l.Ny - q.Y * l.Nx) * p.W - (p.X * l.Ny - p.Y * l.Nx) * q.W;
           });
}

namespace {

enum class TClip { Kept, Empty, Same };

void SetCorners(const TPanelLines &lines, TRegion &region)
{
    const std::size_t n = region.Sides.size();
    region.CornerW.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        region.CornerW[k] = MeetOf(lines, region.Sides[(k + n - 1) % n], region.Sides[k]).W;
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
    // Side k runs from corner k to corner k + 1.
    sides.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const TSign from = signs[k], to = signs[(k + 1) % n];
        if (from != TSign::Positive && to != TSign::Positive) {
            sides.push_back(region.Sides[k]);
        } else if (from != TSign::Positive) {
            if (from == TSign::Negative)
                sides.push_back(region.Sides[k]);
            sides.push_back(l);
        } else if (to == TSign::Negative) {
            sides.push_back(region.Sides[k]);
        }
    }
    region.Sides.swap(sides);
    SetCorners(lines, region);
    return TClip::Kept;
}

// The sign of a's cost less b's at a corner of the panel (an exact point).
TSign CornerSign(const TPanelLines &lines, std::uint32_t a, std::uint32_t b, const TPlaneRect &panel, TExtended x,
                 TExtended y)
{
    const TManhattanLine d = lines.Difference(a, b, panel);
    return FilteredSign([&]<typename T>() {
        const TLineOf<T> l = LineCoefficients<T>(d, lines.Sites());
        return l.Nx * T(x) + l.Ny * T(y) + l.K;
    });
}

// The seeds that may own part of the panel: those that the lowest seed at
// some corner does not beat at all four (a linear difference is positive
// throughout when it is at the corners), or tie throughout as an earlier one.
void Survivors(const TPanelLines &lines, const TPlaneRect &panel, const std::vector<std::uint32_t> &seeds,
               std::vector<std::uint32_t> &alive)
{
    const TExtended xs[4] = {panel.X0, panel.X1, panel.X1, panel.X0};
    const TExtended ys[4] = {panel.Y0, panel.Y0, panel.Y1, panel.Y1};
    const std::vector<TLocalSite> &sites = lines.Sites();
    std::uint32_t champions[4];
    for (int c = 0; c < 4; ++c) {
        // A rough choice: any champion makes the test sound.
        TExtended best = HUGE_VALL;
        champions[c] = seeds.front();
        for (const std::uint32_t i : seeds) {
            const TLocalSite &s = sites[i];
            const TExtended cost = static_cast<TExtended>(s.Factor) * (std::fabs(xs[c] - s.X) + std::fabs(ys[c] - s.Y));
            if (cost < best) {
                best = cost;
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
                const TSign s = CornerSign(lines, b, m, panel, xs[k], ys[k]);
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
bool RegionOf(TPanelLines &lines, const TPlaneRect &panel, const TRegion &whole,
              const std::vector<std::uint32_t> &alive, std::uint32_t b, TRegion &region)
{
    thread_local std::vector<std::uint32_t> scratch;
    thread_local std::vector<TSign> signs;
    region = whole;
    region.Owner = b;
    for (const std::uint32_t j : alive) {
        if (j == b)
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
    Survivors(lines, panel, seeds, alive);
    const TRegion whole = WholePanel(lines, sides);
    TRegion region;
    for (const std::uint32_t b : alive) {
        if (RegionOf(lines, panel, whole, alive, b, region))
            out.push_back(region);
    }
}

bool OwnsPartOfPanel(TPanelLines &lines, const TPlaneRect &panel, const std::uint32_t (&sides)[4],
                     const std::vector<std::uint32_t> &seeds, std::uint32_t b)
{
    thread_local std::vector<std::uint32_t> alive;
    Survivors(lines, panel, seeds, alive);
    if (std::find(alive.begin(), alive.end(), b) == alive.end())
        return false;
    TRegion region;
    return RegionOf(lines, panel, WholePanel(lines, sides), alive, b, region);
}
