#include "text/u_SeedParser.h"

#include "base/u_Errors.h"
#include "base/u_Workers.h"
#include "text/u_FieldSplit.h"
#include "text/u_NumberReader.h"
#include "text/u_PercentToPixel.h"

#include <exception>
#include <vector>

namespace {

// Calls `visit` with each line of the text, as a view into it, and its number
// from 1.
template <typename Visit>
void ForEachLine(QStringView text, Visit visit)
{
    constexpr QStringView lineBreak = u"\r\n";
    qsizetype start = 0;
    qsizetype number = 0;
    while (start < text.size()) {
        qsizetype next = text.indexOf(lineBreak, start);
        if (next < 0)
            next = text.size();
        visit(text.sliced(start, next - start), ++number);
        start = next + lineBreak.size();
    }
}

} // namespace

QStringList SeedLines(const QString &text)
{
    QStringList lines;
    ForEachLine(text, [&lines](QStringView line, qsizetype) { lines.append(line.toString()); });
    return lines;
}

namespace {

// A seed as a line gave it, before the random colours are drawn.
struct TReadSeed
{
    TPoint Position;
    TColor Color = 0;
    double Factor = 1.0;
    // Its line, counted from 1 in the text read.
    qsizetype Line = 0;
    bool RandomColor = false;
};

// Texts of fewer code units are read on one thread; longer ones in blocks
// of about this many (some 40,000 lines of a few fields), a second thread
// from two of them.
constexpr qsizetype UnitsPerBlock = qsizetype{1} << 20;

// Reads the lines of `text` into `out` as ReadSeeds does, telling `observer`
// (which may be null) as it goes; returns how many lines there were. Throws
// as ReadSeeds does, `out` keeping the seeds of the lines before.
qsizetype ReadLines(QStringView text, TDrawingArea area, QChar decimalSeparator, std::vector<TReadSeed> &out,
                    TSeedTextObserver *observer)
{
    std::vector<TFieldPlace> places;
    qsizetype lines = 0;
    ForEachLine(text, [&](QStringView line, qsizetype number) {
        lines = number;
        places.clear();
        const QStringList fields = SplitFields(line, 5, observer ? &places : nullptr);
        const qsizetype count = fields.size();
        const auto field = [&](qsizetype i) {
            const TFieldPlace &place = places[static_cast<std::size_t>(i)];
            return TSeedField{i, place.Start + 1, fields[i], place.OpenQuote};
        };
        if (count < 2 || count > 4) {
            if (observer)
                observer->WrongFieldCount(number, line, count, !places.empty() && places.back().OpenQuote);
            return;
        }
        double xy[2];
        for (qsizetype i = 0; i < 2; ++i) {
            const TNumberReading reading = ReadNumberExplained(fields[i], decimalSeparator);
            if (!reading.Value) {
                if (observer)
                    observer->PositionNotANumber(number, field(i), reading);
                return;
            }
            xy[i] = *reading.Value;
        }

        TReadSeed seed;
        seed.Line = number;
        for (qsizetype i = 0; i < 2; ++i) {
            try {
                (i == 0 ? seed.Position.X : seed.Position.Y) = PercentToPixel(i == 0 ? area.Width : area.Height, xy[i]);
            } catch (const EQuilteryError &) {
                if (observer)
                    observer->PositionRefused(number, field(i));
                throw;
            }
        }
        if (count >= 3) {
            const TColorReading reading = HexToColorExplained(fields[2]);
            seed.Color = reading.Color;
            if (observer)
                observer->ColourRead(number, field(2), reading);
        } else {
            seed.RandomColor = true;
        }
        if (count == 4) {
            const TNumberReading reading = ReadNumberExplained(fields[3], decimalSeparator);
            seed.Factor = reading.Value.value_or(1.0);
            if (!reading.Value && observer)
                observer->FactorDefaulted(number, field(3), reading);
        }
        out.push_back(seed);
        if (observer)
            observer->SeedRead(number, out.size() - 1);
    });
    return lines;
}

// Reads a long text in blocks of whole lines on all processors, into `out`
// in line order with the lines counted through the whole text; returns the
// failure of the first block that failed (none when none did), `out` then
// ending with the seeds of the lines before it.
std::exception_ptr ReadInBlocks(QStringView text, TDrawingArea area, QChar decimalSeparator,
                                std::vector<TReadSeed> &out)
{
    // Each block ends just after a line break (or at the end): the breaks
    // (CR LF, which cannot overlap) are the same wherever a search starts.
    std::vector<qsizetype> ends;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.size();
        if (at + UnitsPerBlock < text.size()) {
            const qsizetype next = text.indexOf(u"\r\n", at + UnitsPerBlock);
            if (next >= 0)
                end = next + 2;
        }
        ends.push_back(end);
        at = end;
    }
    std::vector<std::vector<TReadSeed>> read(ends.size());
    std::vector<qsizetype> lines(ends.size(), 0);
    std::vector<std::exception_ptr> failed(ends.size());
    ForEachInParallel(
        ends.size(), WorkersFor(static_cast<double>(text.size()), 2.0 * UnitsPerBlock), [&](unsigned, std::size_t b) {
            const qsizetype begin = b == 0 ? 0 : ends[b - 1];
            try {
                lines[b] = ReadLines(text.sliced(begin, ends[b] - begin), area, decimalSeparator, read[b], nullptr);
            } catch (const EQuilteryError &) {
                failed[b] = std::current_exception();
            }
        });
    std::size_t seeds = 0;
    for (const std::vector<TReadSeed> &block : read)
        seeds += block.size();
    out.reserve(seeds);
    qsizetype linesBefore = 0;
    for (std::size_t b = 0; b < read.size(); ++b) {
        for (TReadSeed seed : read[b]) {
            seed.Line += linesBefore;
            out.push_back(seed);
        }
        if (failed[b])
            return failed[b];
        linesBefore += lines[b];
    }
    return nullptr;
}

} // namespace

void ReadSeeds(const QString &text, TDrawingArea area, QChar decimalSeparator, TRandomGenerator &generator,
               TSeedList &seeds, TSeedTextObserver *observer)
{
    seeds.clear();
    std::vector<TReadSeed> read;
    std::exception_ptr failure;
    if (text.size() < 2 * UnitsPerBlock || (observer && observer->WantsReasons())) {
        try {
            ReadLines(text, area, decimalSeparator, read, observer);
        } catch (const EQuilteryError &) {
            failure = std::current_exception();
        }
    } else {
        failure = ReadInBlocks(text, area, decimalSeparator, read);
        if (observer) {
            for (std::size_t k = 0; k < read.size(); ++k)
                observer->SeedRead(read[k].Line, k);
        }
    }
    // The random colours are drawn in line order, one for each seed without
    // a colour field, as the lines are read.
    seeds.reserve(read.size());
    for (const TReadSeed &seed : read)
        seeds.emplace_back(seed.Position, seed.RandomColor ? generator.NextColor() : seed.Color, seed.Factor);
    if (failure)
        std::rethrow_exception(failure);
}
