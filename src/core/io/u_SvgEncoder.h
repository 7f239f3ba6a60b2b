#pragma once

#include "base/u_TSeed.h"
#include "io/u_ByteSink.h"
#include "vector/u_VectorDiagram.h"

#include <QByteArray>

#include <vector>

// The vector cells as an SVG 1.1 file: width and height W and H, viewBox
// 0 0 W H; one <path> per cell in list order, filled with its seed's colour by
// the even-odd rule, its id "line-N" naming the seed text's line N (counted
// from 1) it comes from; borders as straight segments and arcs (A) of their
// own radius, each written with the same end points on both of its sides.
// Coordinates have three decimals, all that 0.001 px needs. Beneath the
// cells: a rectangle over the frame in the first cell's colour and a <use> of
// every cell's path stroked 3 px wide in its own colour, so that renderers
// show no seam along the borders. With `dots`, one black path of the seeds'
// marks follows: five pixel squares per seed, as the raster draws them, those
// outside the frame left out.
//
// `lines[i]` is the line of seed i; seeds without one are named "seed-N" by
// their place in the list.
void EncodeSvg(const TVectorDiagram &diagram, const TSeedList &seeds, const std::vector<qsizetype> &lines, bool dots,
               TByteSink &sink);

// The same file in memory.
QByteArray EncodeSvg(const TVectorDiagram &diagram, const TSeedList &seeds, const std::vector<qsizetype> &lines,
                     bool dots);
