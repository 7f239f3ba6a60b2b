// The Manhattan predicates against rational arithmetic of their own: every
// side, order and equality of points where two lines meet is the exact one,
// and the parts a panel is cut into tile it and each belongs to the seed
// that is lowest (first among equals) inside it.
#include "geometry/u_ManhattanRegions.h"
#include "predicates/u_ManhattanLines.h"

#include "u_ExactRational.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Whether the bounds hold the value (unbounded ends hold anything).
bool Holds(TExtended lo, TExtended hi, const mpq_class &v)
{
    return (!std::isfinite(lo) || ExactRational(lo) <= v) && (!std::isfinite(hi) || v <= ExactRational(hi));
}

// A seed's plane in a panel whose costs take their signs from its corner
// (x1, y1) side, as rationals: f (sx (x - X) + sy (y - Y)) = a x + b y + c.
struct TPlane
{
    mpq_class A, B, C;
};

TPlane PlaneOf(const TLocalSite &s, const TPlaneRect &panel)
{
    const int sx = s.X < panel.X1 ? 1 : -1, sy = s.Y < panel.Y1 ? 1 : -1;
    const mpq_class f(s.Factor);
    return {f * sx, f * sy, -f * (sx * ExactRational(s.X) + sy * ExactRational(s.Y))};
}

mpq_class CostAt(const TLocalSite &s, const TPlaneRect &panel, const mpq_class &x, const mpq_class &y)
{
    const TPlane p = PlaneOf(s, panel);
    return p.A * x + p.B * y + p.C;
}

struct TExactPoint
{
    mpq_class X, Y;
};

// The line a x + b y + c = 0 of the table's line i, from the planes of the
// panel it was made for.
template <typename PanelOf>
TPlane ExactLine(const TPanelLines &lines, std::uint32_t i, const PanelOf &panelOf)
{
    const TManhattanLine &l = lines.Line(i);
    if (l.Kind == TManhattanLine::TKind::Vertical)
        return {1, 0, -ExactRational(l.Value)};
    if (l.Kind == TManhattanLine::TKind::Horizontal)
        return {0, 1, -ExactRational(l.Value)};
    const TPlaneRect panel = panelOf(i);
    const TPlane a = PlaneOf(lines.Sites()[l.A], panel), b = PlaneOf(lines.Sites()[l.B], panel);
    return {a.A - b.A, a.B - b.B, a.C - b.C};
}

TExactPoint Solve(const TPlane &p, const TPlane &q)
{
    const mpq_class det = p.A * q.B - p.B * q.A;
    return {(p.B * q.C - p.C * q.B) / det, (p.C * q.A - p.A * q.C) / det};
}

int SignOf(const mpq_class &v) { return sgn(v); }

// Seeds of the kinds that make Manhattan borders degenerate: one factor on
// a diagonal, factors a unit or a few in the last place apart, far seeds,
// and any.
std::vector<TLocalSite> Seeds(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> kind(0, 4), coordinate(-20, 20), ulps(-3, 3);
    const auto at = [&] { return coordinate(rng) + 0.5L; };
    std::vector<TLocalSite> s;
    for (int i = 0; i < 5; ++i) {
        switch (kind(rng)) {
        case 0: {
            const TExtended t = at();
            s.push_back({t, t, 1.0});
            break;
        }
        case 1: s.push_back({at(), at(), 1.0 + ulps(rng) * 0x1p-52}); break;
        case 2: s.push_back({at() + 3e6L, at() - 1e6L, 0.001 * (coordinate(rng) + 21)}); break;
        case 3: s.push_back({at(), -at(), 2.0 * (1.0 + ulps(rng) * 0x1p-53)}); break;
        default: s.push_back({at(), at(), 0.5 + 0.05 * (coordinate(rng) + 20)}); break;
        }
    }
    return s;
}

