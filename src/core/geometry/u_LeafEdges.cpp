#include "geometry/u_LeafEdges.h"

#include "geometry/u_LeafConics.h"
#include "geometry/u_LeafFrame.h"
#include "geometry/u_PairCircle.h"

#include "predicates/u_ConicOrder.h"
#include "predicates/u_ConicPoints.h"
#include "predicates/u_RootSign.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <optional>
#include <tuple>
#include <type_traits>

namespace {

constexpr TExtended Pi = std::numbers::pi_v<TExtended>;

// -v as the first filter's arithmetic makes it from a negated operand: a
// product is symmetric in sign, value and bound alike, and an exact zero
// comes out as the zero it is.
TFastNumber Negated(const TFastNumber &v) { return v.Value() == 0 && v.Error() == 0 ? v : -v; }

// The other of two crossings of one line with a conic, in the first filter's
// form: its root's terms, the only ones that depend on which, negated.
TRootPointOf<TFastNumber> RootMirrored(const TRootPointOf<TFastNumber> &p)
{
    return {p.X0, Negated(p.X1), p.Y0, Negated(p.Y1), p.Den, p.D};
}

// The same for its offset from the circle's centre.
TRootVectorOf<TFastNumber> RootMirrored(const TRootVectorOf<TFastNumber> &v)
{
    return {{v.X.A, Negated(v.X.B), v.X.P}, {v.Y.A, Negated(v.Y.B), v.Y.P}};
}

template <typename T>
TLineOf<T> AsLine(const TConicOf<T> &q)
{
    return {q.Bx, q.By, q.C};
}

// The four sides of the square, each as the half-plane n.p + k >= 0 of its
// inside: x >= x0, x <= x1, y >= y0, y <= y1 (offsets from the centre).
struct TSide
{
    bool Vertical;
    int Normal; // +1 or -1 along the axis
    TExtended Value;
    bool Lower;   // the square's lower side on its axis (x0 or y0)
    bool OnFrame; // a side of the frame too
};

// How a point on the pair's border is made.
enum class TMaking : std::uint8_t {
    Side,    // the border meets a side line
    Meeting, // a circle meets the meeting line of a third seed
    OnLine,  // a straight border meets a third seed's circle with the first
    Lines,   // a straight border meets a third seed's straight border with the first
};

struct TEvent
{
    TEvent(TMaking making, int constraint, bool toggles, int which)
        : Making(making), Constraint(constraint), Toggles(toggles), Which(which)
    {}

    TMaking Making;
    // The constraint whose sign changes here (sides 0..3, thirds 4 + j),
    // and whether it changes (not where the border only touches).
    int Constraint;
    bool Toggles;
    int Which;
    TSign SignAcross = TSign::Zero; // Side: of the straight border's other coefficient
    TSign SignNx = TSign::Zero, SignNy = TSign::Zero, SignDet = TSign::Zero;
    // The point in the first filter's form; the others, once asked for, are
    // kept beside the events (the pair's WidePoints and ExactPoints, at these
    // places), so that an event, made and copied millions of times, stays
    // small and trivially copied.
    TRootPointOf<TFastNumber> Fast{};
    mutable std::int32_t Wide = -1, Exact = -1;
    // On a circle: the offset from its centre (FromCentre), and which half
    // of the circle it lies in (0 from angle 0 up to half a turn), once known.
    TRootVectorOf<TFastNumber> Radial{};
    mutable int Half = -1;
    TExtended Presort = 0;
    // Its place in the sorted order, and the group of equal points it joins.
    std::size_t Group = 0;
};

// A constraint on the border: a side of the square (inside where its sign is
// not negative) or a third seed (bad where its sign is `LowerSign`).
struct TConstraint
{
    bool Third;
    TSign Initial = TSign::Positive; // on the stretch before the first point
    int Lesser = -1, Greater = -1;   // its two crossings, by event, if any
    TSign ArcSign = TSign::Zero;     // circle: its sign from Lesser up to Greater
};

// What a third seed does to a pair's border over a square (FindThirds).
enum class TThirdVerdict : std::uint8_t { NotYet, Cuts, Beats, Misses };

// What a pair's tracing keeps while it runs, kept for the next pair so that
// a square's pairs do not each allocate their own.
struct TPairScratch
{
    std::vector<std::size_t> ThirdSite;
    std::vector<TConicOf<TFastNumber>> ThirdConics;
    std::vector<TLineOf<TFastNumber>> Lines;
    std::vector<TSign> ThirdSignA;
    std::vector<TConstraint> Constraints;
    std::vector<TEvent> Events;
    // The events' points in the interval and the exact forms, where a
    // predicate needed them: a deque, whose elements stay where they are as
    // it grows, since a predicate holds two points at a time.
    std::deque<TRootPointOf<TInterval>> WidePoints;
    std::deque<TRootPointOf<TDyadic>> ExactPoints;
    std::vector<std::size_t> Order;
    std::vector<std::pair<TExtended, std::size_t>> Rough;
    std::vector<bool> Same;
    std::vector<TSign> Signs;
    std::vector<std::size_t> GroupStart;
    std::vector<std::uint32_t> Emitted;
    // The square's meetings made so far, each alone at its place, by name:
    // the three pairs of a meeting name it alike, and it is made once.
    std::vector<std::pair<TPointKey, std::uint32_t>> Meetings;
    // For straight borders, each third's verdict with each first seed, by
    // first * seeds + third.
    std::vector<TThirdVerdict> StraightThirds;

