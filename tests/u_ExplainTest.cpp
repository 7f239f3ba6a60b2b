// What --explain says, line by line, about the text that makes it say so:
// each kind of message against its cause, with its line and column.

#include "u_RenderRun.h"

#include "u_CaseNames.h"
#include "u_ChildProcess.h"
#include "u_TestFiles.h"

#include <gtest/gtest.h>

namespace {

// One text on standard input and the exact standard error it must give with --explain. Status may
// be left out where the run succeeds, as it does when lines are only remarked on and at least one
// seed is read.
struct TExplainCase
{
    const char *Name;
    QByteArray Input;
    QByteArray Err;
    int Status = 0;
};

// GoogleTest finds this by the argument's namespace; without it a failing parameter would be
// printed as raw bytes. It must therefore stay in the same namespace as the struct.
void PrintTo(const TExplainCase &c, std::ostream *os) { *os << c.Name; }

// Runs the real program as a child process with `input` on its standard input, and hands back its
// status and both output streams. The path is a string literal supplied as a macro by the build.
TChildResult Render(const QStringList &arguments, const QByteArray &input)
{
    TChildOptions options;
    options.Input = input;
    return RunProgram(QStringLiteral(QUILTERY_RENDER_PATH), arguments, options);
}

// 4940 digits make a number just under 1e4940, while the 80-bit extended format ends near
// 1.19e4932, so the digits alone overflow before any exponent is applied. These constants must
// stay above Cases, which copies them while it is initialised: within one source file that happens
// in order of definition.
const QByteArray Nines(4940, '9');
// How a listing ends when no line gave a seed: a failure, as when drawing.
const QByteArray NoSeed = "quiltery-render: No seed line could be read from standard input.\n";
// The 1 stands at the 5001st place after the point. With the e-500 its case adds, the value is
// 1e-5501, so the scaling needs a power of ten that the extended format cannot hold, although the
// exponent as written stays within the limit of 500.
const QByteArray TinyFraction = "0." + QByteArray(5000, '0') + "1";

// All listed, at 100x100, from standard input.
const TExplainCase Cases[] = {
    {"a seed line says nothing", "50,50,#102030,2\r\n\"10.5\",20\r\n", ""},
    {"one field", "50\r\n", "-:1:1: no seed: the line has 1 field; a seed takes 2 to 4 fields\n" + NoSeed, 1},
    {"five fields", "1,2,#000000,1,5\r\n",
     "-:1:1: no seed: the line has 5 or more fields; a seed takes 2 to 4 fields\n" + NoSeed, 1},
    {"an empty line", "\r\n50,50\r\n", "-:1:1: no seed: the line is empty; a seed takes 2 to 4 fields\n"},
    {"an unterminated quote", "\"50,50\r\n",
     "-:1:1: no seed: the line has 1 field; a seed takes 2 to 4 fields (a quote is not closed, so its field takes the "
     "rest "
     "of the line)\n"
         + NoSeed,
     1},
    {"an unexpected character", "12a,5\r\n",
     "-:1:1: no seed: the x position \"12a\" is not a number: unexpected \"a\" at character 3\n" + NoSeed, 1},
    {"an empty field", "5,\r\n", "-:1:3: no seed: the y position \"\" is not a number: it is empty\n" + NoSeed, 1},
    {"no digits", "5,-x\r\n",
     "-:1:3: no seed: the y position \"-x\" is not a number: no digits before \"x\" at character 2\n" + NoSeed, 1},
    {"an exponent beyond the limit", "5,1e5000\r\n",
     "-:1:3: no seed: the y position \"1e5000\" is not a number: its exponent goes beyond 500\n" + NoSeed, 1},
    {"a value beyond 1.7e308", "1.8e308,5\r\n",
     "-:1:1: no seed: the x position \"1.8e308\" is not a number: its value is beyond 1.7e308\n" + NoSeed, 1},
    {"digits beyond the extended range", "5," + Nines + "\r\n",
     "-:1:3: no seed: the y position \"9999999999999999999999999999999999999...\" is not a number: its value "
     "overflows the extended range\n"
         + NoSeed,
     1},
    {"a power of ten out of range", TinyFraction + "e-500,5\r\n",
     "-:1:1: no seed: the x position \"0.00000000000000000000000000000000000...\" is not a number: a power of ten "
     "it needs is out of range\n"
         + NoSeed,
     1},
    {"an open quote on a refused field", "5,\"1x\r\n",
     "-:1:3: no seed: the y position \"1x\" is not a number: unexpected \"x\" at character 2; its closing quote is "
     "missing\n"
         + NoSeed,
     1},
    {"controls are shown, not sent", "5,\x1b[2J\r\n",
     "-:1:3: no seed: the y position \"\\x1B[2J\" is not a number: no digits before \"\\x1B\" at character 1\n"
         + NoSeed,
     1},
    // After a byte-order mark: the emoji is two UTF-16 code units (four bytes).
    {"columns count UTF-16 code units",
     "\xEF\xBB\xBF"
     "50,50,\"\xF0\x9F\x98\x80\",x\r\n",
     "-:1:7: the colour \"\xF0\x9F\x98\x80\" became #000000: it is shorter than 7 characters; a colour starts "
     "with \"#\"\n"
     "-:1:12: the factor \"x\" is not a number: no digits before \"x\" at character 1; 1 used\n"},
    {"a factor that is not a number", "50,50,#000000,abc\r\n",
     "-:1:15: the factor \"abc\" is not a number: no digits before \"a\" at character 1; 1 used\n"},
    {"a short colour", "50,50,#12\r\n", "-:1:7: the colour \"#12\" became #000000: it is shorter than 7 characters\n"},
    {"a colour without #", "50,50,x102030\r\n",
     "-:1:7: the colour \"x102030\" became #102030: a colour starts with \"#\", and its first character was passed "
     "over\n"},
    {"a colour of six digits without #", "50,50,102030\r\n",
     "-:1:7: the colour \"102030\" became #000000: it is shorter than 7 characters; a colour starts with \"#\"\n"},
    {"a colour after a blank", "50,50, #102030\r\n",
     "-:1:7: the colour \" #102030\" became #000203: it starts with a blank, but a colour starts with \"#\" (fields "
     "are taken as they stand: remove the blank); \"#1\" (red) is not hexadecimal, so red is 0; what follows its "
     "seventh character was passed over\n"},
    {"a decimal comma", "12,5,30\r\n",
     "-:1:6: the colour \"30\" became #000000: it is shorter than 7 characters; a colour starts with \"#\"; it looks "
     "like a number: the comma separates the fields, so a decimal comma splits a position in two; write the position "
     "with \".\", or quote it (\"12,5\") and give --decimal-separator ,\n"},
    {"a line meant as a comment", "# the seeds\r\n#a,b\r\n50,50\r\n",
     "-:1:1: no seed: the line has 1 field; a seed takes 2 to 4 fields (lines are not comments: one starting with "
     "\"#\" is read like any other)\n"
     "-:2:1: no seed: the x position \"#a\" is not a number: no digits before \"#\" at character 1 (lines are not "
     "comments: one starting with \"#\" is read like any other)\n"},
    {"pairs that are not hexadecimal", "50,50,#1GGG3z\r\n",
     "-:1:7: the colour \"#1GGG3z\" became #000000: \"1G\" (red) is not hexadecimal, so red is 0; \"GG\" (green) is "
     "not hexadecimal, so green is 0; \"3z\" (blue) is not hexadecimal, so blue is 0\n"},
    {"a longer colour", "50,50,#10203040\r\n",
     "-:1:7: the colour \"#10203040\" became #102030: what follows its seventh character was passed over\n"},
    {"a position beyond any pixel", "50,50\r\n1e20,5\r\n50,60\r\n",
     "-:2:1: the x position \"1e20\" lies beyond any pixel: Invalid floating point operation\n"
     "quiltery-render: Invalid floating point operation.\n",
     1},
    {"seeds outside and seeds that own nothing",
     "50,50,#FF0000\r\n150,50,#00FF00,0.1\r\n50,50,#0000FF\r\n-300,-300,#FFFFFF,9\r\n",
     "-:2:1: the seed at pixel (150, 50) lies outside the 100x100 picture\n"
     "-:3:1: the seed at pixel (50, 50) owns no pixel of the picture: other seeds win every one, by their weights "
     "or by coming first in a tie\n"
     "-:4:1: the seed at pixel (-300, -300) lies outside the 100x100 picture\n"
     "-:4:1: the seed at pixel (-300, -300) owns no pixel of the picture: other seeds win every one, by their "
     "weights or by coming first in a tie\n"},
    // Listing does not draw, so its status stays; only the ownership is not said.
    {"a picture that cannot be drawn while listing", "50,50,#FF0000,1e308\r\n",
     "-: the picture cannot be drawn, so which seeds own pixels is not known: Floating point overflow\n"},
};

// An empty fixture that carries the case to both TEST_P bodies below. The plain TEST of the same
// name at the end does not use it: GoogleTest lists the parameterised ones under
// Messages/ExplainTest and that one under ExplainTest.
class ExplainTest : public testing::TestWithParam<TExplainCase>
{};

// Runs the program twice on the same input, with and without --explain, and checks the explanation
// itself as well as the absence of any other effect.
TEST_P(ExplainTest, SaysWhyAndOnlyWithExplain)
{
    const TExplainCase &c = GetParam();
    // Both runs get the same --random-seed, so that nothing chosen at random can make their
    // listings differ when they are compared below.
    const QStringList list{QStringLiteral("--size"), QStringLiteral("100x100"), QStringLiteral("--list-seeds"),
                           QStringLiteral("--random-seed"), QStringLiteral("1")};
    const TChildResult plain = Render(list, c.Input);
    const TChildResult explained = Render(list + QStringList{QStringLiteral("--explain")}, c.Input);
    // The whole text is compared, so a missing, additional or reordered message fails the case
    // just as a wrong word does.
    EXPECT_EQ(explained.Err, c.Err);
    EXPECT_EQ(explained.Status, c.Status);
    // The explanation is all that changes.
    EXPECT_EQ(plain.Status, explained.Status);
    // Explanations go to standard error alone; one that strayed into the listing would break this
    // comparison.
    EXPECT_EQ(plain.Out, explained.Out);
    // Without --explain only the failure is said, the line that names the program.
    QByteArray failure;
    // Derives the plain run's error text from the expected explanation by keeping only the lines
    // with the program's name. For "one field" the "-:1:1:" line goes and NoSeed stays; for "an
    // empty line" nothing is left. split() removes the line ends, so each kept line gets its own
    // back, and the empty piece after the last line end fails the prefix test.
    for (const QByteArray &line : c.Err.split('\n')) {
        if (line.startsWith("quiltery-render: "))
            failure += line + '\n';
    }
    EXPECT_EQ(plain.Err, failure);
}

// The same explanations from the render library in-process, where a case
// fails in a debugger rather than in a child.
TEST_P(ExplainTest, SaysTheSameInProcess)
{
    const TExplainCase &c = GetParam();
    QByteArray err;
    TMemorySink out;
    // A named copy, because the reading callback captures it by reference and may use it at any
    // time during RunRender.
    const QByteArray input = c.Input;
    // The three ends of a run: a source of input, a sink for output and a receiver of messages.
    // Messages are appended, so err ends up as the text a child would have sent to standard error,
    // in the same order.
    const TRenderStreams streams{[&input] { return input; }, &out,
                                 [&err](const QByteArray &message) { err += message; }};
    // The arguments are those of the child test, spelled out in full, so that both tests can share
    // one expected text. A change to one list needs the same change in the other.
    const int status = RunRender({QStringLiteral("--size"), QStringLiteral("100x100"), QStringLiteral("--list-seeds"),
                                  QStringLiteral("--random-seed"), QStringLiteral("1"), QStringLiteral("--explain")},
                                 streams);
    EXPECT_EQ(err, c.Err);
    EXPECT_EQ(status, c.Status);
}

// The case names contain blanks and signs such as "#", but GoogleTest takes only letters, digits
// and underscores in a parameter's name, hence CaseName. Names must also be unique within the
// suite, so a new case needs a name that stays distinct after the conversion.
INSTANTIATE_TEST_SUITE_P(Messages, ExplainTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TExplainCase> &param) { return CaseName(param.param.Name); });

