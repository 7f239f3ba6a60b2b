#include "u_SeedParser.h"

#include "u_FieldSplit.h"
#include "u_NumberReader.h"
#include "u_PercentToPixel.h"

QStringList SeedLines(const QString &text)
{
    static const QString lineBreak = QStringLiteral("\r\n");
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype next = text.indexOf(lineBreak, start);
        if (next < 0)
            next = text.size();
        lines.append(text.mid(start, next - start));
        start = next + lineBreak.size();
    }
    return lines;
}

void ReadSeeds(const QString &text, TDrawingArea area, QChar decimalSeparator,
               TRandomGenerator &generator, TSeedList &seeds)
{
    seeds.clear();
    const QStringList lines = SeedLines(text);
    for (const QString &line : lines) {
        const QStringList fields = SplitFields(line);
        const qsizetype count = fields.size();
        if (count < 2 || count > 4)
            continue;
        const std::optional<double> x = ReadNumber(fields[0], decimalSeparator);
        if (!x)
            continue;
        const std::optional<double> y = ReadNumber(fields[1], decimalSeparator);
        if (!y)
            continue;

        TPoint position;
        position.X = PercentToPixel(area.Width, *x);
        position.Y = PercentToPixel(area.Height, *y);
        const TColor color = count >= 3 ? HexToColor(fields[2]) : generator.NextColor();
        const double factor = count == 4 ? ReadNumber(fields[3], decimalSeparator).value_or(1.0) : 1.0;
        seeds.emplace_back(position, color, factor);
    }
}
