#include "geometry/u_ManhattanLeaf.h"

#include "geometry/u_ManhattanRegions.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

constexpr std::uint32_t Nobody = 0xFFFFFFFFu;

// A side of a seed's part, from corner to corner, the part on its left.
struct TSide
{
    std::uint32_t Line;
    TMeetPoint From, To;
    std::uint32_t Owner;
};

// The sides that lie on one line, whichever line of the table they were
// cut by.
struct TGroup
{
    std::uint32_t Line;
    std::vector<std::uint32_t> Sides;
};

class TManhattanLeaf
{
public:
    TManhattanLeaf() : FLines(FLocal) {}

    // Forgets the last square, keeping the room its work took, so that a
    // thread traces its squares without asking for memory at each.
    void Reset(const std::vector<TPlaneSite> &sites, std::span<const std::uint32_t> candidates,
               const TPlaneRect &square, const TPlaneRect &frame, TLeafEdges &out)
    {
        FCandidates = candidates;
        FSquare = square;
        FFrame = frame;
        FOut = &out;
        FFirstPoint = static_cast<std::uint32_t>(out.Points.size());
        FLocal.clear();
        for (const std::uint32_t i : candidates)
            FLocal.push_back(TLocalSite{sites[i].X, sites[i].Y, sites[i].Factor});
        FLines.Clear();
        FVx.clear();
        FHy.clear();
        FSides.clear();
        for (TGroup &group : FGroups)
            group.Sides.clear();
        FGroupCount = 0;
        FGroupOf.clear();
        FGroupOfKey.clear();
        for (TGroup &group : FFrameSides)
            group.Sides.clear();
        FPoints.clear();
    }

    void Run()
    {
        MakeGrid();
        FAll.resize(FLocal.size());
        for (std::uint32_t i = 0; i < FLocal.size(); ++i)
            FAll[i] = i;
        const std::size_t nx = FXs.size() - 1, ny = FYs.size() - 1;
        for (std::size_t i = 0; i < nx; ++i) {
            for (std::size_t j = 0; j < ny; ++j)
                AddPanel(TPlaneRect{FXs[i], FYs[j], FXs[i + 1], FYs[j + 1]}, {FHy[j], FVx[i + 1], FHy[j + 1], FVx[i]},
                         Nobody);
        }
        // Just beyond the lower sides, where they are not the frame: panels
        // so thin that only the seeds lowest on the side itself take part
        // (their parts are the costs there continued, exact all the same).
        if (FSquare.X0 > FFrame.X0) {
            const TExtended w = std::ldexp(FXs[1] - FXs[0], -20);
            const std::uint32_t beyond = FLines.Add(TManhattanLine::Grid(true, FSquare.X0 - w));
            for (std::size_t j = 0; j < ny; ++j)
                AddPanel(TPlaneRect{FSquare.X0 - w, FYs[j], FSquare.X0, FYs[j + 1]},
                         {FHy[j], FVx[0], FHy[j + 1], beyond}, FVx[0]);
        }
        if (FSquare.Y0 > FFrame.Y0) {
            const TExtended h = std::ldexp(FYs[1] - FYs[0], -20);
            const std::uint32_t beyond = FLines.Add(TManhattanLine::Grid(false, FSquare.Y0 - h));
            for (std::size_t i = 0; i < nx; ++i)
                AddPanel(TPlaneRect{FXs[i], FSquare.Y0 - h, FXs[i + 1], FSquare.Y0},
                         {beyond, FVx[i + 1], FHy[0], FVx[i]}, FHy[0]);
        }
        for (std::size_t g = 0; g < FGroupCount; ++g)
            Sweep(FGroups[g], -1);
        for (int side = 0; side < 4; ++side) {
            if (!FFrameSides[side].Sides.empty())
                Sweep(FFrameSides[side], side);
        }
        EmitPoints();
    }

private:
    // The square's lines: its sides and the seeds' lines through it.
    void MakeGrid()
    {
        FXs = {FSquare.X0, FSquare.X1};
        FYs = {FSquare.Y0, FSquare.Y1};
        for (const TLocalSite &s : FLocal) {
            if (s.X > FSquare.X0 && s.X < FSquare.X1)
                FXs.push_back(s.X);
            if (s.Y > FSquare.Y0 && s.Y < FSquare.Y1)
                FYs.push_back(s.Y);
        }
        for (std::vector<TExtended> *v : {&FXs, &FYs}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        for (const TExtended x : FXs)
            FVx.push_back(FLines.Add(TManhattanLine::Grid(true, x)));
        for (const TExtended y : FYs)
            FHy.push_back(FLines.Add(TManhattanLine::Grid(false, y)));
        FFrameSides[0].Line = FVx.front();
        FFrameSides[1].Line = FVx.back();
        FFrameSides[2].Line = FHy.front();
        FFrameSides[3].Line = FHy.back();
    }

    // The parts of one panel, and their sides where they count: of a panel
    // beyond the square (`only` a line) just those on that side of it.
    void AddPanel(const TPlaneRect &panel, const std::uint32_t (&sides)[4], std::uint32_t only)
    {
        FRegions.clear();
        PanelRegions(FLines, panel, sides, FAll, FRegions);
        for (const TRegion &region : FRegions) {
            const std::size_t n = region.Sides.size();
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t line = region.Sides[k];
                if (only != Nobody && line != only)
                    continue;
                const TSide side{line, region.Corner(k), region.Corner((k + 1) % n), region.Owner};
                if (only == Nobody && !AddOnSquareSide(side))
                    continue;
                FSides.push_back(side);
                GroupOf(line).Sides.push_back(static_cast<std::uint32_t>(FSides.size() - 1));
            }
        }
    }

