#include "vector/u_CellLoops.h"

#include "base/u_Errors.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Every edge of several steps becomes one edge per step, so that cells
// are made of steps that can be matched one by one (WithoutSlits); the
// text written is the same.
void SplitIntoSteps(TVectorDiagram &diagram)
{
    std::vector<TCellEdge> split;
    split.reserve(diagram.Edges.size());
    for (const TCellEdge &edge : diagram.Edges) {
        std::uint32_t from = edge.From;
        for (const TCellStep &step : edge.Steps) {
            split.push_back(TCellEdge{from, {step}, edge.SeedA, edge.SeedB});
            from = step.To;
        }
    }
    diagram.Edges = std::move(split);
}

// Whether two edges of one step each (as they are once split) run the
// same course, in either direction.
bool SameCourse(const TCellEdge &a, const TCellEdge &b)
{
    const TCellStep &s = a.Steps.front(), &t = b.Steps.front();
    if (s.Arc != t.Arc || s.Radius != t.Radius)
        return false;
    const bool forward = a.From == b.From && s.To == t.To && s.Sweep == t.Sweep;
    const bool backward = a.From == t.To && s.To == b.From && (!s.Arc || s.Sweep != t.Sweep);
    return forward || backward;
}

// A cell's edges less those that run in pairs along one course: where
// Manhattan seeds tie along a line, a cell can be given a border on both
// sides of it to another cell each, a slit of no width. The even-odd rule
// would fill it alike, but a plotter would cut it; the two cells beyond
// keep their borders, which are written the same.
std::vector<std::uint32_t> WithoutSlits(const TVectorDiagram &diagram, std::vector<std::uint32_t> edges)
{
    std::vector<bool> gone(edges.size(), false);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::size_t j = i + 1; j < edges.size() && !gone[i]; ++j) {
            if (!gone[j] && SameCourse(diagram.Edges[edges[i]], diagram.Edges[edges[j]]))
                gone[i] = gone[j] = true;
        }
    }
    std::size_t k = 0;
    std::erase_if(edges, [&](std::uint32_t) { return gone[k++]; });
    return edges;
}

// Closed loops through all the given edges; any pairing at a vertex does
// for the even-odd rule.
std::vector<std::vector<TEdgeUse>> Loops(TVectorDiagram &diagram, const std::vector<std::uint32_t> &edges)
{
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> at;
    const auto ends = [&diagram](std::uint32_t e) {
        return std::pair{diagram.Edges[e].From, diagram.Edges[e].Steps.back().To};
    };
    for (const std::uint32_t e : edges) {
        at[ends(e).first].push_back(e);
        at[ends(e).second].push_back(e);
    }
    // Every vertex of a cell's boundary joins an even number of its edges.
    for (const auto &[v, incident] : at)
        diagram.OpenEnds += incident.size() % 2;
    std::unordered_map<std::uint32_t, bool> used;
    std::vector<std::vector<TEdgeUse>> loops;
    for (const std::uint32_t e0 : edges) {
        if (used[e0])
            continue;
        std::vector<TEdgeUse> loop;
        const std::uint32_t start = ends(e0).first;
        std::uint32_t e = e0;
        std::uint32_t v = start;
        for (;;) {
            used[e] = true;
            const bool forward = ends(e).first == v;
            loop.push_back({e, forward});
            v = forward ? ends(e).second : ends(e).first;
            if (v == start)
                break;
            const std::vector<std::uint32_t> &next = at[v];
            const auto free = std::find_if(next.begin(), next.end(), [&used](std::uint32_t k) { return !used[k]; });
            if (free == next.end())
                break; // counted as an open end already

            e = *free;
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

} // namespace

void BuildCellLoops(TVectorDiagram &diagram, const std::vector<std::uint32_t> &seedOf, const TWinnerRaster &winners)
{
    SplitIntoSteps(diagram);
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> edgesOf;
    for (std::uint32_t e = 0; e < diagram.Edges.size(); ++e) {
        for (const std::uint32_t seed : {diagram.Edges[e].SeedA, diagram.Edges[e].SeedB}) {
            if (seed != OutsideFrame)
                edgesOf[seed].push_back(e);
        }
    }
    std::unordered_map<std::uint32_t, std::vector<TPlanePoint>> points;
    for (const std::uint32_t seed : seedOf) {
        if (!edgesOf.contains(seed))
            points[seed];
    }
    if (!points.empty()) {
        for (std::int32_t y = 0; y < winners.Height; ++y) {
            for (std::int32_t x = 0; x < winners.Width; ++x) {
                const auto found = points.find(winners.At(x, y));
                if (found != points.end())
                    found->second.push_back({x + 0.5L, y + 0.5L});
            }
        }
    }
    for (const std::uint32_t seed : seedOf) {
        TVectorCell cell{seed, {}, {}};
        const auto found = edgesOf.find(seed);
        if (found == edgesOf.end())
            cell.Points = std::move(points[seed]);
        else
            cell.Loops = Loops(diagram, WithoutSlits(diagram, found->second));
        diagram.Cells.push_back(std::move(cell));
    }
}

void CheckCellsClosed(const TVectorDiagram &diagram)
{
    const auto validEdge = [&diagram](std::uint32_t e) {
        if (e >= diagram.Edges.size() || diagram.Edges[e].Steps.empty())
            return false;
        const TCellEdge &edge = diagram.Edges[e];
        return edge.From < diagram.Vertices.size()
               && std::all_of(edge.Steps.begin(), edge.Steps.end(),
                              [&diagram](const TCellStep &step) { return step.To < diagram.Vertices.size(); });
    };
    std::size_t open = diagram.OpenEnds;
    for (const TVectorCell &cell : diagram.Cells) {
        for (const std::vector<TEdgeUse> &loop : cell.Loops) {
            if (loop.empty()
                || !std::all_of(loop.begin(), loop.end(), [&](const TEdgeUse &use) { return validEdge(use.Edge); })) {
                ++open;
                continue;
            }
            const auto start = [&diagram](const TEdgeUse &use) {
                const TCellEdge &edge = diagram.Edges[use.Edge];
                return use.Forward ? edge.From : edge.Steps.back().To;
            };
            const auto end = [&diagram](const TEdgeUse &use) {
                const TCellEdge &edge = diagram.Edges[use.Edge];
                return use.Forward ? edge.Steps.back().To : edge.From;
            };
            for (std::size_t k = 0; k < loop.size(); ++k) {
                if (end(loop[k]) != start(loop[(k + 1) % loop.size()]))
                    ++open;
            }
        }
    }
    if (open > 0)
        throw EQuilteryError(QStringLiteral("The vector cells could not be traced: some of their outlines do not close "
                                            "(%1 open ends); borders closer together than 2^-30 px, as those of "
                                            "Manhattan seeds whose factors differ only in their last digits, cannot "
                                            "be told apart")
                                 .arg(open));
}
