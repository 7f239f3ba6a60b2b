#include "vector/u_CellLoops.h"

#include "base/u_Errors.h"
#include "base/u_Workers.h"

#include <algorithm>
#include <tuple>

namespace {

// Whether two edges (each one step) run the same course, in either
// direction.
bool SameCourse(const TCellEdge &a, const TCellEdge &b)
{
    if (a.Arc != b.Arc || a.Radius != b.Radius)
        return false;
    const bool forward = a.From == b.From && a.To == b.To && a.Sweep == b.Sweep;
    const bool backward = a.From == b.To && a.To == b.From && (!a.Arc || a.Sweep != b.Sweep);
    return forward || backward;
}

// A cell's edges less those that run in pairs along one course: where
// Manhattan seeds tie along a line, a cell can be given a border on both
// sides of it to another cell each, a slit of no width. The even-odd rule
// would fill it alike, but a plotter would cut it; the two cells beyond
// keep their borders, which are written the same.
std::vector<std::uint32_t> WithoutSlits(const TVectorDiagram &diagram, std::vector<std::uint32_t> edges)
{
    // Edges of one course share their ends and their step's kind and radius:
    // sorted by those, each can only match its neighbours in the run, which
    // are paired in the order of `edges` (the earliest free match first).
    const auto key = [&diagram](std::uint32_t e) {
        const TCellEdge &edge = diagram.Edges[e];
        return std::tuple{std::min(edge.From, edge.To), std::max(edge.From, edge.To), edge.Arc, edge.Radius};
    };
    std::vector<std::uint32_t> order(edges.size());
    for (std::uint32_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return key(edges[a]) < key(edges[b]); });
    std::vector<bool> gone(edges.size(), false);
    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin + 1;
        while (end < order.size() && key(edges[order[end]]) == key(edges[order[begin]]))
            ++end;
        for (std::size_t i = begin; i < end; ++i) {
            for (std::size_t j = i + 1; j < end && !gone[order[i]]; ++j) {
                if (!gone[order[j]] && SameCourse(diagram.Edges[edges[order[i]]], diagram.Edges[edges[order[j]]]))
                    gone[order[i]] = gone[order[j]] = true;
            }
        }
        begin = end;
    }
    std::size_t k = 0;
    std::erase_if(edges, [&](std::uint32_t) { return gone[k++]; });
    return edges;
}