    // A side on the square's own sides: on the frame, a stretch of it (true
    // is not returned); on an upper side, the next square's; on a lower one,
    // to be gone along with the parts beyond.
    bool AddOnSquareSide(const TSide &side)
    {
        const bool lowX = side.Line == FVx.front(), highX = side.Line == FVx.back();
        const bool lowY = side.Line == FHy.front(), highY = side.Line == FHy.back();
        const bool onFrame[4] = {lowX && FSquare.X0 == FFrame.X0, highX && FSquare.X1 == FFrame.X1,
                                 lowY && FSquare.Y0 == FFrame.Y0, highY && FSquare.Y1 == FFrame.Y1};
        for (int k = 0; k < 4; ++k) {
            if (onFrame[k]) {
                FSides.push_back(side);
                FFrameSides[k].Sides.push_back(static_cast<std::uint32_t>(FSides.size() - 1));
                return false;
            }
        }
        return !highX && !highY;
    }

    // The group of the sides on this line: one already made for a line of
    // the same seeds and signs, or one found equal to it, or a new one.
    TGroup &GroupOf(std::uint32_t line)
    {
        if (FGroupOf.size() <= line)
            FGroupOf.resize(line + 1, Nobody);
        if (FGroupOf[line] == Nobody) {
            const TManhattanLine &l = FLines.Line(line);
            std::uint64_t key = 0;
            if (l.Kind == TManhattanLine::TKind::Difference) {
                const bool swap = l.A > l.B;
                const auto signs = swap ? (l.Signs >> 2 | (l.Signs & 3u) << 2) : l.Signs;
                key = (std::uint64_t{std::min(l.A, l.B)} << 36) | (std::uint64_t{std::max(l.A, l.B)} << 8) | signs
                      | (std::uint64_t{1} << 63);
            }
            std::uint32_t found = Nobody;
            if (key != 0) {
                const auto known = FGroupOfKey.find(key);
                if (known != FGroupOfKey.end())
                    found = known->second;
            }
            for (std::uint32_t g = 0; g < FGroupCount && found == Nobody; ++g) {
                if (FLines.Same(FGroups[g].Line, line))
                    found = g;
            }
            if (found == Nobody) {
                found = static_cast<std::uint32_t>(FGroupCount++);
                if (FGroups.size() < FGroupCount)
                    FGroups.emplace_back();
                FGroups[found].Line = line;
            }
            if (key != 0)
                FGroupOfKey.emplace(key, found);
            FGroupOf[line] = found;
        }
        return FGroups[FGroupOf[line]];
    }

    void Sweep(const TGroup &group, int frameSide);
    std::uint32_t Register(const TMeetPoint &p);
    void EmitPoints();
    TManhattanLine GlobalLine(std::uint32_t line) const
    {
        TManhattanLine l = FLines.Line(line);
        if (l.Kind == TManhattanLine::TKind::Difference) {
            l.A = FCandidates[l.A];
            l.B = FCandidates[l.B];
        }
        return l;
    }

