#include "u_SeedListing.h"

#include <charconv>

QByteArray SeedListing(const TSeedList &seeds)
{
    QByteArray out;
    for (const TSeed &seed : seeds) {
        char factor[64];
        const auto result = std::to_chars(factor, factor + sizeof factor, seed.Factor());
        const TColor c = seed.Color();
        const uint rgb = uint{RedByte(c)} << 16 | uint{GreenByte(c)} << 8 | uint{BlueByte(c)};
        out += QByteArray::number(seed.Coo().X) + ' ' + QByteArray::number(seed.Coo().Y) + " #"
               + QByteArray::number(rgb, 16).rightJustified(6, '0').toUpper() + ' '
               + QByteArray(factor, result.ptr - factor) + '\n';
    }
    return out;
}
