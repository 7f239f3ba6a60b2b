/*
 * Checks how SplitFields cuts one line into fields, comparing whole lists so that a missing or
 * extra empty field fails as surely as a wrong text. The rows of a table all run through one
 * parameterized body, which turns each row into the list it expects. Plain tests take what the
 * rows leave out: text beyond an inner NUL, the optional limit on the number of fields, and a very
 * long run of quotes.
 */
#include "text/u_FieldSplit.h"

#include "u_TestFiles.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    // Both members are read up to their first NUL, so a row cannot hold one inside its text; such
    // lines are built as QString in a test of their own.
    const char16_t *line;
    std::vector<const char16_t *> fields;
};

class SplitFieldsTest : public testing::TestWithParam<SplitCase>
{};

TEST_P(SplitFieldsTest, CutsAtCommasOutsideQuotes)
{
    // Stays empty for a row without fields, which means no field at all, unlike the two empty
    // fields expected for a lone comma.
    QStringList expected;
    for (const char16_t *field : GetParam().fields)
        expected.append(QString::fromUtf16(field));
    EXPECT_EQ(SplitFields(QStringView(GetParam().line)), expected);
}

// A closing quote ends a field even without a comma: "ab"cd,ef gives ab, cd and ef. Inside quotes
// a doubled quote stands for one: in "a""",b the first quote opens, the next two add a quote and
// the fourth closes, giving a" and b. A quote further inside an unquoted field is plain text, as
// in a"b,c.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitFieldsTest,
    testing::Values(SplitCase{u"", {}}, SplitCase{u"50,50", {u"50", u"50"}}, SplitCase{u",", {u"", u""}},
                    SplitCase{u"10,20,", {u"10", u"20", u""}}, SplitCase{u"50,50,,3", {u"50", u"50", u"", u"3"}},
                    SplitCase{u" 50 , 50 ", {u" 50 ", u" 50 "}}, SplitCase{u"\t50,50", {u"\t50", u"50"}},
                    SplitCase{u"50;50", {u"50;50"}}, SplitCase{u"1,000,50", {u"1", u"000", u"50"}},
                    SplitCase{u"\"1,5\",20", {u"1,5", u"20"}}, SplitCase{u"\"10\",20", {u"10", u"20"}},
                    SplitCase{u"\"ab\"cd,ef", {u"ab", u"cd", u"ef"}}, SplitCase{u"\"10\" ,20", {u"10", u" ", u"20"}},
                    SplitCase{u"10,\"2.5", {u"10", u"2.5"}},
                    SplitCase{u"50,50,\"#00FF00\"", {u"50", u"50", u"#00FF00"}}, SplitCase{u"\"\",20", {u"", u"20"}},
                    SplitCase{u"\"a\"\"b\",c", {u"a\"b", u"c"}}, SplitCase{u"\"a\"\"", {u"a\""}},
                    SplitCase{u"\"\"\"\"", {u"\""}}, SplitCase{u"\"", {u""}}, SplitCase{u"a\"b,c", {u"a\"b", u"c"}},
                    SplitCase{u"\"x\"\"y", {u"x\"y"}}, SplitCase{u"\"a\",", {u"a", u""}},
                    SplitCase{u"\"a\"\"\",b", {u"a\"", u"b"}},
                    // The mark after a comma, and a low surrogate there, belong to no field.
                    SplitCase{u"10,\u030120", {u"10", u"20"}}, SplitCase{u"10,\u0301\u0302", {u"10", u""}},
                    SplitCase{u"10,\u0301", {u"10", u""}},
                    SplitCase{u"10,\xDC00\u0301"
                              u"20",
                              {u"10", u"20"}},
                    SplitCase{u"10,\xDC00\xDC00"
                              u"20",
                              {u"10", u"\xDC00"
                                      u"20"}},
                    SplitCase{u"10,\u00E9", {u"10", u"\u00E9"}}, SplitCase{u"10\u0301,20", {u"10\u0301", u"20"}},
                    // U+1D167, a non-spacing mark outside the basic plane, written as a surrogate pair.
                    SplitCase{u"10,\xD834\xDD67"
                              u"20",
                              {u"10", u"20"}}));

TEST(SplitFieldsTest, EndsTheLineAtItsFirstNul)
{
    const QString line = QStringLiteral("50,50") + QChar(u'\0') + QStringLiteral(",#FF0000");
    EXPECT_EQ(SplitFields(line), (QStringList{QStringLiteral("50"), QStringLiteral("50")}));
    // A NUL in first place leaves an empty line, which gives no fields rather than one empty
    // field.
    EXPECT_EQ(SplitFields(QString(QChar(u'\0')) + QStringLiteral("1,2")), QStringList());
    // A quoted field is cut at the NUL too, and so is a doubled quote across it.
    EXPECT_EQ(SplitFields(QStringLiteral("\"a\"") + QChar(u'\0') + QStringLiteral("\",b")),
              QStringList{QStringLiteral("a")});
}

TEST(SplitFieldsTest, StopsAtTheLimit)
{
    EXPECT_EQ(SplitFields(u"1,2,3,4,5,6,7", 5).size(), 5);
    // Four commas make five fields, so this just reaches the limit; three commas make four and
    // stay below it.
    EXPECT_EQ(SplitFields(u"1,2,3,4,", 5).size(), 5) << "the final empty field counts";
    EXPECT_EQ(SplitFields(u"1,2,3,", 5).size(), 4);
    EXPECT_EQ(SplitFields(u"1,2", 5).size(), 2);
}

TEST(SplitFieldsTest, TakesALineOfQuotesInLinearTime)
{
    const QString quotes(100000, QChar(u'"'));
    const QStringList fields = SplitFields(quotes);
    // Ends the test on a wrong count, because fields[0] is read next.
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0], QString(49999, QChar(u'"'))) << "an opening quote, then 49,999 doubled quotes and one left";
}

} // namespace