    std::span<const std::uint32_t> FCandidates;
    TPlaneRect FSquare{}, FFrame{};
    TLeafEdges *FOut = nullptr;
    std::vector<TLocalSite> FLocal;
    TPanelLines FLines;
    std::vector<std::uint32_t> FAll;
    std::vector<TExtended> FXs, FYs;
    std::vector<std::uint32_t> FVx, FHy;
    std::vector<TRegion> FRegions;
    std::vector<TSide> FSides;
    // The first FGroupCount are this square's.
    std::vector<TGroup> FGroups;
    std::size_t FGroupCount = 0;
    std::vector<std::uint32_t> FGroupOf;
    std::unordered_map<std::uint64_t, std::uint32_t> FGroupOfKey;
    TGroup FFrameSides[4];
    // The points the pieces end at, each once.
    std::vector<TMeetPoint> FPoints;
    // Scratch of Sweep.
    struct TEnd
    {
        TMeetPoint At;
        std::uint32_t Side;
        bool IsTo;
        TPointMakers Makers;
    };
    std::vector<TEnd> FEnds;
    std::vector<TMeetPoint> FAlong;
    std::vector<std::uint32_t> FFrom, FTo, FLeft, FRight;
    std::uint32_t FFirstPoint = 0;
};

// Along one line: its sides' ends in order, and for each stretch between two
// of them the owner on either hand. A stretch with different owners on its
// two hands is an edge of theirs; on the frame, one hand only, a stretch of
// the frame. Neighbouring stretches alike are one piece.
void TManhattanLeaf::Sweep(const TGroup &group, int frameSide)
{
    const std::uint32_t line = group.Line;
    // Points along a line that is not vertical are in the order of x, on a
    // vertical one in the order of y.
    const bool byX = FilteredSign([&]<typename T>() { return FLines.Get<T>(line).Ny; }) != TSign::Zero;
    std::vector<TEnd> &ends = FEnds;
    ends.clear();
    for (std::uint32_t k = 0; k < group.Sides.size(); ++k) {
        const TSide &side = FSides[group.Sides[k]];
        ends.push_back({side.From, k, false, MakersOf(FLines, side.From)});
        ends.push_back({side.To, k, true, MakersOf(FLines, side.To)});
    }
    std::sort(ends.begin(), ends.end(), [&](const TEnd &a, const TEnd &b) {
        return CompareCoordinate(FLines, a.At, b.At, byX, &a.Makers, &b.Makers) == TSign::Positive;
    });
    // Each side's ends by their places among the distinct points.
    std::vector<TMeetPoint> &points = FAlong;
    points.clear();
    FFrom.resize(group.Sides.size());
    FTo.resize(group.Sides.size());
    for (std::size_t k = 0; k < ends.size(); ++k) {
        if (k == 0
            || CompareCoordinate(FLines, ends[k - 1].At, ends[k].At, byX, &ends[k - 1].Makers, &ends[k].Makers)
                   != TSign::Zero)
            points.push_back(ends[k].At);
        (ends[k].IsTo ? FTo : FFrom)[ends[k].Side] = static_cast<std::uint32_t>(points.size() - 1);
    }
    if (points.size() < 2)
        return;
    FLeft.assign(points.size() - 1, Nobody);
    FRight.assign(points.size() - 1, Nobody);
    for (std::uint32_t k = 0; k < group.Sides.size(); ++k) {
        std::vector<std::uint32_t> &hand = FFrom[k] < FTo[k] ? FLeft : FRight;
        for (std::uint32_t i = std::min(FFrom[k], FTo[k]); i < std::max(FFrom[k], FTo[k]); ++i) {
            Q_ASSERT_X(hand[i] == Nobody, "ManhattanLeafEdges", "two parts on one hand of a stretch");
            hand[i] = FSides[group.Sides[k]].Owner;
        }
    }
    const TManhattanLine global = GlobalLine(line);
    for (std::size_t k = 0; k < FLeft.size();) {
        const std::uint32_t a = FLeft[k], b = FRight[k];
        std::size_t end = k + 1;
        while (end < FLeft.size() && FLeft[end] == a && FRight[end] == b)
            ++end;
        if (frameSide >= 0) {
            const std::uint32_t owner = a != Nobody ? a : b;
            if (owner != Nobody)
                FOut->Frame.push_back(TLeafFramePiece{FCandidates[owner], Register(points[k]), Register(points[end]),
                                                      static_cast<std::uint8_t>(frameSide)});
        } else if (a != Nobody && b != Nobody && a != b) {
            FOut->Pieces.push_back(TLeafPiece{FCandidates[std::min(a, b)], FCandidates[std::max(a, b)],
                                              Register(points[k]), Register(points[end])});
            FOut->Lines.push_back(global);
        }
        k = end;
    }
}

std::uint32_t TManhattanLeaf::Register(const TMeetPoint &p)
{
    for (std::uint32_t k = 0; k < FPoints.size(); ++k) {
        if (IsSamePoint(FLines, FPoints[k], p))
            return FFirstPoint + k;
    }
    FPoints.push_back(p);
    return FFirstPoint + static_cast<std::uint32_t>(FPoints.size() - 1);
}

} // namespace

