/*
 * Turns what the seed reader and the drawing find out into messages of the form FILE:LINE:COLUMN.
 * While the text is read, the reader reports each seed, refused line and replaced field;
 * ExplainPicture then goes through the finished list and names the seeds outside the picture or
 * without a pixel. The two phases are tied by FLines, which holds the line of each seed in list
 * order, so reading must be complete before the picture is explained. Messages are handed to the
 * callback only when the object was told to speak, but the lines are recorded either way.
 */
#include "u_SeedExplanation.h"

#include "base/u_ColorText.h"

namespace {

// Fields are quoted in messages cut to this many characters.
constexpr qsizetype LongestQuote = 40;

// A field's text as a message quotes it: controls written as \xNN (a seed
// file must not drive the terminal), long texts cut with "...".
QString Quoted(const QString &text)
{
    // A text of 40 characters is shown whole; one of 41 is cut to 37 plus the three dots, 40
    // again. The limit applies before escaping, so controls, each written as four characters, can
    // make the result longer.
    const bool cut = text.size() > LongestQuote;
    QString shown;
    for (const QChar c : cut ? text.first(LongestQuote - 3) : text) {
        // Covers the C0 controls, DEL and the C1 range up to 0x9F, since terminals may act on all
        // of them: an escape character shows as \x1B.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            shown += c;
    }
    return u'"' + shown + (cut ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// Fields are numbered from 0 in the order they stand on the line; any index past the colour is the
// factor.
QString FieldName(qsizetype index)
{
    switch (index) {
    case 0: return QStringLiteral("the x position");
    case 1: return QStringLiteral("the y position");
    case 2: return QStringLiteral("the colour");
    default: return QStringLiteral("the factor");
    }
}

// Why a field is not a number, as the number reader saw it.
QString Refusal(const TSeedField &field, const TNumberReading &reading)
{
    QString why;
    switch (reading.Refusal) {
    case TNumberRefusal::NoDigits:
        // Blanks alone count as empty here, since quoting a blank at some position would help
        // nobody.
        if (field.Text.trimmed().isEmpty())
            why = QStringLiteral("it is empty");
        else if (reading.Position < field.Text.size())
            why = QStringLiteral("no digits before %1 at character %2")
                      .arg(Quoted(field.Text.mid(reading.Position, 1)))
                      .arg(reading.Position + 1);
        else
            why = QStringLiteral("it has no digits");
        break;
    case TNumberRefusal::UnexpectedCharacter:
        why = QStringLiteral("unexpected %1 at character %2")
                  .arg(Quoted(field.Text.mid(reading.Position, 1)))
                  .arg(reading.Position + 1);
        break;
    case TNumberRefusal::ExponentTooLong: why = QStringLiteral("its exponent goes beyond 500"); break;
    case TNumberRefusal::ExtendedOverflow: why = QStringLiteral("its value overflows the extended range"); break;
    case TNumberRefusal::PowerOfTenMissing: why = QStringLiteral("a power of ten it needs is out of range"); break;
    case TNumberRefusal::AboveLimit: why = QStringLiteral("its value is beyond 1.7e308"); break;
    case TNumberRefusal::None: break;
    }
    // Added to whatever reason came before, because a missing quote makes the field swallow the
    // rest of the line and is often the real cause.
    if (field.OpenQuote)
        why += QStringLiteral("; its closing quote is missing");
    return QStringLiteral("%1 %2 is not a number: %3").arg(FieldName(field.Index), Quoted(field.Text), why);
}

// Said of a line that starts with "#", which people write as a comment.
const QString NotAComment = QStringLiteral(" (lines are not comments: one starting with \"#\" is read like any other)");

// Whether a field looks like a number rather than a colour: digits, with at
// most one full stop or comma among them, and not the six digits of a colour
// without its "#".
bool LooksLikeANumber(const QString &text)
{
    if (text.size() == 6)
        return false;
    qsizetype digits = 0, points = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' || c == u',')
            ++points;
        else
            return false;
    }
    // "30" and "12.5" pass; "1.234,5" has two points and "." has no digit. A sign, a blank or a
    // letter has already ended the loop.
    return digits > 0 && points <= 1;
}

} // namespace

TSeedExplanation::TSeedExplanation(QString fileName, bool speak, TSay say)
    : FFileName(std::move(fileName)), FSpeak(speak), FSay(std::move(say))
{}

// The seed's index is not stored: the position in FLines stands for it. That holds only if this is
// called exactly once for each seed, in the order of the list, also when nothing is to be said.
void TSeedExplanation::SeedRead(qsizetype line, std::size_t) { FLines.push_back(line); }

// Concerns the line as a whole, so column 1 is given rather than a field's. The count is exact
// only up to 4; from 5 on the message says "5 or more".
void TSeedExplanation::WrongFieldCount(qsizetype line, QStringView text, qsizetype count, bool openQuote)
{
    const QString has = count == 0   ? QStringLiteral("the line is empty")
                        : count == 1 ? QStringLiteral("the line has 1 field")
                        : count >= 5 ? QStringLiteral("the line has 5 or more fields")
                                     : QStringLiteral("the line has %1 fields").arg(count);
    QString why = QStringLiteral("no seed: %1; a seed takes 2 to 4 fields").arg(has);
    if (openQuote)
        why += QStringLiteral(" (a quote is not closed, so its field takes the rest of the line)");
    if (text.startsWith(u'#'))
        why += NotAComment;
    Say(line, 1, why);
}

// A bad position costs the whole line, which the words "no seed" tell the user. The hint about
// comments is for the first field only, as a "#" further along does not make the line look like
// one.
void TSeedExplanation::PositionNotANumber(qsizetype line, const TSeedField &field, const TNumberReading &reading)
{
    Say(line, field.Column,
        QStringLiteral("no seed: ") + Refusal(field, reading)
            + (field.Index == 0 && field.Text.startsWith(u'#') ? NotAComment : QString()));
}

// Unlike a bad position, a bad factor keeps the seed, and the message names the value used in its
// place.
void TSeedExplanation::FactorDefaulted(qsizetype line, const TSeedField &field, const TNumberReading &reading)
{
    Say(line, field.Column, Refusal(field, reading) + QStringLiteral("; 1 used"));
}

// Collects every reason why the colour differs from what was written and joins them into one
// message; a field with nothing to remark on produces none.
void TSeedExplanation::ColourRead(qsizetype line, const TSeedField &field, const TColorReading &reading)
{
    QStringList why;
    if (reading.TooShort)
        why << QStringLiteral("it is shorter than 7 characters");
    // These three tests exclude each other, so the first character is remarked on once. The blank
    // comes first because its cure, removing it, differs from that of a missing "#".
    if (field.Text.startsWith(u' ') || field.Text.startsWith(u'\t'))
        why << QStringLiteral("it starts with a blank, but a colour starts with \"#\" (fields are taken as they "
                              "stand: remove the blank)");
    else if (reading.NoHash)
        why << QStringLiteral("a colour starts with \"#\", and its first character was passed over");
    else if (reading.TooShort && !field.Text.isEmpty() && !field.Text.startsWith(u'#'))
        why << QStringLiteral("a colour starts with \"#\"");
    static const char *const Pieces[3] = {"red", "green", "blue"};
    for (int k = 0; k < 3; ++k) {
        // Pair k begins at character 1 + 2k, after the "#". In "#12G456" the pair for k = 1 is
        // "G4", so green is reported as 0 while red and blue stand.
        if (reading.PairIsNotHex[k])
            why << QStringLiteral("%1 (%2) is not hexadecimal, so %2 is 0")
                       .arg(Quoted(field.Text.mid(1 + 2 * k, 2)), QString::fromLatin1(Pieces[k]));
    }
    if (reading.LongerThanSeven)
        why << QStringLiteral("what follows its seventh character was passed over");
    // "12,5,30" meant as the x 12.5: the comma splits it into two fields.
    if (LooksLikeANumber(field.Text))
        why << QStringLiteral("it looks like a number: the comma separates the fields, so a decimal comma splits "
                              "a position in two; write the position with \".\", or quote it (\"12,5\") and give "
                              "--decimal-separator ,");
    if (why.isEmpty())
        return;
    // All three texts go into a single arg call, which replaces the markers in one pass; chained
    // calls would also replace a "%2" that came from the field itself.
    Say(line, field.Column,
        QStringLiteral("the colour %1 became %2: %3")
            .arg(Quoted(field.Text), QString::fromLatin1(ColorToHex(reading.Color)), why.join(u"; ")));
}

void TSeedExplanation::PositionRefused(qsizetype line, const TSeedField &field)
{
    Say(line, field.Column,
        QStringLiteral("%1 %2 lies beyond any pixel: Invalid floating point operation")
            .arg(FieldName(field.Index), Quoted(field.Text)));
}

// `owns`, when given, needs an entry for every seed, as FLines does, since all are read with the
// same index. Null means the owners are unknown and only positions are judged.
void TSeedExplanation::ExplainPicture(const TSeedList &seeds, std::int32_t width, std::int32_t height,
                                      const std::vector<bool> *owns) const
{
    if (!FSpeak)
        return;
    // In a picture without pixels every seed is outside, and owning nothing
    // says no more.
    const bool anyPixel = width > 0 && height > 0;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const TPoint p = seeds[i].Coo();
        const QString seed = QStringLiteral("the seed at pixel (%1, %2)").arg(p.X).arg(p.Y);
        // Pixels run from 0 to width - 1, so in a picture 510 wide a seed at X 510 is already
        // outside. Such a seed may still own pixels by its weight, which is why the next test is
        // separate and both messages can be given for one seed.
        if (p.X < 0 || p.Y < 0 || p.X >= width || p.Y >= height)
            Say(FLines[i], 1, QStringLiteral("%1 lies outside the %2x%3 picture").arg(seed).arg(width).arg(height));
        if (owns && anyPixel && !(*owns)[i])
            Say(FLines[i], 1,
                seed
                    + QStringLiteral(" owns no pixel of the picture: other seeds win every one, by their "
                                     "weights or by coming first in a tie"));
    }
}

// Has no line or column, as it speaks of the whole picture rather than of a place in the text.
void TSeedExplanation::SayUnowned(const QString &reason) const
{
    if (FSpeak)
        FSay(QStringLiteral("%1: the picture cannot be drawn, so which seeds own pixels is not known: %2")
                 .arg(FFileName, reason));
}

// The one place that applies FSpeak to messages about a line, so the callers above need not test
// it. The single arg call keeps a "%" sequence in the file name or the message from being taken
// for a marker.
void TSeedExplanation::Say(qsizetype line, qsizetype column, const QString &message) const
{
    if (FSpeak)
        FSay(QStringLiteral("%1:%2:%3: %4").arg(FFileName, QString::number(line), QString::number(column), message));
}