    void Clear()
    {
        ThirdSite.clear();
        ThirdConics.clear();
        Lines.clear();
        ThirdSignA.clear();
        Constraints.clear();
        Events.clear();
        WidePoints.clear();
        ExactPoints.clear();
    }
};

class TPairTrace
{
public:
    TPairTrace(const std::vector<TLocalSite> &local, std::span<const std::uint32_t> candidates, std::size_t i,
               std::size_t j, const std::vector<TSide> &sides, bool positive, const TLeafConics &conics,
               TPairScratch &scratch)
        : FLocal(local), FCandidates(candidates), FI(i), FJ(j), FSides(sides), FPositive(positive), FConics(conics),
          FThirdSite(scratch.ThirdSite), FLines(scratch.Lines), FThirdSignA(scratch.ThirdSignA),
          FConstraints(scratch.Constraints), FEvents(scratch.Events), FOrder(scratch.Order), FSame(scratch.Same),
          FScratch(scratch)
    {
        scratch.Clear();
    }

    // The pair's pieces inside the square, appended to `out` with their
    // points.
    void Run(TLeafEdges &out, TExtended mx, TExtended my)
    {
        FSignA = ConicSignA(FLocal[FI], FLocal[FJ]);
        FFast = FConics.Get<TFastNumber>(FI, FJ);
        if (!MayMeetSquare() || !FindThirds() || !AddSides())
            return;
        AddThirds();
        SortEvents();
        Emit(out, mx, my);
    }

private:
    // The pair's conic; in the first filter's form the pair's own copy,
    // which every event and predicate of the pair reads.
    template <typename T>
    decltype(auto) Conic() const
    {
        if constexpr (IsFast<T>)
            return (FFast);
        else
            return FConics.Get<T>(FI, FJ);
    }

    // The conic of the pair's first seed and the third seed j; in the first
    // filter's form as the thirds were found.
    template <typename T>
    decltype(auto) ThirdConic(std::size_t j) const
    {
        if constexpr (IsFast<T>)
            return (FScratch.ThirdConics[j]);
        else
            return FConics.Get<T>(FI, FThirdSite[j]);
    }

    bool Circle() const { return FSignA != TSign::Zero; }

    // Whether the conic may be zero somewhere in the closed square, from its
    // bounds there (for random seeds few pairs of a square are ruled out).
    bool MayMeetSquare() const
    {
        const TMaybeSign s = SignOverSquare(Conic<TFastNumber>());
        return !s || *s == TSign::Zero;
    }

    // The sign of A |p|^2 + Bx x + By y + C where it is one all over the
    // closed square (zero only where all four are exact zeros).
    TMaybeSign SignOverSquare(const TConicOf<TFastNumber> &q) const
    {
        const auto exactZero = [](const TFastNumber &v) { return v.Value() == 0 && v.Error() == 0; };
        if (exactZero(q.A)) {
            if (exactZero(q.Bx) && exactZero(q.By) && exactZero(q.C))
                return TSign::Zero;
            // Straight: over the square about the origin, |x| <= hx and
            // |y| <= hy, from C - (|Bx| hx + |By| hy) up to C + (|Bx| hx +
            // |By| hy), in the first filter's numbers. A value v within e
            // of x gives |v| within e of |x|, so the magnitudes keep their
            // bounds.
            const auto magnitude = [](const TFastNumber &v) { return v.Value() < 0 ? -v : v; };
            const TFastNumber reach =
                magnitude(q.Bx) * TFastNumber(FSides[1].Value) + magnitude(q.By) * TFastNumber(FSides[3].Value);
            if ((q.C - reach).Sign() == TSign::Positive)
                return TSign::Positive;
            if ((q.C + reach).Sign() == TSign::Negative)
                return TSign::Negative;
            return std::nullopt;
        }
        // A circle: over the square as an extended interval.
        const TConicOf<TInterval> r = ConicBounds(q);
        const TSide &x0 = FSides[0], &x1 = FSides[1], &y0 = FSides[2], &y1 = FSides[3];
        const TInterval x = TInterval::Between(x0.Value, x1.Value), y = TInterval::Between(y0.Value, y1.Value);
        return (r.A * (x.Square() + y.Square()) + r.Bx * x + r.By * y + r.C).Sign();
    }

    template <typename T>
    const TRootPointOf<T> &Point(const TEvent &e) const
    {
        if constexpr (IsFast<T>) {
            return e.Fast;
        } else if constexpr (IsInterval<T>) {
            if (e.Wide < 0) {
                FScratch.WidePoints.push_back(Make<TInterval>(e));
                e.Wide = static_cast<std::int32_t>(FScratch.WidePoints.size() - 1);
            }
            return FScratch.WidePoints[static_cast<std::size_t>(e.Wide)];
        } else {
            if (e.Exact < 0) {
                FScratch.ExactPoints.push_back(Make<TDyadic>(e));
                e.Exact = static_cast<std::int32_t>(FScratch.ExactPoints.size() - 1);
            }
            return FScratch.ExactPoints[static_cast<std::size_t>(e.Exact)];
        }
    }

    template <typename T>
    TRootVectorOf<T> Radial(const TEvent &e) const
    {
        if constexpr (IsFast<T>)
            return e.Radial;
        else
            return FromCentre(Conic<T>(), FSignA, Point<T>(e));
    }

