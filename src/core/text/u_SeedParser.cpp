#include "text/u_SeedParser.h"

#include "base/u_Errors.h"
#include "text/u_FieldSplit.h"
#include "text/u_NumberReader.h"
#include "text/u_PercentToPixel.h"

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

void ReadSeeds(const QString &text, TDrawingArea area, QChar decimalSeparator, TRandomGenerator &generator,
               TSeedList &seeds, TSeedTextObserver *observer)
{
    seeds.clear();
    std::vector<TFieldPlace> places;
    ForEachLine(text, [&](QStringView line, qsizetype number) {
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

        TPoint position;
        for (qsizetype i = 0; i < 2; ++i) {
            try {
                (i == 0 ? position.X : position.Y) = PercentToPixel(i == 0 ? area.Width : area.Height, xy[i]);
            } catch (const EQuilteryError &) {
                if (observer)
                    observer->PositionRefused(number, field(i));
                throw;
            }
        }
        TColor color = 0;
        if (count >= 3) {
            const TColorReading reading = HexToColorExplained(fields[2]);
            color = reading.Color;
            if (observer)
                observer->ColourRead(number, field(2), reading);
        } else {
            color = generator.NextColor();
        }
        double factor = 1.0;
        if (count == 4) {
            const TNumberReading reading = ReadNumberExplained(fields[3], decimalSeparator);
            factor = reading.Value.value_or(1.0);
            if (!reading.Value && observer)
                observer->FactorDefaulted(number, field(3), reading);
        }
        seeds.emplace_back(position, color, factor);
        if (observer)
            observer->SeedRead(number, seeds.size() - 1);
    });
}