// Messages about a named file start with that name instead of "-". The names are relative: the
// child starts in the temporary folder and finds seeds.txt there, so the expected text needs no
// path.
TEST(ExplainTest, NamesTheFileAndExplainsWhileDrawing)
{
    TWorkingFolder folder;
    // Two seeds of equal weight share a pixel, so the first wins each tie and the second owns
    // nothing; the third line has too few fields to be a seed.
    WriteBytes(folder.File(QStringLiteral("seeds.txt")), "50,50,#FF0000\r\n50,50,#00FF00\r\nx\r\n");
    // Written in order of line number, which is not the order of arrival; the checks below pick
    // the two lines by index.
    const QByteArray expected = "seeds.txt:2:1: the seed at pixel (50, 50) owns no pixel of the picture: other "
                                "seeds win every one, by their weights or by coming first in a tie\n"
                                "seeds.txt:3:1: no seed: the line has 1 field; a seed takes 2 to 4 fields\n";
    // The messages must not depend on the kind of picture written, so the same text is expected
    // for each.
    for (const char *output : {"out.bmp", "out.png", "out.svg"}) {
        const TChildResult run =
            Render({QStringLiteral("--size"), QStringLiteral("100x100"), QStringLiteral("--explain"),
                    QStringLiteral("-o"), QString::fromLatin1(output), QStringLiteral("seeds.txt")},
                   {});
        EXPECT_EQ(run.Status, 0) << output;
        // Messages in the order they are found: the parser's, then the picture's.
        const QList<QByteArray> lines = run.Err.split('\n');
        // Two messages, each ending in a line end, split into three pieces, the last one empty.
        // Asserted because lines[0] and lines[1] are read next.
        ASSERT_EQ(lines.size(), 3) << run.Err.toStdString();
        EXPECT_EQ(lines[0] + '\n', expected.split('\n')[1] + '\n') << output;
        EXPECT_EQ(lines[1] + '\n', expected.split('\n')[0] + '\n') << output;
        EXPECT_FALSE(ReadBytes(folder.File(QString::fromLatin1(output))).isEmpty()) << output;
    }
}

} // namespace