    template <typename T>
    TRootPointOf<T> Make(const TEvent &e) const
    {
        switch (e.Making) {
        case TMaking::Side: {
            const TSide &side = FSides[static_cast<std::size_t>(e.Constraint)];
            return AxisCrossing<T>(Conic<T>(), FSignA, e.SignAcross, side.Vertical, side.Value, e.Which);
        }
        case TMaking::Meeting: {
            const TLineOf<T> l = [&] {
                if constexpr (IsFast<T>)
                    return FLines[ThirdOf(e)];
                else
                    return MeetingLine(Conic<T>(), Third<T>(e));
            }();
            return LineMeetsConic<T>(Conic<T>(), FSignA, l, e.SignNx, e.SignNy, TSign::Zero, e.Which);
        }
        case TMaking::OnLine:
            return LineMeetsConic<T>(Third<T>(e), FThirdSignA[ThirdOf(e)], AsLine(Conic<T>()), e.SignNx, e.SignNy,
                                     TSign::Zero, e.Which);
        case TMaking::Lines:
        default:
            return LineMeetsConic<T>(Conic<T>(), TSign::Zero, AsLine(Third<T>(e)), e.SignNx, e.SignNy, e.SignDet, 0);
        }
    }

    std::size_t ThirdOf(const TEvent &e) const { return static_cast<std::size_t>(e.Constraint - 4); }

    // The name of a point where the pair meets a third seed: the three, and
    // which of two.
    TPointKey MeetingKey(const TEvent &e) const
    {
        std::uint32_t s[3] = {FCandidates[FI], FCandidates[FJ], FCandidates[FThirdSite[ThirdOf(e)]]};
        std::sort(s, s + 3);
        return TPointKey::Meeting(s[0], s[1], s[2], e.Which);
    }

    template <typename T>
    decltype(auto) Third(const TEvent &e) const
    {
        return ThirdConic<T>(ThirdOf(e));
    }

    // The sides as constraints, with their crossings. False when a straight
    // border runs along a side that is not this square's to trace.
    bool AddSides()
    {
        for (std::size_t k = 0; k < 4; ++k) {
            const TSide &side = FSides[k];
            FConstraints.push_back(TConstraint{false});
            TConstraint &c = FConstraints.back();
            const auto constraint = static_cast<int>(k);
            if (Circle()) {
                TEvent lesser(TMaking::Side, constraint, true, -1);
                Prepare(lesser);
                const TSign radicand = FilteredSignFrom(lesser.Fast.D, [&]<typename T>() {
                    return AxisRadicand<T>(Conic<T>(), side.Vertical, side.Value);
                });
                if (radicand == TSign::Positive) {
                    std::tie(c.Lesser, c.Greater) = AddBoth(lesser);
                    // On the arc from the lesser crossing up to the greater
                    // (ordered along the side line): right of that chord.
                    c.ArcSign = side.Vertical ? static_cast<TSign>(side.Normal) : static_cast<TSign>(-side.Normal);
                } else {
                    if (radicand == TSign::Zero)
                        AddEvent(TEvent(TMaking::Side, constraint, false, 0));
                    c.Initial = CentreSide(side);
                }
                continue;
            }
            // A straight border: crosses the side line once, or runs
            // parallel to it, or along it.
            const TSign across = FilteredSign([&]<typename T>() {
                const TConicOf<T> &q = Conic<T>();
                return side.Vertical ? q.By : q.Bx;
            });
            if (across != TSign::Zero) {
                TEvent e{TMaking::Side, constraint, true, 0};
                e.SignAcross = across;
                AddEvent(e);
                // Along u = (-By, Bx), n.u is -Normal By (vertical) or
                // Normal Bx; far back along u the sign is -sign(n.u).
                const int nu = side.Vertical ? -side.Normal * AsInt(across) : side.Normal * AsInt(across);
                c.Initial = static_cast<TSign>(-nu);
                continue;
            }
            // Parallel: the side of the midpoint of the pair, which lies on
            // their bisector.
            const TLocalSite &a = FLocal[FI], &b = FLocal[FJ];
            const TExtended at = side.Vertical ? (a.X + b.X) / 2 : (a.Y + b.Y) / 2;
            const TSign s = SignOfNumber(side.Normal * (at - side.Value));
            if (s == TSign::Zero && (!side.Lower || side.OnFrame))
                return false;
            c.Initial = s;
        }
        return true;
    }

    // The sign of a side's half-plane at the circle's centre -B / (2A).
    TSign CentreSide(const TSide &side) const
    {
        return FilteredSign([&]<typename T>() {
            const TConicOf<T> &q = Conic<T>();
            // n.c + k with n = Normal along the axis and k = -Normal Value,
            // times 2 |A|.
            const T s(AsInt(FSignA));
            const T b = side.Vertical ? q.Bx : q.By;
            return T(side.Normal) * s * (-b - T(2) * q.A * T(side.Value));
        });
    }

    // The first filter's form of an event's point.
    void Prepare(TEvent &e) const { e.Fast = Make<TFastNumber>(e); }

    // The event's one copy is the one among the events, made in place.
    int AddPrepared(const TEvent &e)
    {
        FEvents.emplace_back(e);
        return Placed();
    }

    int AddEvent(const TEvent &e)
    {
        Prepare(FEvents.emplace_back(e));
        return Placed();
    }

    // The last event, its point prepared, given its offset on a circle.
    int Placed()
    {
        TEvent &added = FEvents.back();
        if (Circle())
            added.Radial = FromCentre(Conic<TFastNumber>(), FSignA, added.Fast);
        return static_cast<int>(FEvents.size() - 1);
    }

    // Two crossings of one line, from the prepared lesser (Which -1): the
    // greater differs only in the sign of the root's terms, which the
    // arithmetic gives exactly as it would have made them.
    std::pair<int, int> AddBoth(const TEvent &lesser)
    {
        const int first = AddPrepared(lesser);
        TEvent greater = FEvents.back();
        greater.Which = 1;
        greater.Wide = greater.Exact = -1;
        greater.Fast = RootMirrored(greater.Fast);
        if (Circle())
            greater.Radial = RootMirrored(greater.Radial);
        FEvents.push_back(greater);
        return {first, static_cast<int>(FEvents.size() - 1)};
    }

