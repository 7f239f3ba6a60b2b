/*
 * Splits a seed text into lines and turns the usable ones into seeds. One line walker serves both
 * functions, so line n reported to an observer is entry n - 1 of SeedLines. Each line is checked
 * before anything is drawn from the generator or appended, so skipped lines do not shift later
 * random colours.
 */
#include "u_SeedParser.h"

#include "u_FieldSplit.h"
#include "u_NumberReader.h"
#include "u_PercentToPixel.h"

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
        // The last line may lack a break. For "a\r\nb" the next start is then 4 + 2 = 6, past the
        // end, and the loop stops.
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

void ReadSeeds(const QString &text, TDrawingArea area, QChar decimalSeparator,
               TRandomGenerator &generator, TSeedList &seeds, TSeedTextObserver *observer)
{
    seeds.clear();
    ForEachLine(text, [&](QStringView line, qsizetype number) {
        const QStringList fields = SplitFields(line, 5);
        const qsizetype count = fields.size();
        if (count < 2 || count > 4)
            return;
        const std::optional<double> x = ReadNumber(fields[0], decimalSeparator);
        if (!x)
            return;
        const std::optional<double> y = ReadNumber(fields[1], decimalSeparator);
        if (!y)
            return;

        TPoint position;
        // A position that cannot be converted throws here, before a colour is drawn or the seed
        // appended.
        position.X = PercentToPixel(area.Width, *x);
        position.Y = PercentToPixel(area.Height, *y);
        const TColor color = count >= 3 ? HexToColor(fields[2]) : generator.NextColor();
        // Unlike a bad coordinate, an unreadable factor does not drop the line; it counts as 1.0.
        const double factor = count == 4 ? ReadNumber(fields[3], decimalSeparator).value_or(1.0) : 1.0;
        seeds.emplace_back(position, color, factor);
        if (observer)
            observer->SeedRead(number, seeds.size() - 1);
    });
}
