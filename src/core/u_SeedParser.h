#pragma once

#include "u_RandomColor.h"
#include "u_TSeed.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The lines of a seed text whose line breaks are CR LF. A text that ends in a
// line break has no empty line after it; an empty text has no lines.
QStringList SeedLines(const QString &text);

// The drawing area the seed positions are percentages of.
struct TDrawingArea
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// Told of the parser's decisions, line by line, for a caller that wants to say
// where a seed came from or why a line gave none; lines count from 1. The
// parser decides exactly the same with or without one.
class TSeedTextObserver
{
public:
    virtual ~TSeedTextObserver() = default;
    // Line `line` gave the seed at `index` of the list.
    virtual void SeedRead(qsizetype line, std::size_t index) = 0;
};

// Reads a seed text (CR LF line breaks) into `seeds`, which is emptied first.
// A line is used when it splits into 2, 3 or 4 fields and its first two read as
// numbers; it then appends one seed: position in pixels of `area`, the colour of
// field 3 or else the generator's next colour (one draw per used two-field
// line, in line order), the factor of field 4 or else 1.0. Other lines are
// skipped silently.
// Throws EQuilteryError "Invalid floating point operation" at the first line
// whose position has no 64-bit pixel value; `seeds` then keeps the seeds of the
// lines before it, and no later line is read.
void ReadSeeds(const QString &text, TDrawingArea area, QChar decimalSeparator,
               TRandomGenerator &generator, TSeedList &seeds, TSeedTextObserver *observer = nullptr);