    // The third seeds that may be lower than the pair somewhere on its
    // border in the square, and false where one is lower all over it (the
    // pair has no edge here): on a circle by the sign of the meeting line
    // over the square, on a straight border by that of the third's own conic
    // with the first. A third of one sign all over the square that is not
    // the lower one cuts nothing here and is left out, with its points,
    // which lie outside the closed square.
    //
    // A third that is nowhere higher than the pair over the closed square,
    // lower or tied, leaves it no edge either: the pair's border meets the
    // third's ties (a line, or the third's own border) in finitely many
    // points, since two seeds at different places never share a border, and
    // between those the third is lower. So the bounds need only not cross
    // zero: the grid's pairs whose borders pass through the square's corners,
    // where four seeds tie, are left out here instead of traced to nothing.
    bool FindThirds()
    {
        const TConicOf<TFastNumber> ab = Conic<TFastNumber>();
        for (std::size_t k = 0; k < FCandidates.size(); ++k) {
            if (k == FI || k == FJ)
                continue;
            const TConicOf<TFastNumber> ac = FConics.Get<TFastNumber>(FI, k);
            TLineOf<TFastNumber> line{};
            // On a straight border the verdict is that of the third's own
            // conic with the first seed, the same for every pair of the
            // first: made once a square.
            TThirdVerdict verdict = TThirdVerdict::NotYet;
            if (Circle()) {
                line = MeetingLine(ab, ac);
                verdict = Verdict(SignOverSquare({TFastNumber(0), line.Nx, line.Ny, line.K}),
                                  [&] { return WeaklyLower(line.Nx, line.Ny, line.K); });
            } else {
                TThirdVerdict &known = FScratch.StraightThirds[FI * FCandidates.size() + k];
                if (known == TThirdVerdict::NotYet)
                    known = Verdict(SignOverSquare(ac), [&] { return WeaklyLower(ac.A, ac.Bx, ac.By, ac.C); });
                verdict = known;
            }
            if (verdict == TThirdVerdict::Beats)
                return false;
            if (verdict == TThirdVerdict::Misses)
                continue;
            FThirdSite.push_back(k);
            FScratch.ThirdConics.push_back(ac);
            FThirdSignA.push_back(ConicSignA(FLocal[FI], FLocal[k]));
            FLines.push_back(line);
        }
        return true;
    }

    // What a third's constraint over the square says, from its bounds there:
    // lower all over it, or nowhere higher (weaklyLower tells), it beats the
    // pair; of the other sign all over it, it misses; else it cuts.
    template <typename WeaklyLowerTest>
    TThirdVerdict Verdict(TMaybeSign s, const WeaklyLowerTest &weaklyLower) const
    {
        if (s && *s != TSign::Zero)
            return *s == LowerSign() ? TThirdVerdict::Beats : TThirdVerdict::Misses;
        return weaklyLower() ? TThirdVerdict::Beats : TThirdVerdict::Cuts;
    }

    // Whether A |p|^2 + Bx x + By y + C (A an exact zero: a line), known
    // exactly, is nowhere of the sign where the third is higher over the
    // closed square: its least value over it, C - |Bx| hx - |By| hy, at
    // least zero (or its greatest at most zero), computed without rounding.
    // Inexact coefficients, which the degenerate cases this is for do not
    // have, are left to the rest.
    bool WeaklyLower(const TFastNumber &a, const TFastNumber &bx, const TFastNumber &by, const TFastNumber &c) const
    {
        const auto exact = [](const TFastNumber &v) { return v.Error() == 0; };
        if (!exact(a) || a.Value() != 0 || !exact(bx) || !exact(by) || !exact(c))
            return false;
        const bool positive = LowerSign() == TSign::Positive;
        // The side of each term's extreme: against the sign of its
        // coefficient for the least value, with it for the greatest.
        const auto term = [&](const TFastNumber &b, const TSide &low, const TSide &high) {
            return b * TFastNumber((b.Value() >= 0) == positive ? low.Value : high.Value);
        };
        const TFastNumber extreme = c + term(bx, FSides[0], FSides[1]) + term(by, FSides[2], FSides[3]);
        return exact(extreme) && (positive ? extreme.Value() >= 0 : extreme.Value() <= 0);
    }
    bool WeaklyLower(const TFastNumber &nx, const TFastNumber &ny, const TFastNumber &k) const
    {
        return WeaklyLower(TFastNumber(0), nx, ny, k);
    }

    void AddThirds()
    {
        for (std::size_t j = 0; j < FThirdSite.size(); ++j) {
            FConstraints.push_back(TConstraint{true});
            if (Circle())
                AddThirdOnCircle(j);
            else
                AddThirdOnLine(j);
        }
    }

