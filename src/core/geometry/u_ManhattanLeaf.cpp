#include "geometry/u_ManhattanLeaf.h"

#include "geometry/u_ManhattanRegions.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <string>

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
    TManhattanLeaf(const std::vector<TPlaneSite> &sites, std::span<const std::uint32_t> candidates,
                   const TPlaneRect &square, const TPlaneRect &frame, TLeafEdges &out)
        : FCandidates(candidates), FSquare(square), FFrame(frame), FOut(out), FLines(FLocal),
          FFirstPoint(static_cast<std::uint32_t>(out.Points.size()))
    {
        FLocal.reserve(candidates.size());
        for (const std::uint32_t i : candidates)
            FLocal.push_back(TLocalSite{sites[i].X, sites[i].Y, sites[i].Factor});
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
        // Just beyond the lower sides, where they are not the frame.
        if (FSquare.X0 > FFrame.X0) {
            const TExtended w = FXs[1] - FXs[0];
            const std::uint32_t beyond = FLines.Add(TManhattanLine::Grid(true, FSquare.X0 - w));
            for (std::size_t j = 0; j < ny; ++j)
                AddPanel(TPlaneRect{FSquare.X0 - w, FYs[j], FSquare.X0, FYs[j + 1]},
                         {FHy[j], FVx[0], FHy[j + 1], beyond}, FVx[0]);
        }
        if (FSquare.Y0 > FFrame.Y0) {
            const TExtended h = FYs[1] - FYs[0];
            const std::uint32_t beyond = FLines.Add(TManhattanLine::Grid(false, FSquare.Y0 - h));
            for (std::size_t i = 0; i < nx; ++i)
                AddPanel(TPlaneRect{FXs[i], FSquare.Y0 - h, FXs[i + 1], FSquare.Y0},
                         {beyond, FVx[i + 1], FHy[0], FVx[i]}, FHy[0]);
        }
        for (const TGroup &group : FGroups)
            Sweep(group, -1);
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

    TGroup &GroupOf(std::uint32_t line)
    {
        if (FGroupOf.size() <= line)
            FGroupOf.resize(line + 1, Nobody);
        if (FGroupOf[line] == Nobody) {
            const TManhattanLine &l = FLines.Line(line);
            std::uint32_t found = Nobody;
            for (std::uint32_t g = 0; g < FGroups.size() && found == Nobody; ++g) {
                if (SameManhattanLine(FLines.Line(FGroups[g].Line), l, FLocal))
                    found = g;
            }
            if (found == Nobody) {
                found = static_cast<std::uint32_t>(FGroups.size());
                FGroups.push_back(TGroup{line, {}});
            }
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
    TPlaneRect FSquare, FFrame;
    TLeafEdges &FOut;
    std::vector<TLocalSite> FLocal;
    TPanelLines FLines;
    std::vector<std::uint32_t> FAll;
    std::vector<TExtended> FXs, FYs;
    std::vector<std::uint32_t> FVx, FHy;
    std::vector<TRegion> FRegions;
    std::vector<TSide> FSides;
    std::vector<TGroup> FGroups;
    std::vector<std::uint32_t> FGroupOf;
    TGroup FFrameSides[4];
    // The points the pieces end at, each once.
    std::vector<TMeetPoint> FPoints;
    std::uint32_t FFirstPoint;
};

// Along one line: its sides' ends in order, and for each stretch between two
// of them the owner on either hand. A stretch with different owners on its
// two hands is an edge of theirs; on the frame, one hand only, a stretch of
// the frame. Neighbouring stretches alike are one piece.
void TManhattanLeaf::Sweep(const TGroup &group, int frameSide)
{
    struct TEnd
    {
        TMeetPoint At;
        std::uint32_t Side;
        bool IsTo;
    };
    std::vector<TEnd> ends;
    ends.reserve(2 * group.Sides.size());
    for (const std::uint32_t s : group.Sides) {
        ends.push_back({FSides[s].From, s, false});
        ends.push_back({FSides[s].To, s, true});
    }
    const std::uint32_t line = group.Line;
    std::sort(ends.begin(), ends.end(),
              [&](const TEnd &a, const TEnd &b) { return AlongLine(FLines, line, a.At, b.At) == TSign::Positive; });
    // Each end's place among the distinct points along the line.
    std::vector<std::uint32_t> place(ends.size());
    std::vector<TMeetPoint> points;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        if (k == 0 || AlongLine(FLines, line, ends[k - 1].At, ends[k].At) != TSign::Zero)
            points.push_back(ends[k].At);
        place[k] = static_cast<std::uint32_t>(points.size() - 1);
    }
    if (points.size() < 2)
        return;
    std::vector<std::uint32_t> from(FSides.size()), to(FSides.size());
    for (std::size_t k = 0; k < ends.size(); ++k)
        (ends[k].IsTo ? to : from)[ends[k].Side] = place[k];
    std::vector<std::uint32_t> left(points.size() - 1, Nobody), right(points.size() - 1, Nobody);
    for (const std::uint32_t s : group.Sides) {
        const bool forward = from[s] < to[s];
        std::vector<std::uint32_t> &hand = forward ? left : right;
        for (std::uint32_t k = std::min(from[s], to[s]); k < std::max(from[s], to[s]); ++k) {
            Q_ASSERT_X(hand[k] == Nobody, "ManhattanLeafEdges", "two parts on one hand of a stretch");
            hand[k] = FSides[s].Owner;
        }
    }
    const bool vertical = FLines.Line(line).Kind == TManhattanLine::TKind::Vertical;
    const TManhattanLine global = GlobalLine(line);
    for (std::size_t k = 0; k < left.size();) {
        const std::uint32_t a = left[k], b = right[k];
        std::size_t end = k + 1;
        while (end < left.size() && left[end] == a && right[end] == b)
            ++end;
        const std::uint32_t p = Register(points[k]), q = Register(points[end]);
        if (frameSide >= 0) {
            const std::uint32_t owner = a != Nobody ? a : b;
            // Along the line is down a vertical one: the frame's pieces go up.
            if (owner != Nobody)
                FOut.Frame.push_back(TLeafFramePiece{FCandidates[owner], vertical ? q : p, vertical ? p : q,
                                                     static_cast<std::uint8_t>(frameSide)});
        } else if (a != Nobody && b != Nobody && a != b) {
            FOut.Pieces.push_back(
                TLeafPiece{FCandidates[std::min(a, b)], FCandidates[std::max(a, b)], p, q, false, false, 0, 0, global});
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

// A point's exact coordinates: the name it has in every square.
void NamePoint(const TPanelLines &lines, const TMeetPoint &m, const TPlaneRect &square, TLeafEdges &out)
{
    const TManhattanLine &p = lines.Line(m.P), &q = lines.Line(m.Q);
    const auto value = [&](TManhattanLine::TKind kind) {
        return p.Kind == kind ? std::optional(p.Value) : q.Kind == kind ? std::optional(q.Value) : std::nullopt;
    };
    const std::optional<TExtended> gx = value(TManhattanLine::TKind::Vertical),
                                   gy = value(TManhattanLine::TKind::Horizontal);
    TPlanePoint at{};
    std::string name;
    if (gx && gy) {
        at = {*gx, *gy};
    } else {
        const TMeetOf<TDyadic> e = Meet(lines.Get<TDyadic>(m.P), lines.Get<TDyadic>(m.Q));
        const TQuotient x = ExactQuotient(e.X, e.W), y = ExactQuotient(e.Y, e.W);
        at = {gx ? *gx : static_cast<TExtended>(x.Value), gy ? *gy : static_cast<TExtended>(y.Value)};
        if (!x.IsDouble || !y.IsDouble)
            name = x.Name + ' ' + y.Name;
    }
    // Within the square, as the exact point is; exactly on its sides.
    at.X = std::clamp(at.X, square.X0, square.X1);
    at.Y = std::clamp(at.Y, square.Y0, square.Y1);
    const auto point = static_cast<std::uint32_t>(out.Points.size());
    if (name.empty()) {
        TPointKey key;
        key.Kind = TPointKey::TKind::Place;
        key.Value = static_cast<double>(at.X);
        key.Value2 = static_cast<double>(at.Y);
        out.Points.push_back(TLeafPoint{at, static_cast<std::uint32_t>(out.Keys.size()), 1});
        out.Keys.push_back(key);
    } else {
        out.Points.push_back(TLeafPoint{at, static_cast<std::uint32_t>(out.Keys.size()), 0});
        out.Named.push_back({std::move(name), point});
    }
}

} // namespace

void TManhattanLeaf::EmitPoints()
{
    for (const TMeetPoint &p : FPoints)
        NamePoint(FLines, p, FSquare, FOut);
}

void ManhattanLeafEdges(const std::vector<TPlaneSite> &sites, std::span<const std::uint32_t> candidates,
                        const TPlaneRect &square, const TPlaneRect &frame, TLeafEdges &out)
{
    TManhattanLeaf leaf(sites, candidates, square, frame, out);
    leaf.Run();
}
