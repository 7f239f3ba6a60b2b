// A whole seed text on a drawing area of any size, with either separator;
// read once plainly and once told to an observer, which must change nothing
// and be told of fields that exist.

#include "base/u_Errors.h"
#include "text/u_SeedParser.h"

#include "u_FuzzInput.h"

#include <bit>

namespace {

// Checks what it is told against the text's lines.
class TCheckingObserver final : public TSeedTextObserver
{
public:
    // Only a reference to the lines is kept, so the list must outlive the observer.
    explicit TCheckingObserver(const QStringList &lines) : FLines(lines) {}

    void SeedRead(qsizetype line, std::size_t index) override
    {
        Line(line);
        // Indices must run 0, 1, 2 and so on without a gap or a repeat.
        if (index != FSeeds++)
            FuzzFailure("seeds told out of order");
    }
    void WrongFieldCount(qsizetype line, QStringView, qsizetype count, bool) override
    {
        Line(line);
        // Lines of two, three or four fields are acceptable, so none of these counts may be
        // reported as wrong.
        if (count >= 2 && count <= 4)
            FuzzFailure("a good field count refused");
    }
    void PositionNotANumber(qsizetype line, const TSeedField &field, const TNumberReading &reading) override
    {
        Field(line, field);
        // Fields 0 and 1 are the position, and a reading that holds a value is no reason to refuse
        // it.
        if (field.Index > 1 || reading.Value)
            FuzzFailure("a position refused wrongly");
    }
    void FactorDefaulted(qsizetype line, const TSeedField &field, const TNumberReading &reading) override
    {
        Field(line, field);
        // Field 3 is the factor; it may only be defaulted when no number was read.
        if (field.Index != 3 || reading.Value)
            FuzzFailure("a factor defaulted wrongly");
    }
    void ColourRead(qsizetype line, const TSeedField &field, const TColorReading &reading) override
    {
        Field(line, field);
        // The colour told must be the one HexToColor gives for the same text.
        if (field.Index != 2 || reading.Color != HexToColor(field.Text))
            FuzzFailure("a colour told wrongly");
    }
    void PositionRefused(qsizetype line, const TSeedField &field) override { Field(line, field); }

private:
    void Line(qsizetype line)
    {
        // Lines count from 1. The same line may be told of more than once, as when a defaulted
        // factor is followed by its seed, but the reader may never go back.
        if (line < 1 || line > FLines.size() || line < FLast)
            FuzzFailure("a line number out of order or range");
        FLast = line;
    }
    void Field(qsizetype line, const TSeedField &field)
    {
        Line(line);
        // Columns count from 1, and one past the end is allowed for an empty last field: a line of
        // 5 characters permits 1 to 6.
        if (field.Column < 1 || field.Column > FLines[line - 1].size() + 1)
            FuzzFailure("a field's column outside its line");
    }

    const QStringList &FLines;
    qsizetype FLast = 0;
    std::size_t FSeeds = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    const auto width = static_cast<std::int32_t>(input.Take<std::uint16_t>());
    const auto height = static_cast<std::int32_t>(input.Take<std::uint16_t>());
    const QChar separator = (input.Take<std::uint8_t>() & 1) ? QChar(u',') : QChar(u'.');
    // Kept so that the second read can start a generator in the same state and draw the same
    // random values.
    const std::uint32_t state = input.Take<std::uint32_t>();
    TRandomGenerator generator(state);
    // Uses up the whole input, so every other value has to be taken before it.
    const QString text = input.RestAsUtf16();

    TSeedList seeds;
    try {
        ReadSeeds(text, TDrawingArea{width, height}, separator, generator, seeds);
    } catch (const EQuilteryError &error) {
        // This is the one error the parser may raise. Whatever the list holds by then is still
        // compared below.
        if (error.Message() != u"Invalid floating point operation")
            FuzzFailure("an unexpected error from the parser");
    }
    const QStringList lines = SeedLines(text);
    TSeedList observed;
    TRandomGenerator again(state);
    TCheckingObserver observer(lines);
    try {
        // An error in this read is swallowed; a difference it causes shows in the number of seeds
        // or their values.
        ReadSeeds(text, TDrawingArea{width, height}, separator, again, observed, &observer);
    } catch (const EQuilteryError &) {
    }
    if (observed.size() != seeds.size())
        FuzzFailure("an observer changed the seeds read");
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // Factors are compared by their bits, which tells -0.0 from 0.0 and would let equal NaNs
        // match.
        if (observed[i].Coo().X != seeds[i].Coo().X || observed[i].Coo().Y != seeds[i].Coo().Y
            || observed[i].Color() != seeds[i].Color()
            || std::bit_cast<std::uint64_t>(observed[i].Factor()) != std::bit_cast<std::uint64_t>(seeds[i].Factor()))
            FuzzFailure("an observer changed a seed");
    }
    // A line yields at most one seed.
    if (static_cast<qsizetype>(seeds.size()) > lines.size())
        FuzzFailure("more seeds than lines");
    for (const TSeed &seed : seeds) {
        if (seed.Color() > 0xFFFFFFu || !std::isfinite(seed.Factor()))
            FuzzFailure("a seed with an impossible colour or factor");
    }
    return 0;
}