    // On the pair's circle the third seed's side is the sign of the meeting
    // line L = A_ac Q_ab - A_ab Q_ac (see MeetingLine), which is
    // -A_ab Q_ac there.
    void AddThirdOnCircle(std::size_t j)
    {
        TConstraint &c = FConstraints.back();
        const int constraint = static_cast<int>(4 + j);
        const auto line = [&]<typename T>() {
            if constexpr (IsFast<T>)
                return FLines[j];
            else
                return MeetingLine(Conic<T>(), ThirdConic<T>(j));
        };
        const TSign nx = FilteredSign([&]<typename T>() { return line.template operator()<T>().Nx; });
        const TSign ny = FilteredSign([&]<typename T>() { return line.template operator()<T>().Ny; });
        if (nx == TSign::Zero && ny == TSign::Zero) {
            // Concentric circles: the line is a constant.
            c.Initial = FilteredSign([&]<typename T>() { return line.template operator()<T>().K; });
            return;
        }
        TEvent e{TMaking::Meeting, constraint, true, -1};
        e.SignNx = nx;
        e.SignNy = ny;
        Prepare(e);
        const TSign radicand = FilteredSignFrom(e.Fast.D, [&]<typename T>() {
            return LineConicRadicand<T>(Conic<T>(), line.template operator()<T>(), nx);
        });
        if (radicand == TSign::Positive) {
            std::tie(c.Lesser, c.Greater) = AddBoth(e);
            const TEvent &greater = FEvents[static_cast<std::size_t>(c.Greater)];
            // Right of the chord from the lesser point to the greater:
            // n.(dy, -dx) with d along (X1, Y1) of the greater.
            c.ArcSign = FilteredSign([&]<typename T>() {
                const TLineOf<T> l = line.template operator()<T>();
                const TRootPointOf<T> &p = Point<T>(greater);
                return l.Nx * p.Y1 - l.Ny * p.X1;
            });
            return;
        }
        if (radicand == TSign::Zero) {
            e.Toggles = false;
            e.Which = 0;
            AddEvent(e);
        }
        c.Initial = FilteredSign([&]<typename T>() {
            const TConicOf<T> &q = Conic<T>();
            const TLineOf<T> l = line.template operator()<T>();
            const T s(AsInt(FSignA));
            return s * (T(2) * q.A * l.K - l.Nx * q.Bx - l.Ny * q.By);
        });
    }

    // On a straight border the third seed's side is the sign of Q_ac itself.
    void AddThirdOnLine(std::size_t j)
    {
        TConstraint &c = FConstraints.back();
        const int constraint = static_cast<int>(4 + j);
        const TSign bx = FilteredSign([&]<typename T>() { return Conic<T>().Bx; });
        const TSign by = FilteredSign([&]<typename T>() { return Conic<T>().By; });
        const TSign thirdA = FThirdSignA[j];
        if (thirdA != TSign::Zero) {
            TEvent e{TMaking::OnLine, constraint, true, -1};
            e.SignNx = bx;
            e.SignNy = by;
            Prepare(e);
            const TSign radicand = FilteredSignFrom(
                e.Fast.D, [&]<typename T>() { return LineConicRadicand<T>(ThirdConic<T>(j), AsLine(Conic<T>()), bx); });
            if (radicand == TSign::Positive) {
                AddBoth(e);
            } else if (radicand == TSign::Zero) {
                e.Toggles = false;
                e.Which = 0;
                AddEvent(e);
            }
            // Far along the line Q_ac has the sign of its A.
            c.Initial = thirdA;
            return;
        }
        // Both straight: they cross once, where the three meet, or run
        // parallel.
        const TSign det = FilteredSign([&]<typename T>() {
            const TConicOf<T> &q = Conic<T>(), &r = ThirdConic<T>(j);
            return q.Bx * r.By - q.By * r.Bx;
        });
        if (det != TSign::Zero) {
            TEvent e{TMaking::Lines, constraint, true, 0};
            e.SignNx = FilteredSign([&]<typename T>() { return ThirdConic<T>(j).Bx; });
            e.SignNy = FilteredSign([&]<typename T>() { return ThirdConic<T>(j).By; });
            e.SignDet = det;
            AddEvent(e);
            // Q_ac along u = (-By, Bx) of the pair changes by
            // Bx_ac (-By) + By_ac Bx = det per unit; far back its sign is -det.
            c.Initial = -det;
            return;
        }
        const TLocalSite &a = FLocal[FI], &b = FLocal[FJ];
        c.Initial = FilteredSign([&]<typename T>() {
            return ConicAt(ThirdConic<T>(j), (T(a.X) + T(b.X)) * T(0.5L), (T(a.Y) + T(b.Y)) * T(0.5L));
        });
    }

    // Whether the third seed is lower where the constraint has sign s.
    TSign LowerSign() const
    {
        // Positive factors: c is lower where Q_ac > 0, which on a circle is
        // where L has the sign of -A_ab; negative factors the other way.
        const TSign q = FPositive ? TSign::Positive : TSign::Negative;
        return Circle() ? -(q * FSignA) : q;
    }

    // The order of two events along the border: negative when p comes first.
    TSign Order(const TEvent &p, const TEvent &q) const
    {
        if (Circle()) {
            const auto half = [this](const TEvent &e) {
                if (e.Half >= 0)
                    return e.Half;
                const TSign y = FilteredSign([&]<typename T>() { return Radial<T>(e).Y; });
                if (y != TSign::Zero)
                    return e.Half = y == TSign::Positive ? 0 : 1;
                const TSign x = FilteredSign([&]<typename T>() { return Radial<T>(e).X; });
                return e.Half = x == TSign::Positive ? 0 : 1;
            };
            const int hp = half(p), hq = half(q);
            if (hp != hq)
                return hp < hq ? TSign::Negative : TSign::Positive;
            return -FilteredSign([&]<typename T>() { return Cross(Radial<T>(p), Radial<T>(q)); });
        }
        return FilteredSign([&]<typename T>() {
            const TConicOf<T> &c = Conic<T>();
            return AlongDifference(-c.By, c.Bx, Point<T>(p), Point<T>(q));
        });
    }

