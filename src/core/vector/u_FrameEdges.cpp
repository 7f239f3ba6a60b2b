#include "vector/u_FrameEdges.h"

#include "geometry/u_Tolerances.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

void AddFrameEdges(TVectorDiagram &diagram, const std::function<std::uint32_t(TExtended, TExtended)> &ownerAt)
{
    const auto w = static_cast<TExtended>(diagram.Width), h = static_cast<TExtended>(diagram.Height);
    std::vector<std::uint32_t> cuts;
    for (const TCellEdge &edge : diagram.Edges) {
        for (const std::uint32_t v : {edge.From, edge.Steps.back().To}) {
            if (OnFrame(diagram.Vertices[v], w, h))
                cuts.push_back(v);
        }
    }
    // A corner is the vertex an edge already ends at there, or a new one.
    for (const TPlanePoint corner : {TPlanePoint{0, 0}, TPlanePoint{w, 0}, TPlanePoint{w, h}, TPlanePoint{0, h}}) {
        const bool present = std::any_of(cuts.begin(), cuts.end(), [&](std::uint32_t v) {
            return diagram.Vertices[v].X == corner.X && diagram.Vertices[v].Y == corner.Y;
        });
        if (!present) {
            diagram.Vertices.push_back(corner);
            cuts.push_back(static_cast<std::uint32_t>(diagram.Vertices.size() - 1));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Around the frame clockwise, by the distance travelled from (0, 0).
    const auto along = [w, h](const TPlanePoint &p) {
        if (p.Y == 0)
            return p.X;
        if (p.X == w)
            return w + p.Y;
        if (p.Y == h)
            return w + h + (w - p.X);
        return 2 * w + h + (h - p.Y);
    };
    std::sort(cuts.begin(), cuts.end(), [&](std::uint32_t a, std::uint32_t b) {
        return along(diagram.Vertices[a]) < along(diagram.Vertices[b]);
    });
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::uint32_t a = cuts[i], b = cuts[(i + 1) % cuts.size()];
        const TPlanePoint &p = diagram.Vertices[a], &q = diagram.Vertices[b];
        // The owner just inside the middle of this stretch.
        TExtended mx = (p.X + q.X) / 2, my = (p.Y + q.Y) / 2;
        const TExtended inward = std::min(Tolerance::FrameProbe, std::hypot(q.X - p.X, q.Y - p.Y) / 4);
        mx = std::clamp(mx, inward, w - inward);
        my = std::clamp(my, inward, h - inward);
        if (w < 2 * inward)
            mx = w / 2;
        if (h < 2 * inward)
            my = h / 2;
        diagram.Edges.push_back(TCellEdge{a, {TCellStep{b}}, ownerAt(mx, my), OutsideFrame});
    }
}

void AddTracedFrameEdges(TVectorDiagram &diagram, const std::vector<TFramePiece> &frame,
                         const std::uint32_t (&corners)[4], const std::vector<std::uint32_t> &seedOf)
{
    constexpr std::uint32_t None = 0xFFFFFFFFu;
    std::vector<std::uint32_t> next(diagram.Vertices.size(), None);
    for (std::uint32_t k = 0; k < frame.size(); ++k) {
        if (frame[k].From != frame[k].To)
            next[frame[k].From] = k;
    }
    std::vector<bool> stop(diagram.Vertices.size(), false);
    for (const TCellEdge &edge : diagram.Edges)
        stop[edge.From] = stop[edge.Steps.back().To] = true;
    for (const std::uint32_t corner : corners)
        stop[corner] = true;
    const std::uint32_t start = corners[0];
    if (next[start] == None)
        return; // the loops' check tells
    std::uint32_t v = start, from = start;
    std::uint32_t owner = frame[next[start]].Owner;
    for (std::size_t walked = 0; walked < frame.size(); ++walked) {
        const std::uint32_t k = next[v];
        if (k == None)
            return;
        const std::uint32_t to = frame[k].To;
        const std::uint32_t after = next[to] != None ? frame[next[to]].Owner : owner;
        if (stop[to] || after != owner) {
            diagram.Edges.push_back(TCellEdge{from, {TCellStep{to}}, seedOf[owner], OutsideFrame});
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
