#include "geometry/u_MeetingBorders.h"

#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace {

// Two seeds of the rectangle by their places in `seeds`, First < Second.
struct TSeedPair
{
    int First;
    int Second;
};

// The border of x and y as wy^2 |p - y|^2 - wx^2 |p - x|^2 = 0 in offsets q
// from a centre m: A |q|^2 + Bx qx + By qy + C.
struct TQuadric
{
    TExtended A, Bx, By, C;
    TExtended At(TExtended qx, TExtended qy) const { return A * (qx * qx + qy * qy) + Bx * qx + By * qy + C; }
};

TQuadric QuadricOf(const TPlaneSite &x, const TPlaneSite &y, TExtended mx, TExtended my)
{
    const TExtended wx = std::fabs(static_cast<TExtended>(x.Factor)), wy = std::fabs(static_cast<TExtended>(y.Factor));
    const TExtended wx2 = wx * wx, wy2 = wy * wy;
    const TExtended ex = x.X - mx, ey = x.Y - my, fx = y.X - mx, fy = y.Y - my;
    return TQuadric{wy2 - wx2, -2 * (wy2 * fx - wx2 * ex), -2 * (wy2 * fy - wx2 * ey),
                    wy2 * (fx * fx + fy * fy) - wx2 * (ex * ex + ey * ey)};
}

// Where the line n.q + c = 0 meets the quadric, in offsets q.
void LineMeetsQuadric(TExtended nx, TExtended ny, TExtended c, const TQuadric &g, std::vector<TPlanePoint> &out)
{
    const TExtended n2 = nx * nx + ny * ny;
    if (n2 == 0)
        return;
    const TExtended px = -c * nx / n2, py = -c * ny / n2; // the line's point nearest the centre
    const TExtended dx = -ny, dy = nx;
    const TExtended qa = g.A * n2;
    const TExtended qb = 2 * g.A * (px * dx + py * dy) + g.Bx * dx + g.By * dy;
    const TExtended qc = g.At(px, py);
    const auto add = [&](TExtended t) { out.push_back({px + t * dx, py + t * dy}); };
    QuadraticRoots(qa, qb, qc, add);
}

// Whether the Euclidean border of x and y may pass through the rectangle
// grown by Tolerance::NearBorder on every side: false only when the quadric's
// bounds over it (each term bounded on its own, as the pair tests do) keep one
// sign with room for their rounding, so that no point of that border, exact
// or as EuclideanMeetings computes it, lies in the rectangle.
bool MayCross(const TPlaneSite &x, const TPlaneSite &y, const TPlaneRect &r)
{
    const TExtended mx = (r.X0 + r.X1) / 2, my = (r.Y0 + r.Y1) / 2;
    const TExtended a = (r.X1 - r.X0) / 2 + Tolerance::NearBorder, b = (r.Y1 - r.Y0) / 2 + Tolerance::NearBorder;
    const TQuadric g = QuadricOf(x, y, mx, my);
    const TExtended linear = std::fabs(g.Bx) * a + std::fabs(g.By) * b;
    const TExtended square = g.A * (a * a + b * b);
    const TExtended low = g.C - linear + std::min<TExtended>(0, square);
    const TExtended high = g.C + linear + std::max<TExtended>(0, square);
    const TExtended room = Tolerance::NearBorderRounding * (std::fabs(g.C) + linear + std::fabs(square));
    return !(low > room || high < -room);
}