    void SortEvents()
    {
        for (TEvent &e : FEvents) {
            const TRootPointOf<TFastNumber> &p = e.Fast;
            const TExtended r = std::sqrt(std::max<TExtended>(0, RoughValue(p.D)));
            if (Circle()) {
                const TRootVectorOf<TFastNumber> &v = e.Radial;
                const TExtended vx = RoughValue(v.X.A) + RoughValue(v.X.B) * r,
                                vy = RoughValue(v.Y.A) + RoughValue(v.Y.B) * r;
                // A pseudo-angle in [0, 4), in the order of the angle.
                const TExtended size = std::fabs(vx) + std::fabs(vy);
                const TExtended t = size > 0 ? vy / size : 0;
                e.Presort = vy >= 0 ? (vx >= 0 ? t : 2 - t) : (vx < 0 ? 2 - t : 4 + t);
            } else {
                const TConicOf<TFastNumber> c = Conic<TFastNumber>();
                e.Presort = (-RoughValue(c.By) * (RoughValue(p.X0) + RoughValue(p.X1) * r)
                             + RoughValue(c.Bx) * (RoughValue(p.Y0) + RoughValue(p.Y1) * r))
                            / RoughValue(p.Den);
            }
        }
        // A stable insertion sort of the rough places, side by side rather
        // than among the events: a pair has a handful of points, which
        // std::stable_sort sorted through a buffer it allocated each time.
        std::vector<std::pair<TExtended, std::size_t>> &rough = FScratch.Rough;
        rough.resize(FEvents.size());
        for (std::size_t k = 0; k < rough.size(); ++k) {
            const std::pair<TExtended, std::size_t> e{FEvents[k].Presort, k};
            std::size_t m = k;
            for (; m > 0 && e.first < rough[m - 1].first; --m)
                rough[m] = rough[m - 1];
            rough[m] = e;
        }
        FOrder.resize(FEvents.size());
        for (std::size_t k = 0; k < FOrder.size(); ++k)
            FOrder[k] = rough[k].second;
        // The rough order holds where every two neighbours are in order;
        // where one pair is not, the exact order is made from the start.
        FSame.assign(FOrder.size(), false);
        bool sorted = true;
        for (std::size_t k = 1; k < FOrder.size() && sorted; ++k) {
            const TSign s = Order(FEvents[FOrder[k - 1]], FEvents[FOrder[k]]);
            sorted = s != TSign::Positive;
            FSame[k] = s == TSign::Zero;
        }
        if (!sorted) {
            for (std::size_t k = 1; k < FOrder.size(); ++k) {
                for (std::size_t m = k; m > 0 && Order(FEvents[FOrder[m - 1]], FEvents[FOrder[m]]) == TSign::Positive;
                     --m)
                    std::swap(FOrder[m - 1], FOrder[m]);
            }
            for (std::size_t k = 1; k < FOrder.size(); ++k)
                FSame[k] = Order(FEvents[FOrder[k - 1]], FEvents[FOrder[k]]) == TSign::Zero;
        }
        std::size_t group = 0;
        for (std::size_t k = 0; k < FOrder.size(); ++k) {
            if (k > 0 && !FSame[k])
                ++group;
            FEvents[FOrder[k]].Group = group;
        }
        FGroups = FOrder.empty() ? 0 : group + 1;
    }

    // Whether a constraint's sign s is bad on a stretch.
    bool Bad(const TConstraint &c, TSign s) const { return c.Third ? s == LowerSign() : s == TSign::Negative; }

    void Emit(TLeafEdges &out, TExtended mx, TExtended my);

    std::uint32_t EmitPoint(TLeafEdges &out, std::size_t group, TExtended mx, TExtended my) const;

    TExtended Coordinate(const TEvent &e, bool x) const;

    TArcAngles ArcAngles(const TLeafEdges &out, const TEvent &from, const TEvent &to, bool whole, TExtended mx,
                         TExtended my, const TLeafPiece &piece) const;

