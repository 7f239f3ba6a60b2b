#pragma once

#include <QStringList>
#include <QStringView>

#include <vector>

// Where a field stood in its line, for messages about it.
struct TFieldPlace
{
    qsizetype Start = 0;    // UTF-16 index of its first character (a quote, if quoted)
    bool OpenQuote = false; // quoted, and the closing quote is missing
};

// Cuts one seed line into its fields at commas. The line ends at its end or at
// its first NUL. A field that starts with a double quote runs to the next quote
// not doubled (a doubled quote stands for one; a missing closing quote takes the
// rest of the line), and text after a closing quote starts a field of its own.
// Stepping past a comma also steps over one low surrogate and then every
// non-spacing mark (Unicode category Mn) after it; a trailing comma yields a
// final empty field. Nothing is trimmed: blanks and controls belong to fields.
// With a `limit`, stops once that many fields are read (the parser only needs
// to know that a line has too many). With `places`, also says where each field
// stood.
QStringList SplitFields(QStringView line, qsizetype limit = -1, std::vector<TFieldPlace> *places = nullptr);
