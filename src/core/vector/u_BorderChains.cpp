#include "vector/u_BorderChains.h"

#include "base/u_Errors.h"
#include "base/u_FreedMemory.h"
#include "base/u_Workers.h"
#include "geometry/u_PairCircle.h"
#include "geometry/u_Tolerances.h"
#include "predicates/u_ManhattanLines.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>

namespace {

constexpr TExtended Pi = std::numbers::pi_v<TExtended>;
// Arcs are written in steps of at most 120 degrees, where the renderer's own
// reconstruction of the centre from the ends is well conditioned.
constexpr TExtended LongestStep = 2 * Pi / 3;

// Pairs are chained in blocks, on all processors, a second thread from
// some 2 ms of them.
constexpr std::size_t PairsPerBlock = 4096;
constexpr double PairsPerThread = 20000;
// A new vertex of a block, before the blocks are put together: its number
// among the block's new ones, marked.
constexpr std::uint32_t NewMark = 0x80000000u;

// A chain: pieces of one pair, each with the direction it is walked in.
using TChain = std::vector<std::pair<std::size_t, bool>>;

// What one block of pairs adds to the diagram, in the pairs' order.
struct TChained
{
    std::vector<TCellEdge> Edges;
    std::vector<TPlanePoint> NewVertices;
};

class TChainer
{
public:
    TChainer(const TBorderGraph &graph, const std::vector<TPlanePoint> &vertices, const std::vector<TPlaneSite> &sites,
             const std::vector<std::uint32_t> &seedOf, std::int32_t width, std::int32_t height)
        : FGraph(graph), FVertices(vertices), FSites(sites), FSeedOf(seedOf), FWidth(width), FHeight(height)
    {}

    // Chains the pairs from `first` up to `last` into `out`.
    void Run(std::size_t first, std::size_t last, TChained &out)
    {
        FOut = &out;
        std::size_t pieces = 0;
        for (std::size_t k = first; k < last; ++k)
            pieces += FGraph.Pairs[k].Pieces + FGraph.Pairs[k].WholeCircles;
        out.Edges.reserve(pieces);
        for (std::size_t k = first; k < last; ++k)
            ChainPair(FGraph.Pairs[k]);
    }

private:
    // Whether vertex `v` lies on the frame. A border that only touches the frame
    // there (a circle tangent to a side) still ends an edge at it, so that
    // the frame is cut at the point and each stretch of it has one owner.
    bool EndsOnFrame(std::uint32_t v) const { return OnFrame(FVertices[v], FWidth, FHeight); }

    // The only way a vertex is made here: new points of arcs.
    std::uint32_t NewVertex(const TPlanePoint &p)
    {
        FOut->NewVertices.push_back(p);
        return NewMark | static_cast<std::uint32_t>(FOut->NewVertices.size() - 1);
    }

