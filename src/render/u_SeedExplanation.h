#pragma once

#include "raster/u_Raster.h"
#include "text/u_SeedParser.h"

#include <QString>

#include <functional>
#include <vector>

// Listens to the parser and remembers the line of every seed; with `speak`,
// also tells `say`, one message at a time in the form FILE:LINE:COLUMN:
// message (quiltery-render writes them to standard error), why a
// line gave no seed, which fields were read only in part or replaced by a
// default, and which field made reading fail. FILE is the seed file's name as
// given, "-" for standard input; columns count UTF-16 code units from 1.
class TSeedExplanation final : public TSeedTextObserver
{
public:
    // Takes one message, without its line break.
    using TSay = std::function<void(const QString &)>;

    TSeedExplanation(QString fileName, bool speak, TSay say);

    bool WantsReasons() const override { return FSpeak; }
    void SeedRead(qsizetype line, std::size_t index) override;
    void WrongFieldCount(qsizetype line, QStringView text, qsizetype count, bool openQuote) override;
    void PositionNotANumber(qsizetype line, const TSeedField &field, const TNumberReading &reading) override;
    void FactorDefaulted(qsizetype line, const TSeedField &field, const TNumberReading &reading) override;
    void ColourRead(qsizetype line, const TSeedField &field, const TColorReading &reading) override;
    void PositionRefused(qsizetype line, const TSeedField &field) override;

    // With `speak`: the seeds that lie outside the width x height picture,
    // and, given which seeds own a pixel (by list index), those that own none.
    void ExplainPicture(const TSeedList &seeds, std::int32_t width, std::int32_t height,
                        const std::vector<bool> *owns) const;
    // With `speak`: the owners are not known, for the reason given.
    void SayUnowned(const QString &reason) const;

    bool Speaks() const { return FSpeak; }
    // The line of each seed, in list order.
    const std::vector<qsizetype> &Lines() const { return FLines; }

private:
    void Say(qsizetype line, qsizetype column, const QString &message) const;

    QString FFileName;
    bool FSpeak;
    TSay FSay;
    std::vector<qsizetype> FLines;
};
