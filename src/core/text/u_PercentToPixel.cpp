/*
 * Scales by a percentage in extended precision, then narrows the result in two steps through a
 * range-checked 64-bit integer.
 */
#include "text/u_PercentToPixel.h"

#include "base/u_Errors.h"
#include "base/u_Extended.h"

#include <cmath>

std::int32_t PercentToPixel(std::int32_t size, double percent)
{
    TExtended t = static_cast<TExtended>(size) * static_cast<TExtended>(percent);
    t = t / 100.0L;
    // rint rounds in the current mode, which the program leaves at nearest-even.
    const TExtended rounded = std::rint(t);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused before
    // the cast.
    if (!(rounded >= -0x1p63L && rounded < 0x1p63L))
        throw EQuilteryError(QStringLiteral("Invalid floating point operation"));
    const auto wide = static_cast<std::int64_t>(rounded);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}