    void ChainPair(const TPairBorder &pair)
    {
        const std::uint32_t seedA = FSeedOf[pair.First], seedB = FSeedOf[pair.Second];
        if (pair.Circle)
            FCircle = PairCircle(FSites[pair.First], FSites[pair.Second], true);
        for (std::size_t k = 0; k < pair.WholeCircles; ++k)
            AddCircleEdge(0, 2 * Pi, std::nullopt, std::nullopt, seedA, seedB);

        const std::span<const TGraphPiece> pieces(FGraph.Pieces.data() + pair.FirstPiece, pair.Pieces);
        // Each piece's two ends by point, so that the pieces at a point are a run.
        std::vector<TEnd> &at = FEnds;
        at.clear();
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            at.push_back({pieces[k].From, k});
            at.push_back({pieces[k].To, k});
        }
        std::sort(at.begin(), at.end());
        const auto incident = [&at](std::uint32_t v) {
            const auto begin = std::lower_bound(at.begin(), at.end(), TEnd{v, 0});
            auto end = begin;
            while (end != at.end() && end->Point == v)
                ++end;
            return std::pair{begin, end};
        };
        std::vector<bool> &used = FUsed;
        used.assign(pieces.size(), false);
        const auto trace = [&](std::uint32_t start, std::size_t first) {
            // Follows pieces from `start` until a point where the chain does
            // not go on in exactly one way, or at the frame.
            TChain &chain = FChain;
            chain.clear();
            std::uint32_t v = start;
            std::size_t k = first;
            for (;;) {
                used[k] = true;
                const bool forward = pieces[k].From == v;
                chain.push_back({k, forward});
                v = forward ? pieces[k].To : pieces[k].From;
                const auto [begin, end] = incident(v);
                if (end - begin != 2 || v == start || EndsOnFrame(v))
                    break;
                k = begin->Piece == k ? (begin + 1)->Piece : begin->Piece;
                if (used[k])
                    break;
            }
            AddChain(pair, chain, start, v, seedA, seedB);
        };
        for (auto run = at.begin(); run != at.end();) {
            const std::uint32_t v = run->Point;
            const auto [begin, end] = incident(v);
            run = end;
            if (end - begin == 2 && !EndsOnFrame(v))
                continue;
            for (auto i = begin; i != end; ++i) {
                if (!used[i->Piece])
                    trace(v, i->Piece);
            }
        }
        // What is left are loops of the pair alone.
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (!used[k])
                trace(pieces[k].From, k);
        }
    }

    void AddChain(const TPairBorder &pair, const TChain &chain, std::uint32_t start, std::uint32_t end,
                  std::uint32_t seedA, std::uint32_t seedB)
    {
        // A circle that only touches the frame keeps that point as both its
        // ends, so that the frame is cut there.
        const bool closed = start == end && !EndsOnFrame(start);
        const std::span<const TGraphPiece> pieces(FGraph.Pieces.data() + pair.FirstPiece, pair.Pieces);
        if (pair.Circle) {
            const TArcAngles *angles = FGraph.Angles.data() + pair.FirstPiece;
            TExtended span = 0;
            for (const auto &[k, forward] : chain) {
                const TArcAngles &p = angles[k];
                span += forward ? p.Angle1 - p.Angle0 : p.Angle0 - p.Angle1;
            }
            const TArcAngles &first = angles[chain.front().first];
            // A closed one is the whole circle, written from angle 0 as a
            // whole circle found in one piece is, wherever its pieces met.
            const TExtended startAngle = closed ? 0 : chain.front().second ? first.Angle0 : first.Angle1;
            if (closed)
                span = span > 0 ? 2 * Pi : -2 * Pi;
            AddCircleEdge(startAngle, span, closed ? std::nullopt : std::optional(start),
                          closed ? std::nullopt : std::optional(end), seedA, seedB);
            return;
        }
        // Straight pieces: a corner wherever the next piece lies on another line.
        const TManhattanLine *lines = pair.Line ? nullptr : FGraph.Lines.data() + pair.FirstPiece;
        std::vector<std::uint32_t> &corners = FCorners;
        corners.assign({start});
        std::uint32_t at = start;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const auto &[k, forward] = chain[i];
            at = forward ? pieces[k].To : pieces[k].From;
            if (i + 1 < chain.size() && !pair.Line && !SameManhattanLine(lines[k], lines[chain[i + 1].first], FSites))
                corners.push_back(at);
        }
        corners.push_back(at);
        // A loop of the pair alone starts where its tracing did, which need
        // not be a corner: it then starts at its first one.
        if (closed && !pair.Line && corners.size() > 3
            && SameManhattanLine(lines[chain.back().first], lines[chain.front().first], FSites))
            corners.erase(corners.begin());
        if (closed)
            corners.back() = corners.front();
        for (std::size_t i = 1; i < corners.size(); ++i)
            FOut->Edges.push_back(TCellEdge{corners[i - 1], corners[i], seedA, seedB});
    }

    // An arc of the pair's circle (FCircle) from `startAngle` over `span`
    // (signed), written in steps of at most 120 degrees; the ends are the
    // given vertices, or new points on the circle for a closed one.
    void AddCircleEdge(TExtended startAngle, TExtended span, std::optional<std::uint32_t> from,
                       std::optional<std::uint32_t> to, std::uint32_t seedA, std::uint32_t seedB)
    {
        const TPairCircle &c = FCircle;
        const auto pointAt = [&c](TExtended angle) {
            return TPlanePoint{c.CentreX + c.Radius * std::cos(angle), c.CentreY + c.Radius * std::sin(angle)};
        };
        // A whole circle in three steps; an arc in as few as keep each within
        // 120 degrees (an arc of exactly a multiple of them may take one more,
        // by the rounding of the quotient, which changes nothing drawn).
        const bool closed = !from;
        const int count = closed ? 3 : std::max(1, static_cast<int>(std::ceil(std::fabs(span) / LongestStep)));
        const std::uint32_t first = from ? *from : NewVertex(pointAt(startAngle));
        std::uint32_t before = first;
        for (int i = 1; i <= count; ++i) {
            const std::uint32_t next = i < count ? NewVertex(pointAt(startAngle + span * i / count))
                                       : closed  ? first
                                                 : *to;
            FOut->Edges.push_back(TCellEdge{before, next, seedA, seedB, true, span > 0, c.Radius});
            before = next;
        }
    }

    // A pair's scratch, kept for the next pair.
    struct TEnd
    {
        std::uint32_t Point;
        std::size_t Piece;
        bool operator<(const TEnd &o) const { return Point != o.Point ? Point < o.Point : Piece < o.Piece; }
    };
    std::vector<TEnd> FEnds;
    std::vector<bool> FUsed;
    TChain FChain;
    std::vector<std::uint32_t> FCorners;
    // The circle of the pair being chained, where it is one.
    TPairCircle FCircle;

    const TBorderGraph &FGraph;
    const std::vector<TPlanePoint> &FVertices;
    const std::vector<TPlaneSite> &FSites;
    const std::vector<std::uint32_t> &FSeedOf;
    TExtended FWidth, FHeight;
    TChained *FOut = nullptr;
};

} // namespace