    const std::vector<TLocalSite> &FLocal;
    std::span<const std::uint32_t> FCandidates;
    std::size_t FI, FJ;
    const std::vector<TSide> &FSides;
    bool FPositive;
    const TLeafConics &FConics;
    TSign FSignA = TSign::Zero;
    TConicOf<TFastNumber> FFast{};
    std::vector<std::size_t> &FThirdSite;
    // The meeting lines of the thirds with the pair, on a circle.
    std::vector<TLineOf<TFastNumber>> &FLines;
    std::vector<TSign> &FThirdSignA;
    std::vector<TConstraint> &FConstraints;
    std::vector<TEvent> &FEvents;
    std::vector<std::size_t> &FOrder;
    std::vector<bool> &FSame;
    TPairScratch &FScratch;
    std::size_t FGroups = 0;
};

// The stretches between consecutive groups of points, each with the signs
// of the constraints: where none is bad, a piece.
void TPairTrace::Emit(TLeafEdges &out, TExtended mx, TExtended my)
{
    // Initial signs of constraints with two crossings on a circle: the
    // stretch before the first point lies on the arc from the lesser up to
    // the greater exactly when the lesser comes later in the order.
    for (TConstraint &c : FConstraints) {
        if (c.Lesser >= 0 && Circle()) {
            const std::size_t lesser = FEvents[static_cast<std::size_t>(c.Lesser)].Group;
            const std::size_t greater = FEvents[static_cast<std::size_t>(c.Greater)].Group;
            c.Initial = lesser > greater ? c.ArcSign : -c.ArcSign;
        }
    }
    std::vector<TSign> &sign = FScratch.Signs;
    sign.resize(FConstraints.size());
    for (std::size_t k = 0; k < FConstraints.size(); ++k)
        sign[k] = FConstraints[k].Initial;
    std::size_t bad = 0;
    for (std::size_t k = 0; k < FConstraints.size(); ++k)
        bad += Bad(FConstraints[k], sign[k]) ? 1u : 0u;
    const std::uint32_t first = FCandidates[FI], second = FCandidates[FJ];
    if (FGroups == 0) {
        if (bad == 0 && Circle()) {
            // The whole circle, inside the square with no seed lower.
            const TPairCircle circle =
                PairCircle(TPlaneSite{FLocal[FI].X + mx, FLocal[FI].Y + my, FLocal[FI].Factor},
                           TPlaneSite{FLocal[FJ].X + mx, FLocal[FJ].Y + my, FLocal[FJ].Factor}, true);
            const auto point = static_cast<std::uint32_t>(out.Points.size());
            out.Points.push_back(TLeafPoint{
                {circle.CentreX + circle.Radius, circle.CentreY}, static_cast<std::uint32_t>(out.Keys.size()), 0});
            out.Pieces.push_back(
                TLeafPiece{first, second, point, point, static_cast<std::uint32_t>(out.Angles.size()), true, true});
            out.Angles.push_back(TArcAngles{0, 2 * Pi});
        }
        return;
    }
    // Each group's points, in order; the stretch after group g runs to g + 1
    // (on a circle the last to the first).
    std::vector<std::size_t> &groupStart = FScratch.GroupStart;
    groupStart.assign(FGroups + 1, 0);
    for (const TEvent &e : FEvents)
        ++groupStart[e.Group + 1u];
    for (std::size_t g = 0; g < FGroups; ++g)
        groupStart[g + 1] += groupStart[g];
    std::vector<std::uint32_t> &emitted = FScratch.Emitted;
    emitted.assign(FGroups, 0xFFFFFFFFu);
    const auto pointOf = [&](std::size_t g) {
        if (emitted[g] == 0xFFFFFFFFu)
            emitted[g] = EmitPoint(out, g, mx, my);
        return emitted[g];
    };
    const std::size_t stretches = Circle() ? FGroups : FGroups - 1;
    std::size_t k = 0;
    for (std::size_t g = 0; g < stretches; ++g) {
        // Toggle at the events of group g.
        for (; k < FOrder.size() && FEvents[FOrder[k]].Group == g; ++k) {
            const TEvent &e = FEvents[FOrder[k]];
            if (!e.Toggles)
                continue;
            const auto c = static_cast<std::size_t>(e.Constraint);
            bad -= Bad(FConstraints[c], sign[c]) ? 1u : 0u;
            sign[c] = -sign[c];
            bad += Bad(FConstraints[c], sign[c]) ? 1u : 0u;
        }
        if (bad != 0)
            continue;
        const std::size_t next = (g + 1) % FGroups;
        TLeafPiece piece{first, second, pointOf(g), pointOf(next), 0, Circle(), false};
        if (Circle()) {
            piece.Angles = static_cast<std::uint32_t>(out.Angles.size());
            out.Angles.push_back(ArcAngles(out, FEvents[FOrder[groupStart[g]]], FEvents[FOrder[groupStart[next]]],
                                           next == g, mx, my, piece));
        }
        out.Pieces.push_back(piece);
    }
}

// A group of equal points as a point of the leaf, with every name its
// events give it.
std::uint32_t TPairTrace::EmitPoint(TLeafEdges &out, std::size_t group, TExtended mx, TExtended my) const
{
    const std::vector<std::size_t> &groupStart = FScratch.GroupStart;
    const TEvent &only = FEvents[FOrder[groupStart[group]]];
    const bool meeting = groupStart[group + 1] - groupStart[group] == 1 && only.Making != TMaking::Side;
    TPointKey meetingKey;
    if (meeting) {
        meetingKey = MeetingKey(only);
        for (const auto &[key, p] : FScratch.Meetings) {
            if (key == meetingKey)
                return p;
        }
    }
    const auto made = static_cast<std::uint32_t>(out.Points.size());
    if (meeting)
        FScratch.Meetings.push_back({meetingKey, made});
    TLeafPoint point{{0, 0}, static_cast<std::uint32_t>(out.Keys.size()), 0};
    bool xExact = false, yExact = false, placed = false;
    const std::uint32_t a = FCandidates[FI], b = FCandidates[FJ];
    for (const std::size_t k : FOrder) {
        const TEvent &e = FEvents[k];
        if (e.Group != group)
            continue;
        TPointKey key;
        if (e.Making == TMaking::Side) {
            const TSide &side = FSides[static_cast<std::size_t>(e.Constraint)];
            const TExtended line = side.Value + (side.Vertical ? mx : my);
            key =
                TPointKey::Crossing(std::min(a, b), std::max(a, b), side.Vertical, static_cast<double>(line), e.Which);
            (side.Vertical ? point.At.X : point.At.Y) = line;
            (side.Vertical ? xExact : yExact) = true;
        } else {
            key = MeetingKey(e);
        }
        out.Keys.push_back(key);
        ++point.Keys;
        if (!placed) {
            // Within the closed square, where the exact point lies: a point
            // rounded out of it would be out of the frame, or on the wrong
            // side of a corner.
            if (!xExact)
                point.At.X = mx + std::clamp(Coordinate(e, true), FSides[0].Value, FSides[1].Value);
            if (!yExact)
                point.At.Y = my + std::clamp(Coordinate(e, false), FSides[2].Value, FSides[3].Value);
            placed = true;
        }
    }
    out.Points.push_back(point);
    return static_cast<std::uint32_t>(out.Points.size() - 1);
}

// The angles of an arc about its circle's centre, for writing out: where it
// starts, from its point as written, and how far it turns, from its chord,
// on the side of half a turn the exact order says (an arc between two close
// points of a huge circle turns by less than the angles' own rounding).
TArcAngles TPairTrace::ArcAngles(const TLeafEdges &out, const TEvent &from, const TEvent &to, bool whole, TExtended mx,
                                 TExtended my, const TLeafPiece &piece) const
{
    const TPairCircle circle = PairCircle(TPlaneSite{FLocal[FI].X + mx, FLocal[FI].Y + my, FLocal[FI].Factor},
                                          TPlaneSite{FLocal[FJ].X + mx, FLocal[FJ].Y + my, FLocal[FJ].Factor}, true);
    const TPlanePoint &p = out.Points[piece.From].At, &q = out.Points[piece.To].At;
    TArcAngles angles;
    angles.Angle0 = std::atan2(p.Y - circle.CentreY, p.X - circle.CentreX);
    if (whole) {
        angles.Angle1 = angles.Angle0 + 2 * Pi;
        return angles;
    }
    const TExtended chord = std::hypot(q.X - p.X, q.Y - p.Y);
    const TExtended half = std::asin(std::min<TExtended>(1, chord / (2 * circle.Radius)));
    const TSign turn = FilteredSign([&]<typename T>() { return Cross(Radial<T>(from), Radial<T>(to)); });
    angles.Angle1 = angles.Angle0 + (turn == TSign::Positive ? 2 * half : 2 * Pi - 2 * half);
    return angles;
}

// A coordinate of an event's point, for writing out: (a + b sqrt D) / Den to
// within 2^-26 px. Where a and b sqrt D nearly cancel (the near point
// of a huge circle) the sum is taken as (a^2 - b^2 D) / (a - b sqrt D), whose
// numerator is exact; from the intervals where they are narrow enough, else
// from the exact form.
TExtended TPairTrace::Coordinate(const TEvent &e, bool x) const
{
    // Not a decision, the precision a written point needs: 2^-26 px is
    // 1/67,000 of the output's last digit (0.001 px), so a point within it
    // is written as the exact point rounds; and the filters' forms give it
    // for most points (their error some 2^-40 relative at coordinates below
    // 2^16, the largest picture side), leaving the exact form for the
    // ill-conditioned ones.
    constexpr TExtended Enough = 0x1p-26L;
    const auto tryForm = [&](const auto &p, TExtended &value) {
        const TInterval a = (x ? p.X0 : p.Y0).Bounds(), b = (x ? p.X1 : p.Y1).Bounds();
        const TInterval sum = a + b * p.D.Bounds().Sqrt(), den = p.Den.Bounds();
        if (sum.IsZero()) {
            value = 0;
            return true;
        }
        if (!(den.Lo() > 0))
            return false;
        value = (sum.Lo() / 2 + sum.Hi() / 2) / (den.Lo() / 2 + den.Hi() / 2);
        const TExtended error = ((sum.Hi() - sum.Lo()) + std::fabs(value) * (den.Hi() - den.Lo())) / den.Lo();
        return error <= Enough;
    };
    TExtended value = 0;
    if (tryForm(e.Fast, value) || tryForm(Point<TInterval>(e), value))
        return value;
    const TRootPointOf<TDyadic> &p = Point<TDyadic>(e);
    const TDyadic &a = x ? p.X0 : p.Y0, &b = x ? p.X1 : p.Y1;
    const TExtended den = p.Den.Approximate();
    const TExtended root = std::sqrt(p.D.Approximate());
    if (b.Sign() == TSign::Zero || p.D.Sign() == TSign::Zero || a.Sign() == TSign::Zero || a.Sign() == b.Sign())
        return (a.Approximate() + b.Approximate() * root) / den;
    const TDyadic numerator = a * a - b * b * p.D;
    return numerator.Approximate() / ((a.Approximate() - b.Approximate() * root) * den);
}

} // namespace