namespace {

// Where a point is written: from its bounds where they are within 2^-30 px,
// else from its exact coordinates; exactly on a grid line it lies on. The
// middle of bounds that narrow lies within 2^-31 px of the exact point, so
// the file's three decimals (0.001 px) differ from the exact point's rounded
// only where that lies within 2^-31 px of a rounding boundary; nothing is
// decided by it.
TPlanePoint WrittenAt(const TPanelLines &lines, const TMeetPoint &m, const TPlaneRect &square)
{
    const TManhattanLine &p = lines.Line(m.P), &q = lines.Line(m.Q);
    const auto grid = [&](TManhattanLine::TKind kind) {
        return p.Kind == kind ? std::optional(p.Value) : q.Kind == kind ? std::optional(q.Value) : std::nullopt;
    };
    std::optional<TExtended> x = grid(TManhattanLine::TKind::Vertical), y = grid(TManhattanLine::TKind::Horizontal);
    constexpr TExtended Fine = 0x1p-30L;
    if (!x && m.X1 - m.X0 <= Fine)
        x = (m.X0 + m.X1) / 2;
    if (!y && m.Y1 - m.Y0 <= Fine)
        y = (m.Y0 + m.Y1) / 2;
    if (!x || !y) {
        const TMeetOf<TDyadic> e = Meet(lines.Get<TDyadic>(m.P), lines.Get<TDyadic>(m.Q));
        if (!x)
            x = static_cast<TExtended>(ExactQuotient(e.X, e.W).Value);
        if (!y)
            y = static_cast<TExtended>(ExactQuotient(e.Y, e.W).Value);
    }
    // Within the square, as the exact point is.
    return {std::clamp(*x, square.X0, square.X1), std::clamp(*y, square.Y0, square.Y1)};
}

// A point on the square's sides by its exact coordinates, the name it has
// in every square that holds it: a Place key where both are doubles, else
// the names of the two rationals.
void NameBoundaryPoint(const TPanelLines &lines, const TMeetPoint &m, TLeafPoint &point, TLeafEdges &out)
{
    const TManhattanLine &p = lines.Line(m.P), &q = lines.Line(m.Q);
    const bool grid = (p.Kind == TManhattanLine::TKind::Vertical && q.Kind == TManhattanLine::TKind::Horizontal)
                      || (p.Kind == TManhattanLine::TKind::Horizontal && q.Kind == TManhattanLine::TKind::Vertical);
    if (!grid) {
        const TMeetOf<TDyadic> e = Meet(lines.Get<TDyadic>(m.P), lines.Get<TDyadic>(m.Q));
        const TQuotient x = ExactQuotient(e.X, e.W), y = ExactQuotient(e.Y, e.W);
        if (!x.IsDouble || !y.IsDouble) {
            out.Named.push_back({x.Name + ' ' + y.Name, static_cast<std::uint32_t>(out.Points.size())});
            return;
        }
        point.At = {x.Value, y.Value};
    }
    point.FirstKey = static_cast<std::uint32_t>(out.Keys.size());
    point.Keys = 1;
    out.Keys.push_back(
        TPointKey::At(TPointKey::TKind::Place, static_cast<double>(point.At.X), static_cast<double>(point.At.Y)));
}

} // namespace

// Only the points on the square's sides can be found by another square;
// those inside need no name.
void TManhattanLeaf::EmitPoints()
{
    for (const TMeetPoint &m : FPoints) {
        TLeafPoint point{WrittenAt(FLines, m, FSquare), 0, 0};
        // Exactly on the sides it lies on, whichever lines it was found by:
        // the frame's vertices are told by their coordinates.
        const bool onX0 = SideAt(FLines, FVx.front(), m) == TSign::Zero;
        const bool onX1 = SideAt(FLines, FVx.back(), m) == TSign::Zero;
        const bool onY0 = SideAt(FLines, FHy.front(), m) == TSign::Zero;
        const bool onY1 = SideAt(FLines, FHy.back(), m) == TSign::Zero;
        if (onX0 || onX1)
            point.At.X = onX0 ? FSquare.X0 : FSquare.X1;
        if (onY0 || onY1)
            point.At.Y = onY0 ? FSquare.Y0 : FSquare.Y1;
        if (onX0 || onX1 || onY0 || onY1)
            NameBoundaryPoint(FLines, m, point, *FOut);
        FOut->Points.push_back(point);
    }
}

void ManhattanLeafEdges(const std::vector<TPlaneSite> &sites, std::span<const std::uint32_t> candidates,
                        const TPlaneRect &square, const TPlaneRect &frame, TLeafEdges &out)
{
    thread_local TManhattanLeaf leaf;
    leaf.Reset(sites, candidates, square, frame, out);
    leaf.Run();
}