// The points where the Euclidean borders of a-b and a-c meet (so all three
// are equal), inside the closed rectangle or within SamePoint of it; in local
// offsets, so that huge circles of nearly equal factors meet as precisely as
// small ones.
void EuclideanMeetings(const std::array<TPlaneSite, 3> &s, const TPlaneRect &r, std::vector<TPlanePoint> &meetings)
{
    const TExtended mx = (r.X0 + r.X1) / 2, my = (r.Y0 + r.Y1) / 2;
    const TQuadric ab = QuadricOf(s[0], s[1], mx, my), ac = QuadricOf(s[0], s[2], mx, my);
    std::vector<TPlanePoint> local;
    if (ab.A == 0 && ac.A == 0) {
        const TExtended det = ab.Bx * ac.By - ab.By * ac.Bx;
        if (det != 0)
            local.push_back({(-ab.C * ac.By + ac.C * ab.By) / det, (-ac.C * ab.Bx + ab.C * ac.Bx) / det});
    } else if (ab.A == 0) {
        LineMeetsQuadric(ab.Bx, ab.By, ab.C, ac, local);
    } else {
        // The radical line: a combination without the quadratic term.
        LineMeetsQuadric(ac.A * ab.Bx - ab.A * ac.Bx, ac.A * ab.By - ab.A * ac.By, ac.A * ab.C - ab.A * ac.C, ab,
                         local);
    }
    // A meeting on a side may be computed just outside it; it is kept, so
    // that the borders through it are cut there as in the square beside.
    const TPlaneRect grown{r.X0 - Tolerance::SamePoint, r.Y0 - Tolerance::SamePoint, r.X1 + Tolerance::SamePoint,
                           r.Y1 + Tolerance::SamePoint};
    for (const TPlanePoint &q : local) {
        const TPlanePoint p{mx + q.X, my + q.Y};
        if (grown.Contains(p.X, p.Y))
            meetings.push_back(p);
    }
}

// Manhattan: where the pieces of each pair meet the zero set of the pair's
// cost less another seed's, linear along a piece between the lines through
// the seeds; on the rectangle's sides too, where a neighbour's border may end.
// `tied` when another seed ties the pair along a whole stretch.
void ManhattanMeetings(std::span<const TPlaneSite> s, const std::vector<TSeedPair> &pairs,
                       const std::vector<std::vector<TBorderPiece>> &raw, std::vector<TPlanePoint> &meetings,
                       bool &tied)
{
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const TPlaneSite &first = s[static_cast<std::size_t>(pairs[k].First)];
        for (std::size_t o = 0; o < s.size(); ++o) {
            if (static_cast<int>(o) == pairs[k].First || static_cast<int>(o) == pairs[k].Second)
                continue;
            const TPlaneSite &third = s[o];
            const auto h = [&](TExtended x, TExtended y) {
                return PlaneCost(first, x, y, false) - PlaneCost(third, x, y, false);
            };
            for (const TBorderPiece &p : raw[k]) {
                std::vector<TExtended> ts{0, 1};
                for (const TPlaneSite *site : {&first, &third}) {
                    if ((p.X0 - site->X) * (p.X1 - site->X) < 0)
                        ts.push_back((site->X - p.X0) / (p.X1 - p.X0));
                    if ((p.Y0 - site->Y) * (p.Y1 - site->Y) < 0)
                        ts.push_back((site->Y - p.Y0) / (p.Y1 - p.Y0));
                }
                std::sort(ts.begin(), ts.end());
                const auto at = [&p](TExtended t) {
                    return TPlanePoint{p.X0 + t * (p.X1 - p.X0), p.Y0 + t * (p.Y1 - p.Y0)};
                };
                for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
                    const TPlanePoint u = at(ts[i]), v = at(ts[i + 1]);
                    const TExtended hu = h(u.X, u.Y), hv = h(v.X, v.Y);
                    if (hu == 0 && hv == 0) {
                        tied = true;
                        continue;
                    }
                    if (hu == 0)
                        meetings.push_back(u);
                    if (hv == 0)
                        meetings.push_back(v);
                    if ((hu < 0) != (hv < 0) && hu != 0 && hv != 0) {
                        const TExtended t = hu / (hu - hv);
                        meetings.push_back({u.X + t * (v.X - u.X), u.Y + t * (v.Y - u.Y)});
                    }
                }
            }
        }
    }
}

