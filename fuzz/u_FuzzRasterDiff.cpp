// The fast raster against the reference loop on a tiny image: the same bytes
// and the same error, whatever the seeds.

#include "base/u_Errors.h"
#include "raster/u_Raster.h"

#include "u_FuzzInput.h"
#include "u_ImageCopies.h"

#include <cmath>
#include <limits>

namespace {

// Always takes five bytes, whichever range is chosen, so the mode does not shift the values that
// follow.
std::int32_t Coordinate(TFuzzInput &input)
{
    const auto mode = input.Take<std::uint8_t>();
    const auto raw = input.Take<std::int32_t>();
    switch (mode % 4) {
    case 0: return raw; // anywhere, the 32-bit limits included
    case 1: return raw % 5000;
    // The remainder keeps its sign, so this gives -49 to 29. Two of the four modes lead here.
    default: return raw % 40 - 10; // in and around the image
    }
}

// Takes nine bytes in every mode, even where the raw value goes unused.
double Factor(TFuzzInput &input)
{
    static const double interesting[] = {0.0,   -0.0,  1.0,   -1.0,   2.0,   0.5,      1e-300,  5e-324,
                                         1e300, 1e307, 1e308, -1e308, 1e-10, 0x1p-400, 0x1p400, 4097.0};
    const auto mode = input.Take<std::uint8_t>();
    const auto raw = input.Take<double>();
    if (mode % 3 == 0)
        return std::isfinite(raw) ? raw : 1.0;
    // Mode 10, for example, picks entry 3, which is -1.0.
    if (mode % 3 == 1)
        return interesting[(mode / 3) % std::size(interesting)];
    // Near 1, a few units in the last place apart.
    return 1.0 + static_cast<double>(static_cast<std::int8_t>(mode)) * 0x1p-52;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    // Sides run from 0 to 23, so empty images are tried as well.
    const std::int32_t width = input.Take<std::uint8_t>() % 24;
    const std::int32_t height = input.Take<std::uint8_t>() % 24;
    const auto flags = input.Take<std::uint8_t>();
    TSeedList seeds;
    while (input.Left() > 0 && seeds.size() < 64) {
        // x and y are read in separate statements because the order of evaluating function
        // arguments is not fixed.
        const std::int32_t x = Coordinate(input);
        const std::int32_t y = Coordinate(input);
        // All 64 possible seeds get different colours, so a pixel given to the wrong seed shows up
        // in the bytes.
        seeds.emplace_back(TPoint{x, y}, static_cast<TColor>(seeds.size() * 40503u & 0xFFFFFFu), Factor(input));
    }
    if (seeds.empty())
        return 0;

    TImage fast, reference;
    QString fastError, referenceError;
    try {
        Draw(fast, width, height, seeds, flags & 1, flags & 2);
    } catch (const EQuilteryError &error) {
        fastError = error.Message();
    }
    try {
        Draw(reference, width, height, seeds, flags & 1, flags & 2, TFillMethod::Reference);
    } catch (const EQuilteryError &error) {
        referenceError = error.Message();
    }
    // A message stays empty when nothing is thrown, so an error from just one raster counts as a
    // disagreement too.
    if (fastError != referenceError)
        FuzzFailure("the two rasters disagree on the error");
    if (ImageBytes(fast) != ImageBytes(reference))
        FuzzFailure("the two rasters disagree on a pixel");
    return 0;
}
