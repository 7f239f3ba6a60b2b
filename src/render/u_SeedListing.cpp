/*
 * Builds the seed listing as bytes, in list order; an empty list gives an empty array.
 */
#include "u_SeedListing.h"

#include "base/u_ColorText.h"

#include <charconv>

QByteArray SeedListing(const TSeedList &seeds)
{
    QByteArray out;
    for (const TSeed &seed : seeds) {
        char factor[64];
        // to_chars writes no terminating null, so the length comes from result.ptr.
        const auto result = std::to_chars(factor, factor + sizeof factor, seed.Factor());
        out += QByteArray::number(seed.Coo().X) + ' ' + QByteArray::number(seed.Coo().Y) + ' '
               + ColorToHex(seed.Color()) + ' ' + QByteArray(factor, result.ptr - factor) + '\n';
    }
    return out;
}