void EuclideanLeafEdges(const std::vector<TPlaneSite> &sites, std::span<const std::uint32_t> candidates,
                        const TPlaneRect &square, const TPlaneRect &frame, TLeafEdges &out)
{
    const TExtended mx = (square.X0 + square.X1) / 2, my = (square.Y0 + square.Y1) / 2;
    const auto firstPoint = static_cast<std::uint32_t>(out.Points.size());
    thread_local std::vector<TLocalSite> local;
    local.clear();
    for (const std::uint32_t c : candidates)
        local.push_back(TLocalSite{sites[c].X - mx, sites[c].Y - my, sites[c].Factor});
    const std::vector<TSide> sides{{true, 1, square.X0 - mx, true, square.X0 == frame.X0},
                                   {true, -1, square.X1 - mx, false, square.X1 == frame.X1},
                                   {false, 1, square.Y0 - my, true, square.Y0 == frame.Y0},
                                   {false, -1, square.Y1 - my, false, square.Y1 == frame.Y1}};
    const bool positive = sites[candidates.front()].Factor > 0;
    thread_local TPairScratch scratch;
    thread_local TLeafConics conics;
    conics.Reset(local);
    scratch.Meetings.clear();
    scratch.StraightThirds.assign(candidates.size() * candidates.size(), TThirdVerdict::NotYet);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t j = i + 1; j < candidates.size(); ++j)
            TPairTrace(local, candidates, i, j, sides, positive, conics, scratch).Run(out, mx, my);
    }
    AddLeafFrame(local, candidates, conics, square, frame, firstPoint, out);
}