// One point for each meeting, however many pairs or triples found it: points
// within Tolerance::SameMeeting of one kept earlier (in the order of x, then y) are that
// point. This is the one rule by which computed meetings merge; points
// farther apart stay separate vertices.
std::vector<TPlanePoint> DistinctMeetings(std::vector<TPlanePoint> meetings)
{
    std::sort(meetings.begin(), meetings.end(),
              [](const TPlanePoint &p, const TPlanePoint &q) { return p.X < q.X || (p.X == q.X && p.Y < q.Y); });
    std::vector<TPlanePoint> distinct;
    for (const TPlanePoint &m : meetings) {
        const TExtended scale = 1 + std::fabs(m.X) + std::fabs(m.Y);
        if (std::none_of(distinct.begin(), distinct.end(), [&](const TPlanePoint &d) {
                return std::fabs(d.X - m.X) + std::fabs(d.Y - m.Y) <= Tolerance::SameMeeting * scale;
            }))
            distinct.push_back(m);
    }
    return distinct;
}

// Orders points along a piece: for an arc, by the angle from the direction of
// its middle as seen from the circle's centre, computed through offsets from
// the chord's middle (precise for any radius); for a segment, along it.
class TPieceOrder
{
public:
    TPieceOrder(const TBorderPiece &piece, const TBorderCurve &curve) : FPiece(piece), FCurve(curve)
    {
        FMidX = (piece.X0 + piece.X1) / 2;
        FMidY = (piece.Y0 + piece.Y1) / 2;
        if (!piece.Arc)
            return;
        TExtended hx = FMidX - curve.CentreX, hy = FMidY - curve.CentreY;
        if (piece.Angle1 - piece.Angle0 > std::numbers::pi_v<TExtended>) {
            hx = -hx;
            hy = -hy;
        }
        const TExtended length = std::hypot(hx, hy);
        FUx = length > 0 ? hx / length : std::cos((piece.Angle0 + piece.Angle1) / 2);
        FUy = length > 0 ? hy / length : std::sin((piece.Angle0 + piece.Angle1) / 2);
        FReach = (FMidX - curve.CentreX) * FUx + (FMidY - curve.CentreY) * FUy;
    }

    TExtended Key(TExtended x, TExtended y) const
    {
        if (!FPiece.Arc)
            return (x - FPiece.X0) * (FPiece.X1 - FPiece.X0) + (y - FPiece.Y0) * (FPiece.Y1 - FPiece.Y0);
        const TExtended ox = x - FMidX, oy = y - FMidY;
        return std::atan2(FUx * oy - FUy * ox, FReach + FUx * ox + FUy * oy);
    }

    // A point of the piece between two of its points, given with their keys.
    TPlanePoint Between(const TPlanePoint &p, const TPlanePoint &q, TExtended keyP, TExtended keyQ) const
    {
        const TPlanePoint mid{(p.X + q.X) / 2, (p.Y + q.Y) / 2};
        if (!FPiece.Arc)
            return mid;
        if (std::fabs(keyQ - keyP) >= std::numbers::pi_v<TExtended>) {
            // More than a half turn: the middle lies beyond the centre.
            const TExtended angle = std::atan2(FUy, FUx) + (keyP + keyQ) / 2;
            return {FCurve.CentreX + FCurve.Radius * std::cos(angle), FCurve.CentreY + FCurve.Radius * std::sin(angle)};
        }
        const TExtended hx = mid.X - FCurve.CentreX, hy = mid.Y - FCurve.CentreY;
        const TExtended length = std::hypot(hx, hy);
        const TExtended half2 = ((q.X - p.X) * (q.X - p.X) + (q.Y - p.Y) * (q.Y - p.Y)) / 4;
        const TExtended r = FCurve.Radius;
        const TExtended bulge = half2 / (r + std::sqrt(std::max<TExtended>(0, r * r - half2)));
        return length > 0 ? TPlanePoint{mid.X + bulge * hx / length, mid.Y + bulge * hy / length} : mid;
    }

private:
    const TBorderPiece &FPiece;
    const TBorderCurve &FCurve;
    TExtended FMidX = 0, FMidY = 0, FUx = 0, FUy = 0, FReach = 0;
};

