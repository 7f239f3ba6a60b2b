/*
 * Cuts a line into fields in one forward pass over its UTF-16 units. Each round of the main loop
 * reads one quoted or plain field, then steps past the comma to where the next one starts. Fields
 * and their optional places are appended in step.
 */
#include "text/u_FieldSplit.h"

#include <QChar>

namespace {

constexpr char16_t Quote = u'"';
constexpr char16_t Comma = u',';

// Steps over the comma at `pos` and what belongs to no field after it; returns
// the new scan position, at most `end`.
qsizetype StepPastComma(QStringView line, qsizetype pos, qsizetype end)
{
    ++pos;
    if (pos < end && QChar::isLowSurrogate(line[pos].unicode()))
        ++pos;
    while (pos < end) {
        char32_t code = line[pos].unicode();
        qsizetype width = 1;
        // A valid pair is classified by its full code point; a lone surrogate is no mark and ends
        // the skipping.
        if (QChar::isHighSurrogate(line[pos].unicode()) && pos + 1 < end
            && QChar::isLowSurrogate(line[pos + 1].unicode())) {
            code = QChar::surrogateToUcs4(line[pos], line[pos + 1]);
            width = 2;
        }
        if (QChar::category(code) != QChar::Mark_NonSpacing)
            break;
        pos += width;
    }
    return pos;
}

} // namespace

QStringList SplitFields(QStringView line, qsizetype limit, std::vector<TFieldPlace> *places)
{
    qsizetype end = line.indexOf(QChar(u'\0'));
    if (end < 0)
        end = line.size();

    QStringList fields;
    qsizetype pos = 0;
    // A negative limit never equals the size, so the whole line is read; a limit of 0 gives no
    // fields.
    while (pos < end && fields.size() != limit) {
        QString field;
        TFieldPlace place{pos, false};
        if (line[pos] == Quote) {
            // Stays set if the line ends before a closing quote is met.
            place.OpenQuote = true;
            ++pos;
            while (pos < end) {
                if (line[pos] == Quote) {
                    if (pos + 1 < end && line[pos + 1] == Quote) {
                        field += QChar(Quote);
                        pos += 2;
                        continue;
                    }
                    ++pos; // the closing quote
                    place.OpenQuote = false;
                    break;
                }
                field += line[pos];
                ++pos;
            }
        } else {
            const qsizetype start = pos;
            while (pos < end && line[pos] != Comma)
                ++pos;
            field = line.mid(start, pos - start).toString();
        }
        fields.append(field);
        if (places)
            places->push_back(place);

        // Without a comma the next round starts right here: "a"b gives the fields a and b.
        if (pos < end && line[pos] == Comma) {
            pos = StepPastComma(line, pos, end);
            // The loop would end without this last field: a line of a and one comma gives two
            // fields, the second empty.
            if (pos >= end && fields.size() != limit) {
                fields.append(QString());
                if (places)
                    places->push_back(TFieldPlace{end, false});
            }
        }
    }
    return fields;
}
