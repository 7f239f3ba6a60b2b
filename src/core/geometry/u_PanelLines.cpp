#include "geometry/u_PanelLines.h"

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
    if (const std::optional<bool> known = SameByName(FLines[i], FLines[j]))
        return *known;
    return ProportionalLines([&]<typename T>() { return std::pair{Get<T>(i), Get<T>(j)}; });
}

TManhattanLine TPanelLines::Difference(std::uint32_t a, std::uint32_t b, const TPlaneRect &panel) const
{
    const TLocalSite &p = FSites[a], &q = FSites[b];
    return TManhattanLine{TManhattanLine::TKind::Difference,
                          PanelSigns(p.X < panel.X1, p.Y < panel.Y1, q.X < panel.X1, q.Y < panel.Y1), a, b, 0};
}

namespace {

// Bounds of n / d from the first filter's values and error bounds, d's sign
// certain (so d's interval holds no zero): the extremes of the quotients of
// the ends. In the extended type an end (a double plus or less another) and
// its quotient round by at most 2^-64 each, so a computed quotient lies
// within (1 + 2^-64)^2 - 1 < 2^-62 of itself of the exact one; widening by
// 2^-60 of its size covers that, and the widening's own rounding (2^-64 of
// the end, a sixteenth of the shift). A zero end is exact: a nonzero
// difference of doubles never rounds to zero, nor does a quotient of values
// from doubles (at least 2^-2100) underflow.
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
    lo -= std::fabs(lo) * 0x1p-60L;
    hi += std::fabs(hi) * 0x1p-60L;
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

TPointMakers MakersOf(const TPanelLines &lines, const TMeetPoint &m)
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
    TPointMakers out;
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

TSign CompareCoordinate(const TPanelLines &lines, const TMeetPoint &a, const TMeetPoint &b, bool x)
{
    return CompareCoordinate(lines, a, b, x, nullptr, nullptr);
}

TSign CompareCoordinate(const TPanelLines &lines, const TMeetPoint &a, const TMeetPoint &b, bool x,
                        const TPointMakers *ma, const TPointMakers *mb)
{
    if ((a.P == b.P && a.Q == b.Q) || (a.P == b.Q && a.Q == b.P))
        return TSign::Zero;
    const TExtended alo = x ? a.X0 : a.Y0, ahi = x ? a.X1 : a.Y1;
    const TExtended blo = x ? b.X0 : b.Y0, bhi = x ? b.X1 : b.Y1;
    if (blo > ahi)
        return TSign::Positive;
    if (bhi < alo)
        return TSign::Negative;
    if (ma != nullptr && mb != nullptr ? *ma == *mb : MakersOf(lines, a) == MakersOf(lines, b))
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
