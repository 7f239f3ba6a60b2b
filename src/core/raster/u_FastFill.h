#pragma once

#include "base/u_TSeed.h"
#include "raster/u_FillTarget.h"

#include <cstdint>
#include <functional>
#include <memory>

// The diagram's owners without examining every seed at every pixel, with the
// same result as the reference fill to the last bit and tie.
//
// Over a rectangle of pixels a seed's weighted distance is monotone in |dx| and
// |dy| (when its offsets cannot wrap around in 32 bits), so its exact lowest and
// highest values there are those at the rectangle's nearest pixel and farthest
// corner. A seed is dropped from a rectangle when its lowest value is above some
// seed's highest, or not below the highest of a seed before it in list order;
// rectangles are split until one seed is left or they are small, and then each
// pixel compares only the seeds left, first through a cheap double-precision
// estimate with a proven error margin and then exactly.
//
// Fills every cell of `target` (at least one) and returns true, or returns
// false without writing anything when some weighted distance could overflow a
// double or a factor is not finite: then only the reference fill gives the
// defined result.
bool FillFast(const TFillTarget &target, const TSeedList &seeds, bool euclidean);

// The seeds as the fast fill takes them for one width x height picture,
// prepared once for any number of bands of its rows (a target of the same
// picture). Usable() is false where FillFast declines.
class TFastFillPlan
{
public:
    TFastFillPlan(std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean);

    // Columns x0..x1 and rows y0..y1 of the target (ends included), just filled.
    using TTileFilled = std::function<void(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)>;

    bool Usable() const { return FPrepared != nullptr; }
    // Fills every cell of the target's band. Only when usable. `filled`, when
    // given, is called for each tile as soon as it is filled, on the thread
    // that filled it (so on several at once, for tiles that do not overlap):
    // the band's columns and rows in tiles of 256 x 256 from multiples of 256.
    void Fill(const TFillTarget &target, const TTileFilled &filled = {}) const;

private:
    struct TPrepared;
    std::int32_t FWidth;
    bool FEuclidean;
    std::shared_ptr<const TPrepared> FPrepared;
};
