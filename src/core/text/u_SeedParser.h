#pragma once

#include "text/u_NumberReader.h"

#include "base/u_RandomColor.h"
#include "base/u_TSeed.h"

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

// A field of a seed line, as the parser saw it: its place in the fields
// (0 for the first) and in the line (UTF-16 column, from 1), and its text.
struct TSeedField
{
    qsizetype Index = 0;
    qsizetype Column = 1;
    QString Text;
    bool OpenQuote = false; // its closing quote is missing
};

// Told of the parser's decisions, line by line, for a caller that wants to say
// where a seed came from or why a line gave none; lines count from 1. The
// parser decides exactly the same with or without one.
class TSeedTextObserver
{
public:
    virtual ~TSeedTextObserver() = default;
    // Whether it wants the calls below SeedRead: one that does not is told
    // only the seeds (still in line order), and a long text may then be read
    // in blocks on all processors.
    virtual bool WantsReasons() const { return true; }
    // Line `line` gave the seed at `index` of the list.
    virtual void SeedRead(qsizetype line, std::size_t index) = 0;
    // The line (`text`) gave no seed: it has `count` fields (5 stands for
    // five or more), where a seed takes 2 to 4; `openQuote` when a quoted
    // field ran to the end of the line for want of its closing quote.
    virtual void WrongFieldCount(qsizetype, QStringView, qsizetype, bool) {}
    // The line gave no seed: a position field is not a number.
    virtual void PositionNotANumber(qsizetype, const TSeedField &, const TNumberReading &) {}
    // The factor is not a number, and 1 was used.
    virtual void FactorDefaulted(qsizetype, const TSeedField &, const TNumberReading &) {}
    // The colour field and how HexToColor read it.
    virtual void ColourRead(qsizetype, const TSeedField &, const TColorReading &) {}
    // A position has no 64-bit pixel value: reading stops with an error.
    virtual void PositionRefused(qsizetype, const TSeedField &) {}
};

// Reads a seed text (CR LF line breaks) into `seeds`, which is emptied first.
// A line is used when it splits into 2, 3 or 4 fields and its first two read as
// numbers; it then appends one seed: position in pixels of `area`, the colour of
// field 3 or else the generator's next colour (one draw per used two-field
// line, in line order), the factor of field 4 or else 1.0. Other lines are
// skipped silently.
// Throws EQuilteryError "Invalid floating point operation" at the first line
// whose position has no 64-bit pixel value; `seeds` then keeps the seeds of the
// lines before it, and no later line gives one.
// A text of megabytes is read in blocks of lines on all processors, unless
// the observer wants the reasons (TSeedTextObserver::WantsReasons): the
// seeds, their colours and what the observer is told are the same.
void ReadSeeds(const QString &text, TDrawingArea area, QChar decimalSeparator, TRandomGenerator &generator,
               TSeedList &seeds, TSeedTextObserver *observer = nullptr);