// Whether a meeting point lies on a piece strictly between its ends: first
// whether it lies on the piece's curve at all (cheap, and false for most),
// then whether its place along the curve lies between the ends' places.
// `k0` and `k1` are the ends' keys.
bool OnPiece(const TBorderPiece &p, const TBorderCurve &curve, const TPlanePoint &v, const TPieceOrder &order,
             TExtended k0, TExtended k1)
{
    // Each test is first made on squares, without a root, with twice the
    // room it needs, so that only points near the curve pay for the root.
    const TExtended scale = 1 + std::fabs(v.X) + std::fabs(v.Y);
    if (!p.Arc) {
        // Distance from the segment's line.
        const TExtended dx = p.X1 - p.X0, dy = p.Y1 - p.Y0;
        const TExtended cross = dx * (v.Y - p.Y0) - dy * (v.X - p.X0), room = Tolerance::OnPiece * scale;
        if (cross * cross > 2 * room * room * (dx * dx + dy * dy))
            return false;
        if (!(std::fabs(cross) <= room * std::hypot(dx, dy)))
            return false;
    } else {
        const TExtended ox = v.X - curve.CentreX, oy = v.Y - curve.CentreY, r = curve.Radius;
        const TExtended room = Tolerance::OnPiece * (scale + r);
        // |d - r| <= room gives |d^2 - r^2| <= room (2 r + room).
        if (std::fabs(ox * ox + oy * oy - r * r) > 2 * room * (2 * r + room))
            return false;
        if (!(std::fabs(std::hypot(ox, oy) - r) <= room))
            return false;
    }
    const TExtended k = order.Key(v.X, v.Y);
    return k > std::min(k0, k1) && k < std::max(k0, k1);
}

std::size_t Index(int i) { return static_cast<std::size_t>(i); }

// Each cell's border passes through every point inside the rectangle where
// one of its stretches ends: such a point ends an even number of them, else
// the seeds were not told apart.
bool EndsPairUp(const std::vector<TMeetingPiece> &kept, std::size_t seeds, const TPlaneRect &rect)
{
    std::vector<std::pair<TPlanePoint, std::vector<int>>> ends;
    const auto count = [&](TExtended x, TExtended y, int first, int second) {
        if (!(x > rect.X0 && x < rect.X1 && y > rect.Y0 && y < rect.Y1))
            return;
        auto found =
            std::find_if(ends.begin(), ends.end(), [x, y](const auto &e) { return e.first.X == x && e.first.Y == y; });
        if (found == ends.end()) {
            ends.push_back({{x, y}, std::vector<int>(seeds, 0)});
            found = ends.end() - 1;
        }
        ++found->second[static_cast<std::size_t>(first)];
        ++found->second[static_cast<std::size_t>(second)];
    };
    for (const TMeetingPiece &t : kept) {
        if (t.Piece.Closed)
            continue;
        count(t.Piece.X0, t.Piece.Y0, t.First, t.Second);
        count(t.Piece.X1, t.Piece.Y1, t.First, t.Second);
    }
    return std::all_of(ends.begin(), ends.end(), [](const auto &e) {
        return std::all_of(e.second.begin(), e.second.end(), [](int n) { return n % 2 == 0; });
    });
}

} // namespace

