/*
 * Walks the frame's stretches as a chain from vertex to vertex, starting at corner 0, and appends
 * an edge for each run of one owner. The diagram's other edges must already be in place, since
 * their ends cut the runs.
 */
#include "vector/u_FrameEdges.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

void AddTracedFrameEdges(TVectorDiagram &diagram, const std::vector<TFramePiece> &frame,
                         const std::uint32_t (&corners)[4], const std::vector<std::uint32_t> &seedOf)
{
    constexpr std::uint32_t None = 0xFFFFFFFFu;
    std::vector<std::uint32_t> next(diagram.Vertices.size(), None);
    for (std::uint32_t k = 0; k < frame.size(); ++k) {
        // A stretch with both ends at one vertex would lead back to itself and could displace the
        // real one leaving there.
        if (frame[k].From != frame[k].To)
            next[frame[k].From] = k;
    }
    std::vector<bool> stop(diagram.Vertices.size(), false);
    for (const TCellEdge &edge : diagram.Edges)
        stop[edge.From] = stop[edge.To] = true;
    for (const std::uint32_t corner : corners)
        stop[corner] = true;
    const std::uint32_t start = corners[0];
    if (next[start] == None)
        return; // the loops' check tells
    std::uint32_t v = start, from = start;
    std::uint32_t owner = frame[next[start]].Owner;
    // Bounded, so a chain that circles without meeting corner 0 still ends.
    for (std::size_t walked = 0; walked < frame.size(); ++walked) {
        const std::uint32_t k = next[v];
        if (k == None)
            return;
        const std::uint32_t to = frame[k].To;
        const std::uint32_t after = next[to] != None ? frame[next[to]].Owner : owner;
        // Owners 5, 5, 7 with no stop between give two edges, cut where 7 begins. Corner 0 is a
        // stop, so the last edge is added before the return.
        if (stop[to] || after != owner) {
            diagram.Edges.push_back(TCellEdge{from, to, seedOf[owner], OutsideFrame});
            from = to;
            owner = after;
        }
        v = to;
        if (v == start) {
            Q_ASSERT_X(
                static_cast<std::ptrdiff_t>(walked + 1)
                    == std::count_if(frame.begin(), frame.end(), [](const TFramePiece &p) { return p.From != p.To; }),
                "AddTracedFrameEdges", "the frame's stretches are not one loop round it");
            return;
        }
    }
}