TEST(ManhattanLinesTest, SidesOrdersAndEqualPointsAreExact)
{
    std::mt19937_64 rng(41);
    std::uniform_int_distribution<int> corner(-24, 20), pick(0, 4);
    int equal = 0, sides = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const std::vector<TLocalSite> sites = Seeds(rng);
        TPanelLines lines(sites);
        std::vector<TPlaneRect> panels;
        const auto panelOf = [&panels](std::uint32_t i) { return panels[i]; };
        const TExtended x0 = corner(rng), y0 = corner(rng);
        const TPlaneRect panel{x0, y0, x0 + 4, y0 + 4};
        const auto add = [&](const TManhattanLine &line) {
            panels.push_back(panel);
            return lines.Add(line);
        };
        // Lines of three seeds of one panel meet at one point, and two of a
        // seed and its line from either side of that line too.
        const std::uint32_t a = static_cast<std::uint32_t>(pick(rng)), b = (a + 1) % 5, c = (a + 2) % 5;
        std::vector<std::uint32_t> made{
            add(lines.Difference(a, b, panel)),          add(lines.Difference(a, c, panel)),
            add(lines.Difference(b, c, panel)),          add(lines.Difference(c, a, panel)),
            add(TManhattanLine::Grid(true, sites[a].X)), add(TManhattanLine::Grid(false, panel.Y0)),
            add(TManhattanLine::Grid(true, panel.X1))};
        const TPlaneRect across{sites[a].X - 1, panel.Y0, sites[a].X, panel.Y1};
        panels.push_back(across);
        made.push_back(lines.Add(lines.Difference(a, b, across)));
        panels.push_back(panel);
        made.push_back(lines.Add(lines.Difference(a, b, panel)));
        std::vector<TMeetPoint> points;
        std::vector<TExactPoint> exact;
        for (const std::uint32_t p : made) {
            for (const std::uint32_t q : made) {
                if (p >= q)
                    continue;
                const TPlane lp = ExactLine(lines, p, panelOf), lq = ExactLine(lines, q, panelOf);
                // Lines that are one must be told so, and only they.
                const bool one = lp.A * lq.B == lp.B * lq.A && lp.A * lq.C == lp.C * lq.A && lp.B * lq.C == lp.C * lq.B;
                EXPECT_EQ(lines.Same(p, q), one) << "trial " << trial << ", lines " << p << " and " << q;
                if (lp.A * lq.B == lp.B * lq.A)
                    continue;
                points.push_back(MeetOf(lines, p, q));
                exact.push_back(Solve(lp, lq));
                const TMeetPoint &m = points.back();
                EXPECT_TRUE(Holds(m.X0, m.X1, exact.back().X) && Holds(m.Y0, m.Y1, exact.back().Y));
                for (const std::uint32_t l : made) {
                    const TPlane ll = ExactLine(lines, l, panelOf);
                    EXPECT_EQ(AsInt(SideAt(lines, l, m)), SignOf(ll.A * exact.back().X + ll.B * exact.back().Y + ll.C))
                        << "trial " << trial;
                    ++sides;
                }
            }
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            for (std::size_t j = 0; j < points.size(); ++j) {
                EXPECT_EQ(AsInt(CompareCoordinate(lines, points[i], points[j], true)), SignOf(exact[j].X - exact[i].X));
                EXPECT_EQ(AsInt(CompareCoordinate(lines, points[i], points[j], false)),
                          SignOf(exact[j].Y - exact[i].Y));
                const bool same = exact[i].X == exact[j].X && exact[i].Y == exact[j].Y;
                EXPECT_EQ(IsSamePoint(lines, points[i], points[j]), same) << "trial " << trial;
                equal += same && i != j ? 1 : 0;
            }
        }
    }
    // The cases hold points made twice, which only the exact tests tell.
    EXPECT_GT(equal, 1000);
    EXPECT_GT(sides, 10000);
}

// The shoelace area and the centroid of a part, from its exact corners.
struct TPartMeasure
{
    mpq_class Area;
    TExactPoint Centroid;
};

TPartMeasure Measure(const std::vector<TExactPoint> &corners)
{
    mpq_class twice = 0, cx = 0, cy = 0;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const TExactPoint &p = corners[k], &q = corners[(k + 1) % corners.size()];
        const mpq_class cross = p.X * q.Y - q.X * p.Y;
        twice += cross;
        cx += (p.X + q.X) * cross;
        cy += (p.Y + q.Y) * cross;
    }
    return {twice / 2, {cx / (3 * twice), cy / (3 * twice)}};
}

TEST(ManhattanRegionsTest, PartsTileThePanelEachOwnedByItsLowestSeed)
{
    std::mt19937_64 rng(43);
    std::uniform_int_distribution<int> corner(-24, 20), size(1, 6);
    int shared = 0;
    for (int trial = 0; trial < 600; ++trial) {
        // Seeds close together, so that most panels are shared, and a panel
        // between their lines (none crosses it).
        std::vector<TLocalSite> sites = Seeds(rng);
        for (TLocalSite &site : sites) {
            site.X = std::fmod(site.X, 4.0L);
            site.Y = std::fmod(site.Y, 4.0L);
        }
        TExtended x0 = corner(rng) % 5, y0 = corner(rng) % 5, x1 = x0 + size(rng), y1 = y0 + size(rng);
        for (const TLocalSite &s : sites) {
            if (s.X > x0 && s.X < x1)
                x1 = s.X;
            if (s.Y > y0 && s.Y < y1)
                y1 = s.Y;
        }
        const TPlaneRect panel{x0, y0, x1, y1};
        TPanelLines lines(sites);
        const std::uint32_t sides[4] = {
            lines.Add(TManhattanLine::Grid(false, y0)), lines.Add(TManhattanLine::Grid(true, x1)),
            lines.Add(TManhattanLine::Grid(false, y1)), lines.Add(TManhattanLine::Grid(true, x0))};
        const auto panelOf = [&panel](std::uint32_t) { return panel; };
        std::vector<TRegion> parts;
        PanelRegions(lines, panel, sides, {0, 1, 2, 3, 4}, parts);
        shared += parts.size() > 1 ? 1 : 0;
        mpq_class total = 0;
        for (const TRegion &part : parts) {
            std::vector<TExactPoint> corners;
            for (std::size_t k = 0; k < part.Sides.size(); ++k) {
                const TMeetPoint m = part.Corner(k);
                corners.push_back(Solve(ExactLine(lines, m.P, panelOf), ExactLine(lines, m.Q, panelOf)));
            }
            const TPartMeasure measure = Measure(corners);
            EXPECT_GT(measure.Area, 0) << "trial " << trial << ", seed " << part.Owner;
            total += measure.Area;
            // The first seed of the lowest cost inside the part is its owner.
            std::uint32_t owner = 0;
            for (std::uint32_t i = 1; i < sites.size(); ++i) {
                if (CostAt(sites[i], panel, measure.Centroid.X, measure.Centroid.Y)
                    < CostAt(sites[owner], panel, measure.Centroid.X, measure.Centroid.Y))
                    owner = i;
            }
            EXPECT_EQ(part.Owner, owner) << "trial " << trial;
        }
        EXPECT_EQ(total, (ExactRational(x1) - ExactRational(x0)) * (ExactRational(y1) - ExactRational(y0)))
            << "trial " << trial;
    }
    // A good share of the panels are shared by two seeds or more.
    EXPECT_GT(shared, 100);
}

} // namespace
