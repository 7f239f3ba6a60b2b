/*
 * Runs a plain loop over rows, columns and seeds, and passes each distance through one overflow
 * check before it is compared.
 */
#include "raster/u_ReferenceFill.h"

#include "base/u_Errors.h"
#include "raster/u_WeightedDistance.h"

#include <cmath>

namespace {

double Checked(double weighted)
{
    // Infinite values would tie with each other, so they are stopped before they can decide a
    // pixel.
    if (std::isinf(weighted))
        throw EQuilteryError(QStringLiteral("Floating point overflow"));
    return weighted;
}

} // namespace

void FillReference(const TFillTarget &target, const TSeedList &seeds, bool euclidean)
{
    const std::size_t count = seeds.size();
    for (std::int32_t r = target.Top; r < target.Top + target.Rows; ++r) {
        for (std::int32_t c = 0; c < target.Width; ++c) {
            const TPoint pixel{c, r};
            double best = Checked(WeightedDistance(seeds[0], pixel, euclidean));
            std::uint32_t winner = 0;
            for (std::size_t i = 1; i < count; ++i) {
                const double w = Checked(WeightedDistance(seeds[i], pixel, euclidean));
                // Strictly less, so a tie stays with the earlier seed: 5, 3, 3 gives winner 1.
                if (w < best) {
                    best = w;
                    winner = static_cast<std::uint32_t>(i);
                }
            }
            target.Store(c, r, winner);
        }
    }
}
