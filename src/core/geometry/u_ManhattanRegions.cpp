#include "geometry/u_ManhattanRegions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

std::uint32_t TPanelLines::Add(const TManhattanLine &line)
{
    FLines.push_back(line);
    FFast.push_back(LineCoefficients<TFastNumber>(line, FSites));
    FIntervals.emplace_back();
    FExact.emplace_back();
    return static_cast<std::uint32_t>(FLines.size() - 1);
}

bool TPanelLines::Same(std::uint32_t i, std::uint32_t j) const
{
    const TManhattanLine &p = FLines[i], &q = FLines[j];
    if (p.Kind != TManhattanLine::TKind::Difference && p.Kind == q.Kind)
        return p.Value == q.Value;
    const auto minor = [&]<typename T>(int which) {
        const TLineOf<T> &a = Get<T>(i), &b = Get<T>(j);
        if (which == 0)
            return a.Nx * b.Ny - a.Ny * b.Nx;
        if (which == 1)
            return a.Nx * b.K - a.K * b.Nx;
        return a.Ny * b.K - a.K * b.Ny;
    };
    for (int which = 0; which < 3; ++which) {
        const TMaybeSign s = CertainSign(minor.template operator()<TFastNumber>(which));
        if (s && *s != TSign::Zero)
            return false;
    }
    return SameManhattanLine(p, q, FSites);
}

TManhattanLine TPanelLines::Difference(std::uint32_t a, std::uint32_t b, const TPlaneRect &panel) const
{
    const TLocalSite &p = FSites[a], &q = FSites[b];
    return TManhattanLine{TManhattanLine::TKind::Difference,
                          PanelSigns(p.X < panel.X1, p.Y < panel.Y1, q.X < panel.X1, q.Y < panel.Y1), a, b, 0};
}

namespace {

// Bounds of n / d from the first filter's values and error bounds, d's sign
// certain: the quotients of the ends, each rounded once or twice by 2^-64 of
// itself in the extended type, widened by 2^-60 of their size.
void QuotientBounds(const TFastNumber &n, const TFastNumber &d, TExtended &lo, TExtended &hi)
{
    const TExtended nv = n.Value(), ne = n.Error(), dv = d.Value(), de = d.Error();
    const TExtended q[4] = {(nv - ne) / (dv - de), (nv - ne) / (dv + de), (nv + ne) / (dv - de), (nv + ne) / (dv + de)};
    lo = std::min({q[0], q[1], q[2], q[3]});
    hi = std::max({q[0], q[1], q[2], q[3]});
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = -HUGE_VALL;
        hi = HUGE_VALL;
        return;
    }
    lo -= std::fabs(lo) * 0x1p-60L + 0x1p-16000L;
    hi += std::fabs(hi) * 0x1p-60L + 0x1p-16000L;
}

} // namespace

TMeetPoint MeetOf(const TPanelLines &lines, std::uint32_t p, std::uint32_t q)
{
    const TMeetOf<TFastNumber> fast = Meet(lines.Get<TFastNumber>(p), lines.Get<TFastNumber>(q));
    TMeetPoint m{p, q};
    if (const TMaybeSign w = fast.W.Sign()) {
        m.W = *w;
    } else {
        m.W = FilteredSign([&]<typename T>() {
            const TLineOf<T> &a = lines.Get<T>(p), &b = lines.Get<T>(q);
            return a.Nx * b.Ny - a.Ny * b.Nx;
        });
    }
    if (m.W != TSign::Zero && fast.W.Sign()) {
        QuotientBounds(fast.X, fast.W, m.X0, m.X1);
        QuotientBounds(fast.Y, fast.W, m.Y0, m.Y1);
    } else {
        m.X0 = m.Y0 = -HUGE_VALL;
        m.X1 = m.Y1 = HUGE_VALL;
    }
    return m;
}

TSign SideAt(const TPanelLines &lines, std::uint32_t l, const TMeetPoint &m)
{
    // First the line's value over the point's bounds, in intervals.
    const TLineOf<TFastNumber> &f = lines.Get<TFastNumber>(l);
    const TInterval value =
        f.Nx.Bounds() * TInterval::Between(m.X0, m.X1) + f.Ny.Bounds() * TInterval::Between(m.Y0, m.Y1) + f.K.Bounds();
    if (const TMaybeSign s = value.Sign())
        return *s;
    return m.W * FilteredSign([&]<typename T>() {
               return ScaledValue(lines.Get<T>(l), Meet(lines.Get<T>(m.P), lines.Get<T>(m.Q)));
           });
}

namespace {

// What makes a point, as far as it tells the point without arithmetic: the
// cost planes (a seed with the signs of its panel: one linear function)
// that agree there and the grid lines through it. Two difference lines that
// share a plane meet where their three planes agree, a difference and a grid
// line where two planes agree on that line; any two lines that meet at a
// point of the same makers meet at that one point. Two differences of four
// planes keep their pairs. Points on grid lines defined from either side of
// a seed's line thus share their makers.
struct TMakers
{
    std::array<std::uint32_t, 4> Items{};
    std::size_t Count = 0;
    bool Paired = false;

