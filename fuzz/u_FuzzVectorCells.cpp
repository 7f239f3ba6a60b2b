// The vector cells of small random seed sets against the winner raster:
// every pixel centre away from the borders lies in its owner's path alone,
// read back from the SVG as a renderer reads it. Seeds are spread, packed on
// lattices, tied, weighted, negative or zero, and far outside; the offsets
// stay within 4096 px, where the raster's distances are exact, so that the
// two must agree everywhere.

#include "base/u_Errors.h"
#include "io/u_SvgEncoder.h"
#include "raster/u_Raster.h"
#include "vector/u_VectorCells.h"

#include "u_FuzzInput.h"
#include "u_SvgPaths.h"

#include <cmath>
#include <numeric>

namespace {

std::int32_t Coordinate(TFuzzInput &input, std::int32_t side)
{
    const auto mode = input.Take<std::uint8_t>();
    const auto raw = input.Take<std::int16_t>();
    switch (mode % 4) {
    case 0: return raw % 4000 - 2000 + side / 2; // far out, still exact
    case 1: return 2 * (raw % (side / 2 + 2));   // on a lattice of 2 px
    default: return raw % (side + 8) - 4;        // in and around the picture
    }
}

double Factor(TFuzzInput &input)
{
    static const double interesting[] = {1.0, 1.0, 1.0, 2.0, 0.5, 1.25, 0.8, 3.0, 0.0, -1.0, -0.5, -2.0, 1e-3};
    const auto mode = input.Take<std::uint8_t>();
    if (mode % 4 != 3)
        return interesting[mode % std::size(interesting)];
    // Near 1, a few units in the last place apart.
    return 1.0 + static_cast<double>(static_cast<std::int8_t>(input.Take<std::uint8_t>())) * 0x1p-52;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    const std::int32_t width = 1 + input.Take<std::uint8_t>() % 40;
    const std::int32_t height = 1 + input.Take<std::uint8_t>() % 40;
    const bool euclidean = (input.Take<std::uint8_t>() & 1) == 0;
    TSeedList seeds;
    while (input.Left() > 0 && seeds.size() < 12) {
        const auto kind = input.Take<std::uint8_t>();
        TPoint position{Coordinate(input, width), Coordinate(input, height)};
        // A tie: the place of an earlier seed.
        if (kind % 5 == 0 && !seeds.empty())
            position = seeds[kind % seeds.size()].Coo();
        seeds.emplace_back(position, static_cast<TColor>(seeds.size() * 40503u & 0xFFFFFFu), Factor(input));
    }
    if (seeds.empty())
        return 0;

    const TWinnerRaster winners = FindWinners(width, height, seeds, euclidean);
    TVectorDiagram cells;
    try {
        cells = TraceCells(seeds, winners, euclidean);
    } catch (const EQuilteryError &error) {
        // Nothing the raster draws is refused.
        FuzzFailure(error.what());
    }
    std::vector<qsizetype> lines(seeds.size());
    std::iota(lines.begin(), lines.end(), qsizetype{1});
    const TSvgPicture picture = ParseSvg(EncodeSvg(cells, seeds, lines, false));
    // Paths come in the list order of the seeds that own a pixel.
    std::vector<std::size_t> pathOf(seeds.size(), 0);
    for (std::size_t p = 0; p < picture.Paths.size(); ++p)
        pathOf[picture.Paths[p].Id.mid(5).toULongLong() - 1] = p;
    const auto owner = [&](int x, int y) -> std::optional<std::size_t> {
        const std::size_t own = pathOf[winners.At(x, y)];
        if (picture.Paths[own].Segments.empty())
            return std::nullopt; // a cell of no area is all border
        return own;
    };
    if (!StrayCentres(picture, 0.01, owner).empty())
        FuzzFailure("a pixel centre away from the borders is not in its owner's path alone");
    return 0;
}