// Closed loops through all the given edges; any pairing at a vertex does
// for the even-odd rule. At a vertex the walk goes on by the first edge not
// yet used, in the order of `edges`. Vertices that join an odd number of the
// edges are counted into `openEnds`.
std::vector<std::vector<TEdgeUse>> Loops(const TVectorDiagram &diagram, const std::vector<std::uint32_t> &edges,
                                         std::size_t &openEnds)
{
    const auto ends = [&diagram](std::uint32_t e) { return std::pair{diagram.Edges[e].From, diagram.Edges[e].To}; };
    // Each edge's two ends by vertex, in the order of the edges (its first end
    // first), so that the edges at a vertex are a run in that order.
    struct TEnd
    {
        std::uint32_t Vertex, Place;
    };
    std::vector<TEnd> at;
    at.reserve(2 * edges.size());
    for (std::uint32_t k = 0; k < edges.size(); ++k) {
        at.push_back({ends(edges[k]).first, k});
        at.push_back({ends(edges[k]).second, k});
    }
    std::stable_sort(at.begin(), at.end(), [](const TEnd &a, const TEnd &b) { return a.Vertex < b.Vertex; });
    // Every vertex of a cell's boundary joins an even number of its edges.
    for (std::size_t i = 0; i < at.size();) {
        std::size_t j = i;
        while (j < at.size() && at[j].Vertex == at[i].Vertex)
            ++j;
        openEnds += (j - i) % 2;
        i = j;
    }
    std::vector<char> used(edges.size(), 0);
    std::vector<std::vector<TEdgeUse>> loops;
    for (std::uint32_t k0 = 0; k0 < edges.size(); ++k0) {
        if (used[k0])
            continue;
        std::vector<TEdgeUse> loop;
        const std::uint32_t start = ends(edges[k0]).first;
        std::uint32_t k = k0;
        std::uint32_t v = start;
        for (;;) {
            used[k] = 1;
            const bool forward = ends(edges[k]).first == v;
            loop.push_back({edges[k], forward});
            v = forward ? ends(edges[k]).second : ends(edges[k]).first;
            if (v == start)
                break;
            auto next = std::lower_bound(at.begin(), at.end(), v,
                                         [](const TEnd &a, std::uint32_t vertex) { return a.Vertex < vertex; });
            while (next != at.end() && next->Vertex == v && used[next->Place])
                ++next;
            if (next == at.end() || next->Vertex != v)
                break; // counted as an open end already
            k = next->Place;
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

// The ends of a cell's loops that do not meet the next edge's start, and
// its loops that are empty or name an edge the diagram does not hold.
std::size_t OpenEndsOf(const TVectorDiagram &diagram, const TVectorCell &cell)
{
    const auto validEdge = [&diagram](std::uint32_t e) {
        if (e >= diagram.Edges.size())
            return false;
        const TCellEdge &edge = diagram.Edges[e];
        return edge.From < diagram.Vertices.size() && edge.To < diagram.Vertices.size();
    };
    const auto start = [&diagram](const TEdgeUse &use) {
        const TCellEdge &edge = diagram.Edges[use.Edge];
        return use.Forward ? edge.From : edge.To;
    };
    const auto end = [&diagram](const TEdgeUse &use) {
        const TCellEdge &edge = diagram.Edges[use.Edge];
        return use.Forward ? edge.To : edge.From;
    };
    std::size_t open = 0;
    for (const std::vector<TEdgeUse> &loop : cell.Loops) {
        if (loop.empty()
            || !std::all_of(loop.begin(), loop.end(), [&](const TEdgeUse &use) { return validEdge(use.Edge); })) {
            ++open;
            continue;
        }
        for (std::size_t k = 0; k < loop.size(); ++k) {
            if (end(loop[k]) != start(loop[(k + 1) % loop.size()]))
                ++open;
        }
    }
    return open;
}

// A cell's loops take some 0.5 us an edge: a second thread from about 4 ms.
constexpr double EdgesPerThread = 8000;

} // namespace

void BuildCellLoops(TVectorDiagram &diagram, const std::vector<std::uint32_t> &seedOf, const TWinnerSource &winners,
                    TPointCells &known)
{
    // The edges beside each seed, in the order of the edges: a run each in
    // `edgesBySeed`, from `first[seed]`.
    const std::size_t seeds = seedOf.empty() ? 0 : static_cast<std::size_t>(seedOf.back()) + 1;
    std::vector<std::uint32_t> first(seeds + 1, 0);
    for (const TCellEdge &edge : diagram.Edges) {
        for (const std::uint32_t seed : {edge.SeedA, edge.SeedB}) {
            if (seed != OutsideFrame)
                ++first[seed + 1];
        }
    }
    for (std::size_t i = 0; i < seeds; ++i)
        first[i + 1] += first[i];
    std::vector<std::uint32_t> edgesBySeed(first[seeds]);
    {
        std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
        for (std::uint32_t e = 0; e < diagram.Edges.size(); ++e) {
            for (const std::uint32_t seed : {diagram.Edges[e].SeedA, diagram.Edges[e].SeedB}) {
                if (seed != OutsideFrame)
                    edgesBySeed[filled[seed]++] = e;
            }
        }
    }
    // Seeds without an edge keep the centres of their pixels: those not
    // gathered already are read for now.
    std::vector<std::uint32_t> unknown;
    for (const std::uint32_t seed : seedOf) {
        if (first[seed] == first[seed + 1] && !known.Knows(seed))
            unknown.push_back(seed);
    }
    TPointCells late(seeds, unknown);
    if (!late.Empty())
        winners.ForEachBand([&](const TWinnerRaster &band) { late.AddBand(band); });
    // Each cell on its own, on all processors; their open ends summed after.
    diagram.Cells.resize(seedOf.size());
    std::vector<std::size_t> open(seedOf.size(), 0);
    ForEachInParallel(seedOf.size(), WorkersFor(static_cast<double>(diagram.Edges.size()), EdgesPerThread),
                      [&](unsigned, std::size_t i) {
                          const std::uint32_t seed = seedOf[i];
                          TVectorCell &cell = diagram.Cells[i];
                          cell.Seed = seed;
                          if (first[seed] == first[seed + 1]) {
                              cell.Points = late.Knows(seed) ? late.Take(seed) : known.Take(seed);
                          } else {
                              const std::vector<std::uint32_t> edges(edgesBySeed.begin() + first[seed],
                                                                     edgesBySeed.begin() + first[seed + 1]);
                              cell.Loops = Loops(diagram, WithoutSlits(diagram, edges), open[i]);
                          }
                      });
    for (const std::size_t n : open)
        diagram.OpenEnds += n;
}

void CheckCellsClosed(const TVectorDiagram &diagram)
{
    std::vector<std::size_t> opens(diagram.Cells.size(), 0);
    ForEachInParallel(diagram.Cells.size(), WorkersFor(static_cast<double>(diagram.Edges.size()), EdgesPerThread),
                      [&](unsigned, std::size_t c) { opens[c] = OpenEndsOf(diagram, diagram.Cells[c]); });
    std::size_t open = diagram.OpenEnds;
    for (const std::size_t n : opens)
        open += n;
    if (open > 0)
        throw EQuilteryError(QStringLiteral("The vector cells could not be traced: some of their outlines do not close "
                                            "(%1 open ends), which is a fault of the tracing")
                                 .arg(open));
}