    bool operator==(const TMakers &) const = default;
};

TMakers MakersOf(const TPanelLines &lines, const TMeetPoint &m)
{
    // On a seed's own line its two planes across the line agree: the sign
    // there is taken as +.
    const TManhattanLine &p = lines.Line(m.P), &q = lines.Line(m.Q);
    const auto grid = [&](TManhattanLine::TKind kind) {
        return p.Kind == kind ? std::optional(p.Value) : q.Kind == kind ? std::optional(q.Value) : std::nullopt;
    };
    const std::optional<TExtended> gx = grid(TManhattanLine::TKind::Vertical),
                                   gy = grid(TManhattanLine::TKind::Horizontal);
    const auto plane = [&](std::uint32_t seed, std::uint32_t signs) {
        const TLocalSite &site = lines.Sites()[seed];
        if (gx && site.X == *gx)
            signs |= 1u;
        if (gy && site.Y == *gy)
            signs |= 2u;
        return seed << 2 | signs;
    };
    std::uint32_t items[2][2];
    std::size_t counts[2];
    for (int k = 0; k < 2; ++k) {
        const std::uint32_t i = k == 0 ? m.P : m.Q;
        const TManhattanLine &l = lines.Line(i);
        if (l.Kind == TManhattanLine::TKind::Difference) {
            items[k][0] = plane(l.A, l.Signs & 3u);
            items[k][1] = plane(l.B, l.Signs >> 2 & 3u);
            counts[k] = 2;
        } else {
            items[k][0] = 0x80000000u | i;
            counts[k] = 1;
        }
    }
    TMakers out;
    for (int k = 0; k < 2; ++k) {
        for (std::size_t j = 0; j < counts[k]; ++j)
            out.Items[out.Count++] = items[k][j];
    }
    if (counts[0] == 2 && counts[1] == 2) {
        const bool shared = items[0][0] == items[1][0] || items[0][0] == items[1][1] || items[0][1] == items[1][0]
                            || items[0][1] == items[1][1];
        if (!shared) {
            out.Paired = true;
            std::sort(out.Items.begin(), out.Items.begin() + 2);
            std::sort(out.Items.begin() + 2, out.Items.end());
            if (out.Items[2] < out.Items[0]) {
                std::swap(out.Items[0], out.Items[2]);
                std::swap(out.Items[1], out.Items[3]);
            }
            return out;
        }
    }
    // Unused places hold the largest value, so sorting all four leaves them last.
    for (std::size_t k = out.Count; k < out.Items.size(); ++k)
        out.Items[k] = 0xFFFFFFFFu;
    std::sort(out.Items.begin(), out.Items.end());
    std::size_t unique = 0;
    for (std::size_t k = 0; k < out.Count; ++k) {
        if (unique == 0 || out.Items[k] != out.Items[unique - 1])
            out.Items[unique++] = out.Items[k];
    }
    for (std::size_t k = unique; k < out.Items.size(); ++k)
        out.Items[k] = 0xFFFFFFFFu;
    out.Count = unique;
    return out;
}

} // namespace

TSign CompareCoordinate(const TPanelLines &lines, const TMeetPoint &a, const TMeetPoint &b, bool x)
{
    if ((a.P == b.P && a.Q == b.Q) || (a.P == b.Q && a.Q == b.P))
        return TSign::Zero;
    const TExtended alo = x ? a.X0 : a.Y0, ahi = x ? a.X1 : a.Y1;
    const TExtended blo = x ? b.X0 : b.Y0, bhi = x ? b.X1 : b.Y1;
    if (blo > ahi)
        return TSign::Positive;
    if (bhi < alo)
        return TSign::Negative;
    if (MakersOf(lines, a) == MakersOf(lines, b))
        return TSign::Zero;
    return a.W * b.W * FilteredSign([&]<typename T>() {
               const TMeetOf<T> p = Meet(lines.Get<T>(a.P), lines.Get<T>(a.Q));
               const TMeetOf<T> q = Meet(lines.Get<T>(b.P), lines.Get<T>(b.Q));
               return x ? q.X * p.W - p.X * q.W : q.Y * p.W - p.Y * q.W;
           });
}

bool IsSamePoint(const TPanelLines &lines, const TMeetPoint &a, const TMeetPoint &b)
{
    return CompareCoordinate(lines, a, b, true) == TSign::Zero && CompareCoordinate(lines, a, b, false) == TSign::Zero;
}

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

// The sign of a's cost less b's at a corner of the panel (an exact point).
TSign CornerSign(const TPanelLines &lines, std::uint32_t a, std::uint32_t b, const TPlaneRect &panel, TExtended x,
                 TExtended y)
{
    // Offsets of dyadic points are exact sums; in the extended type each
    // product and the difference round by at most 2^-64 of their magnitude,
    // so the difference computed lies within 2^-62 of the two products'
    // magnitudes of the exact one, and only inside that the filters are asked.
    // The panel's planes, which beyond a square's side (x < X0 say) are
    // those just inside it continued, not the costs themselves.
    const TLocalSite &p = lines.Sites()[a], &q = lines.Sites()[b];
    const auto plane = [&panel, x, y](const TLocalSite &site) {
        const TExtended dx = site.X < panel.X1 ? x - site.X : site.X - x;
        const TExtended dy = site.Y < panel.Y1 ? y - site.Y : site.Y - y;
        return static_cast<TExtended>(site.Factor) * (dx + dy);
    };
    const TExtended ca = plane(p), cb = plane(q);
    const TExtended bound = 0x1p-62L * (std::fabs(ca) + std::fabs(cb));
    if (ca - cb > bound)
        return TSign::Positive;
    if (ca - cb < -bound)
        return TSign::Negative;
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
    const TExtended xs[4] = {panel.X0, panel.X1, panel.X1, panel.X0};
    const TExtended ys[4] = {panel.Y0, panel.Y0, panel.Y1, panel.Y1};
    for (const std::uint32_t j : alive) {
        if (j == b)
            continue;
        // The difference is linear over the panel: where its signs at the
        // panel's corners agree, so do those at the region's, and nothing is
        // cut (or nothing is left) without a line.
        bool negative = false, positive = false;
        for (int k = 0; k < 4; ++k) {
            const TSign c = CornerSign(lines, b, j, panel, xs[k], ys[k]);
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
