// A whole seed text on a drawing area of any size, with either separator.

#include "u_Errors.h"
#include "u_SeedParser.h"

#include "u_FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    const auto width = static_cast<std::int32_t>(input.Take<std::uint16_t>());
    const auto height = static_cast<std::int32_t>(input.Take<std::uint16_t>());
    const QChar separator = (input.Take<std::uint8_t>() & 1) ? QChar(u',') : QChar(u'.');
    TRandomGenerator generator(input.Take<std::uint32_t>());
    const QString text = input.RestAsUtf16();

    TSeedList seeds;
    try {
        ReadSeeds(text, TDrawingArea{width, height}, separator, generator, seeds);
    } catch (const EQuilteryError &error) {
        if (error.Message() != u"Invalid floating point operation")
            FuzzFailure("an unexpected error from the parser");
    }
    if (static_cast<qsizetype>(seeds.size()) > SeedLines(text).size())
        FuzzFailure("more seeds than lines");
    for (const TSeed &seed : seeds) {
        if (seed.Color() > 0xFFFFFFu || !std::isfinite(seed.Factor()))
            FuzzFailure("a seed with an impossible colour or factor");
    }
    return 0;
}