bool MeetingBorderPieces(std::span<const TPlaneSite> seeds, const TPlaneRect &rect, bool euclidean,
                         std::vector<TMeetingPiece> &pieces)
{
    std::vector<TSeedPair> pairs;
    for (int i = 0; i < static_cast<int>(seeds.size()); ++i) {
        for (int j = i + 1; j < static_cast<int>(seeds.size()); ++j)
            pairs.push_back({i, j});
    }
    std::vector<std::vector<TBorderPiece>> raw(pairs.size());
    const auto findPieces = [&] {
        for (std::size_t k = 0; k < pairs.size(); ++k)
            BorderPieces(seeds[Index(pairs[k].First)], seeds[Index(pairs[k].Second)], rect, euclidean, raw[k]);
    };

    std::vector<TPlanePoint> found;
    bool tied = false;
    if (euclidean) {
        // Only borders that may cross the rectangle can meet there: most
        // pairs of a square's seeds have none in it.
        const std::size_t n = seeds.size();
        std::vector<bool> may(n * n, false);
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const std::size_t i = Index(pairs[k].First), j = Index(pairs[k].Second);
            may[i * n + j] = MayCross(seeds[i], seeds[j], rect);
        }
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t b = a + 1; b < n; ++b) {
                if (!may[a * n + b])
                    continue;
                for (std::size_t c = b + 1; c < n; ++c) {
                    if (may[a * n + c])
                        EuclideanMeetings({seeds[a], seeds[b], seeds[c]}, rect, found);
                }
            }
        }
        std::erase_if(pairs, [&](const TSeedPair &p) { return !may[Index(p.First) * n + Index(p.Second)]; });
        raw.resize(pairs.size());
    } else {
        findPieces();
        ManhattanMeetings(seeds, pairs, raw, found, tied);
    }
    if (tied)
        return false;
    const std::vector<TPlanePoint> meetings = DistinctMeetings(std::move(found));
    // Manhattan borders of four or more seeds are traced together only where
    // they meet at one point at most (a lattice's corner): their broken lines
    // can run together along a stretch, which the cuts at meetings alone do
    // not part.
    if (!euclidean && seeds.size() > 3 && meetings.size() > 1)
        return false;
    // Four or more seeds are traced together where their borders meet at one
    // point at most (a lattice's corner, borders side by side); where they
    // meet at several, smaller squares part them at less cost.
    if (euclidean)
        findPieces();

    std::vector<TMeetingPiece> kept;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const TPlaneSite &first = seeds[Index(pairs[k].First)], &second = seeds[Index(pairs[k].Second)];
        const TBorderCurve curve = euclidean ? EuclideanBorder(first, second) : TBorderCurve{};
        for (const TBorderPiece &p : raw[k]) {
            if (p.Closed && !meetings.empty())
                return false;
            const TPieceOrder order(p, curve);
            const TExtended k0 = order.Key(p.X0, p.Y0), k1 = order.Key(p.X1, p.Y1);
            // The meeting points on this piece, in order along it, with
            // their keys.
            std::vector<std::pair<TExtended, std::size_t>> cuts;
            for (std::size_t m = 0; m < meetings.size(); ++m) {
                if (OnPiece(p, curve, meetings[m], order, k0, k1))
                    cuts.push_back({order.Key(meetings[m].X, meetings[m].Y), m});
            }
            const bool forward = k1 > k0 || !p.Arc;
            std::sort(cuts.begin(), cuts.end());
            if (!forward)
                std::reverse(cuts.begin(), cuts.end());
            std::vector<TPlanePoint> points{{p.X0, p.Y0}};
            std::vector<TExtended> keys{k0};
            for (const auto &[key, m] : cuts) {
                points.push_back(meetings[m]);
                keys.push_back(key);
            }
            points.push_back({p.X1, p.Y1});
            keys.push_back(k1);
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                // Between two cuts no other seed crosses the pair's border,
                // so the stretch's middle decides for the whole stretch.
                const TPlanePoint mid =
                    p.Closed ? TPlanePoint{p.X0, p.Y0} : order.Between(points[i], points[i + 1], keys[i], keys[i + 1]);
                const TExtended pair =
                    std::min(PlaneCost(first, mid.X, mid.Y, euclidean), PlaneCost(second, mid.X, mid.Y, euclidean));
                bool beaten = false;
                for (std::size_t o = 0; o < seeds.size(); ++o) {
                    if (static_cast<int>(o) == pairs[k].First || static_cast<int>(o) == pairs[k].Second)
                        continue;
                    const TExtended other = PlaneCost(seeds[o], mid.X, mid.Y, euclidean);
                    if (std::fabs(other - pair) <= Tolerance::SameCost * (std::fabs(other) + std::fabs(pair)))
                        return false;
                    beaten = beaten || other < pair;
                }
                if (beaten)
                    continue;
                TBorderPiece part = p;
                part.X0 = points[i].X;
                part.Y0 = points[i].Y;
                part.X1 = points[i + 1].X;
                part.Y1 = points[i + 1].Y;
                if (p.Arc && !p.Closed) {
                    part.Angle0 = p.Angle0 + (keys[i] - k0);
                    part.Angle1 = p.Angle0 + (keys[i + 1] - k0);
                }
                kept.push_back({pairs[k].First, pairs[k].Second, part});
            }
        }
    }
    if (!EndsPairUp(kept, seeds.size(), rect))
        return false;
    pieces.insert(pieces.end(), kept.begin(), kept.end());
    return true;
}