void ChainBorders(TBorderGraph &&graph, const std::vector<TPlaneSite> &sites, const std::vector<std::uint32_t> &seedOf,
                  std::int32_t width, std::int32_t height, std::size_t moreEdges, TVectorDiagram &diagram)
{
    diagram.Vertices = std::move(graph.Points);
    // Marked numbers must not be taken for the graph's own.
    if (diagram.Vertices.size() >= NewMark)
        throw EQuilteryError(QStringLiteral("The vector cells have too many vertices to be numbered"));
    const std::size_t blocks = (graph.Pairs.size() + PairsPerBlock - 1) / PairsPerBlock;
    std::vector<TChained> chained(blocks);
    ForEachInParallel(
        blocks, WorkersFor(static_cast<double>(graph.Pairs.size()), PairsPerThread), [&](unsigned, std::size_t block) {
            TChainer(graph, diagram.Vertices, sites, seedOf, width, height)
                .Run(block * PairsPerBlock, std::min(graph.Pairs.size(), (block + 1) * PairsPerBlock), chained[block]);
        });
    // The graph has given all it holds; what the blocks hold is put in its
    // place.
    graph = TBorderGraph{};
    ReturnFreedMemory();
    // The blocks in order, their new vertices numbered after the graph's and
    // the earlier blocks': as one pass over the pairs would number them.
    std::size_t edges = 0, vertices = diagram.Vertices.size();
    for (const TChained &block : chained) {
        edges += block.Edges.size();
        vertices += block.NewVertices.size();
    }
    if (vertices >= NewMark)
        throw EQuilteryError(QStringLiteral("The vector cells have too many vertices to be numbered"));
    diagram.Edges.reserve(diagram.Edges.size() + edges + moreEdges);
    diagram.Vertices.reserve(vertices);
    for (TChained &block : chained) {
        const auto base = static_cast<std::uint32_t>(diagram.Vertices.size());
        const auto renumber = [base](std::uint32_t &v) {
            if ((v & NewMark) != 0)
                v = base + (v & ~NewMark);
        };
        for (TCellEdge &edge : block.Edges) {
            renumber(edge.From);
            renumber(edge.To);
            diagram.Edges.push_back(std::move(edge));
        }
        diagram.Vertices.insert(diagram.Vertices.end(), block.NewVertices.begin(), block.NewVertices.end());
        block = TChained{};
    }
    ReturnFreedMemory();
}
