#pragma once

#include "base/u_PlaneTypes.h"
#include "base/u_TSeed.h"
#include "raster/u_Raster.h"
#include "raster/u_WinnerBands.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// How high the diagram's lowest cost can be over a square of the picture,
// read off the winner raster: at every point of a pixel's square the lowest
// cost of all seeds is at most that of the pixel's winner there, which is at
// most its cost at the pixel's centre plus its factor times the farthest the
// square reaches from the centre (half a diagonal; one for Manhattan). A seed
// whose lowest cost over a square is above this can own no point of it, which
// prunes far more than the other seeds' highest costs there do: those grow
// with the square, this with the cells.
//
// Kept as the maxima over blocks of 4 x 4 pixels and over every dyadic square
// of blocks, the squares the tree cuts, so that each looks its ceiling up at once.
class TCostCeiling
{
public:
    // For a width x height picture, whose parts of the winner raster (each
    // of whole blocks, but at the picture's edges) are then added, all of
    // them once, and Finish()ed. Each part marks the seeds that own a pixel
    // of it in `owns` (by list index). Parts may be added on several threads
    // at once.
    TCostCeiling(std::int32_t width, std::int32_t height, bool euclidean);
    void AddPart(const TWinnerRaster &band, const TWinnerSource::TPart &part, const TSeedList &seeds,
                 std::vector<std::uint8_t> &owns);
    void Finish();

    // At least the lowest cost at every point of the closed square, a dyadic
    // square of the tree (side a power of two, corners on multiples of it);
    // -infinity where it holds no pixel.
    TExtended Over(const TPlaneRect &square) const;

private:
    struct TLevel
    {
        std::int64_t Columns, Rows;
        // Rounded up to floats: half the memory, and bound enough. The
        // blocks' level is not cleared: the parts write every block, on the
        // fill's threads, and Finish checks that they did.
        std::vector<float, TRasterAllocator<float>> Ceiling;
    };
    // Level k holds squares of 4 * 2^k pixels.
    std::vector<TLevel> FLevels;
    std::atomic<std::int64_t> FBlocksAdded{0};
    bool FEuclidean;
    std::mutex FOwnsLock;
};
