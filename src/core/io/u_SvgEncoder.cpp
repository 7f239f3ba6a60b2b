#include "io/u_SvgEncoder.h"

#include "base/u_ColorText.h"
#include "base/u_SeedMark.h"
#include "base/u_Workers.h"
#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A run's text is built in a std::string, whose appends are inline: a
// cell's text is some thirty small appends, and names and colours are put
// straight into it, with no text of their own to allocate.
using TText = std::string;

// Cells are written in runs, a few for each thread, of at most this many, each
// run's text some 300 KB at 100,000 cells; a cell takes some 3 us, and a
// second thread pays from 1,000 (3 ms).
constexpr std::size_t MostRunCells = 1024;
constexpr std::size_t RunsPerThread = 4;
constexpr double CellsPerThread = 1000;

// A number with three decimals at most and no trailing zeros: "12.5", "3",
// "-0.25": the value rounded to a thousandth (halves away from zero), as
// std::round of the double gives it. Below 2^42 every thousandth is
// written from the rounded integer; beyond, where a double no longer holds
// every thousandth, the double nearest it is written as it rounds.
void PutNumber(TText &out, TExtended value)
{
    const double scaled = std::round(static_cast<double>(value) * 1000.0);
    char buffer[64];
    char *end = buffer + sizeof buffer;
    char *p = end;
    if (std::fabs(scaled) < 0x1p42 * 1000.0) {
        const auto whole = static_cast<long long>(scaled);
        unsigned long long u =
            whole < 0 ? 0ull - static_cast<unsigned long long>(whole) : static_cast<unsigned long long>(whole);
        unsigned fraction = static_cast<unsigned>(u % 1000);
        u /= 1000;
        if (fraction != 0) {
            int digits = 3;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --digits;
            }
            for (int k = 0; k < digits; ++k) {
                *--p = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            *--p = '.';
        }
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (whole < 0)
            *--p = '-';
        out.append(p, static_cast<std::size_t>(end - p));
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, scaled / 1000.0, std::chars_format::fixed, 3);
    end = result.ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// A count in decimal, as QByteArray::number writes it.
void PutCount(TText &out, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// A colour as ColorToHex writes it, "#RRGGBB".
void PutColor(TText &out, TColor color)
{
    char text[7];
    PutColorHex(color, text);
    out.append(text, sizeof text);
}

void PutPoint(TText &out, const TPlanePoint &p)
{
    PutNumber(out, p.X);
    out += ' ';
    PutNumber(out, p.Y);
}

// How far an arc of radius r over a chord bulges from it.
TExtended Sagitta(TExtended radius, const TPlanePoint &p, const TPlanePoint &q)
{
    const TExtended half2 = ((q.X - p.X) * (q.X - p.X) + (q.Y - p.Y) * (q.Y - p.Y)) / 4;
    return half2 / (radius + std::sqrt(std::max<TExtended>(0, radius * radius - half2)));
}

// Whether two points are written alike: PutNumber writes a value from its
// thousandths so rounded.
bool WrittenAlike(const TPlanePoint &p, const TPlanePoint &q)
{
    const auto thousandths = [](TExtended v) { return std::round(static_cast<double>(v) * 1000.0); };
    return thousandths(p.X) == thousandths(q.X) && thousandths(p.Y) == thousandths(q.Y);
}

// An edge, walked from `from` to `to` (`forward` when that is its own
// direction). A straight one between points written alike (exact meetings
// closer than the file's 0.001 px) draws nothing and is left out; both cells
// beside it leave it out alike.
void PutStep(TText &out, const TCellEdge &edge, const TPlanePoint &from, const TPlanePoint &to, bool forward)
{
    const bool arc = edge.Arc && Sagitta(edge.Radius, from, to) >= Tolerance::FlattestArc;
    if (!arc && WrittenAlike(from, to))
        return;
    if (arc) {
        out += 'A';
        PutNumber(out, edge.Radius);
        out += ' ';
        PutNumber(out, edge.Radius);
        out += (edge.Sweep == forward) ? " 0 0 1 " : " 0 0 0 ";
    } else {
        out += 'L';
    }
    PutPoint(out, to);
}

// One loop: its edges in turn, each forwards or backwards; a step walked
// backwards goes to the point its forward step came from, the other way round.
void PutLoop(TText &out, const TVectorDiagram &diagram, const std::vector<TEdgeUse> &loop)
{
    bool first = true;
    for (const TEdgeUse &use : loop) {
        const TCellEdge &edge = diagram.Edges[use.Edge];
        const TPlanePoint &from = diagram.Vertices[edge.From], &to = diagram.Vertices[edge.To];
        if (first) {
            out += 'M';
            PutPoint(out, use.Forward ? from : to);
            first = false;
        }
        if (use.Forward)
            PutStep(out, edge, from, to, true);
        else
            PutStep(out, edge, to, from, false);
    }
    out += 'Z';
}

void PutMarks(TText &out, const TVectorDiagram &diagram, const TSeedList &seeds)
{
    out += "<path fill=\"#000000\" d=\"";
    for (const TSeed &seed : seeds) {
        for (const TPoint &offset : SeedMarkOffsets) {
            // In 64 bits: a mark beside INT32_MAX lies outside, it does not wrap.
            const std::int64_t px = std::int64_t{seed.Coo().X} + offset.X, py = std::int64_t{seed.Coo().Y} + offset.Y;
            if (px < 0 || py < 0 || px >= diagram.Width || py >= diagram.Height)
                continue;
            out += 'M';
            PutCount(out, px);
            out += ' ';
            PutCount(out, py);
            out += "h1v1h-1z";
        }
    }
    out += "\"/>\n";
}

void PutCellId(TText &out, const TVectorCell &cell, const std::vector<qsizetype> &lines)
{
    const bool known = cell.Seed < lines.size();
    out += known ? "line-" : "seed-";
    PutCount(out, known ? lines[cell.Seed] : static_cast<qsizetype>(cell.Seed) + 1);
}

// Renderers smooth each path's edge on its own, so along a border two cells
// each cover a pixel in part and the background would show through. Beneath
// the cells lies therefore an opaque frame in the first cell's colour, and
// every cell again, stroked in its own colour 3 px wide (a reference to its
// path, not a copy): a pixel along a border is opaque and mixes only the
// colours beside it, while the cells on top keep their exact colour wherever
// they cover a pixel whole.
void PutUnderlayStart(TText &out, const TVectorDiagram &diagram, const TSeedList &seeds)
{
    if (diagram.Cells.empty())
        return;
    out += "<rect width=\"";
    PutCount(out, diagram.Width);
    out += "\" height=\"";
    PutCount(out, diagram.Height);
    out += "\" fill=\"";
    PutColor(out, seeds[diagram.Cells.front().Seed].Color());
    out += "\"/>\n";
    out += "<g stroke-width=\"3\" stroke-linejoin=\"round\">\n";
}

// A cell's stroke beneath the cells (none for a cell of no area).
void PutUnderlayCell(TText &out, const TVectorCell &cell, const TSeedList &seeds, const std::vector<qsizetype> &lines)
{
    if (cell.Loops.empty())
        return;
    out += "<use xlink:href=\"#";
    PutCellId(out, cell, lines);
    out += "\" stroke=\"";
    PutColor(out, seeds[cell.Seed].Color());
    out += "\"/>\n";
}

// Each cell's text, in runs, each run's text made on its own (on all
// processors for many cells) and handed on in order, a few runs at a time,
// so that a large file is never held whole.
void PutCellsInRuns(const TVectorDiagram &diagram, TByteSink &sink,
                    const std::function<void(TText &, const TVectorCell &)> &put)
{
    const std::size_t cells = diagram.Cells.size();
    const unsigned workers = WorkersFor(static_cast<double>(cells), CellsPerThread);
    const std::size_t runCells = std::clamp<std::size_t>(cells / (RunsPerThread * workers), 1, MostRunCells);
    const std::size_t runs = (cells + runCells - 1) / runCells;
    // As many runs at a time as make two of the largest for each thread.
    const std::size_t batch = 2 * static_cast<std::size_t>(workers) * (MostRunCells / runCells);
    std::vector<TText> texts(std::min(batch, runs));
    for (std::size_t first = 0; first < runs; first += batch) {
        const std::size_t count = std::min(batch, runs - first);
        ForEachInParallel(count, workers, [&](unsigned, std::size_t k) {
            TText &text = texts[k];
            text.clear();
            const std::size_t begin = (first + k) * runCells, end = std::min(cells, begin + runCells);
            for (std::size_t c = begin; c < end; ++c)
                put(text, diagram.Cells[c]);
        });
        std::vector<TByteBlock> blocks(count);
        for (std::size_t k = 0; k < count; ++k)
            blocks[k] = {texts[k].data(), texts[k].size()};
        sink.Write(blocks);
    }
}

// A cell's path: its loops, each closed, and the pixel centres of a cell of
// no area as points.
void PutCell(TText &out, const TVectorDiagram &diagram, const TVectorCell &cell, const TSeedList &seeds,
             const std::vector<qsizetype> &lines)
{
    out += "<path id=\"";
    PutCellId(out, cell, lines);
    out += "\" fill=\"";
    PutColor(out, seeds[cell.Seed].Color());
    out += "\" fill-rule=\"evenodd\" d=\"";
    for (const std::vector<TEdgeUse> &loop : cell.Loops)
        PutLoop(out, diagram, loop);
    for (const TPlanePoint &point : cell.Points) {
        out += 'M';
        PutPoint(out, point);
    }
    out += "\"/>\n";
}

} // namespace

void EncodeSvg(const TVectorDiagram &diagram, const TSeedList &seeds, const std::vector<qsizetype> &lines, bool dots,
               TByteSink &sink)
{
    TText w, h;
    PutCount(w, diagram.Width);
    PutCount(h, diagram.Height);
    TText out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                "version=\"1.1\" width=\""
                + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h + "\">\n";
    PutUnderlayStart(out, diagram, seeds);
    sink.Write(out);
    if (!diagram.Cells.empty()) {
        PutCellsInRuns(diagram, sink,
                       [&](TText &text, const TVectorCell &cell) { PutUnderlayCell(text, cell, seeds, lines); });
        sink.Write(QByteArray("</g>\n"));
    }
    PutCellsInRuns(diagram, sink,
                   [&](TText &text, const TVectorCell &cell) { PutCell(text, diagram, cell, seeds, lines); });
    out.clear();
    if (dots)
        PutMarks(out, diagram, seeds);
    out += "</svg>\n";
    sink.Write(out);
}

QByteArray EncodeSvg(const TVectorDiagram &diagram, const TSeedList &seeds, const std::vector<qsizetype> &lines,
                     bool dots)
{
    TMemorySink sink;
    EncodeSvg(diagram, seeds, lines, dots, sink);
    return sink.Bytes();
}
