/*
 * Runs the built renderer as a child process and checks what a user would meet: exit status, both
 * output streams and the files left behind. A typical test makes a working folder, puts seed files
 * in it, runs the program through Render or RunProgram, and compares the result with fixed text or
 * with what the core functions produce from the same seeds. Status 0 means success, 1 a failed run
 * and 2 bad usage. The working folder has to exist before the run, because the arguments name
 * files relative to it.
 */
#include "io/u_BmpEncoder.h"
#include "io/u_SvgEncoder.h"
#include "raster/u_Raster.h"
#include "text/u_SeedParser.h"
#include "u_RenderOptions.h"
#include "vector/u_VectorCells.h"

#include "u_CaseNames.h"
#include "u_ChildProcess.h"
#include "u_ImageCopies.h"
#include "u_TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QStringList Args(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Runs the program directly, without a shell, so arguments need no quoting. The input becomes its
// standard input, which is where seeds are read from when no seed file is named.
TChildResult Render(const QStringList &arguments, const QByteArray &input = {})
{
    TChildOptions options;
    options.Input = input;
    return RunProgram(QStringLiteral(QUILTERY_RENDER_PATH), arguments, options);
}

// One run of the renderer in a folder that holds an old picture, a seed file,
// a file nobody may read, a folder where a picture could go and a folder
// nobody may write. "{folder}" in the expected texts stands for its path.
struct TRunCase
{
    const char *Name;
    // With no arguments the seeds come from standard input and the picture goes to voronoi.bmp,
    // the very name the old picture has.
    QStringList Arguments;
    QByteArray Input;
    int Status;
    QByteArray Out;
    // Holds the message without the program's name, which the test puts in front. Empty means that
    // nothing at all may be written to standard error.
    QByteArray Err;
    // Needed by the cases about permissions: root may read and write regardless of the mode bits,
    // so under root those runs would succeed.
    bool AsNobody = false;
    // Goes into LC_ALL, which overrides the other locale variables, so the decimal separator does
    // not depend on the machine running the tests.
    QByteArray Locale = "C";
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const TRunCase &c, std::ostream *os) { *os << c.Name; }

const QByteArray OldPicture("an old picture");

// The listed positions are percentages of the default area of 510 by 622, rounded: 10.5 gives
// 53.55 and so 54, and 110 gives 684.2 and so 684. A position past 32 bits wraps: 1e9 percent of
// 510 is 5100000000, less 4294967296 is 805032704. At 1e20 even a 64-bit integer is too small, and
// the run fails. A factor of 1e308 can be listed, since listing scores no pixel, but drawing with
// it overflows. Lines that cannot be read as seeds are skipped, and it is an error only if none
// remains.
const TRunCase RunCases[] = {
    {"seeds listed exactly", Args({"--list-seeds"}),
     "50,50,#FF8000\r\n10.5,20,#00FF00,2\r\n-10,110,#0000ff,-0\r\nbad\r\n"
     "1e9,50,#010203,1e308\r\n0,0,#000000,0.1\r\n1,1,,4.9406564584124654e-324\r\n",
     0,
     "255 311 #FF8000 1\n54 124 #00FF00 2\n-51 684 #0000FF -0\n"
     "805032704 311 #010203 1e+308\n0 0 #000000 0.1\n5 6 #000000 5e-324\n",
     ""},
    {"a failing line lists the seeds before it", Args({"--list-seeds"}), "50,50,#000001\n1e20,50\n60,60,#000002\n", 1,
     "255 311 #000001 1\n", "Invalid floating point operation.\n"},
    {"no seed is nothing to list", Args({"--list-seeds"}), "a,b\n", 1, "",
     "No seed line could be read from standard input.\n"},
    {"no seed is nothing to draw", {}, "a,b\n", 1, "", "No seed line could be read from standard input.\n"},
    {"no seed in a file", Args({"empty.txt"}), {}, 1, "", "No seed line could be read from empty.txt.\n"},
    {"overflow", {}, "0,0,#FF0000,1e308", 1, "", "Floating point overflow.\n"},
    {"a position beyond any pixel", {}, "1e20,0", 1, "", "Invalid floating point operation.\n"},
    {"invalid UTF-8",
     {},
     "\xEF\xBB\xBF\xFF",
     1,
     "",
     "No mapping for the Unicode character exists in the target multi-byte code page.\n"},
    {"a missing seed file", Args({"missing.txt"}), {}, 1, "", "cannot read 'missing.txt': No such file or directory\n"},
    {"a folder as seed file", Args({"."}), {}, 1, "", "cannot read '.': Is a directory\n"},
    {"an unreadable seed file", Args({"secret.txt"}), {}, 1, "", "cannot read 'secret.txt': Permission denied\n", true},
    {"a folder as output",
     Args({"-o", "picture.bmp", "seeds.txt"}),
     {},
     1,
     "",
     "cannot write 'picture.bmp': Is a directory\n"},
    {"an output folder nobody may write",
     Args({"-o", "closed/voronoi.bmp", "seeds.txt"}),
     {},
     1,
     "",
     "cannot write 'closed/voronoi.bmp': Permission denied\n",
     true},
    {"a missing output folder",
     Args({"-o", "nowhere/voronoi.bmp", "seeds.txt"}),
     {},
     1,
     "",
     "cannot write 'nowhere/voronoi.bmp': No such file or directory\n"},
    {"overflow in a vector picture", Args({"-o", "voronoi.svg"}), "0,0,#FF0000,1e308", 1, "",
     "Floating point overflow.\n"},
    {"a position beyond any pixel in a vector picture", Args({"--format", "svg", "-o", "-"}), "1e20,0", 1, "",
     "Invalid floating point operation.\n"},
    {"no seed for a vector picture",
     Args({"-o", "cells.svg", "empty.txt"}),
     {},
     1,
     "",
     "No seed line could be read from empty.txt.\n"},
    {"the comma as separator", Args({"--list-seeds", "--decimal-separator", ","}), "\"1,5\",20,#000000\n", 0,
     "8 124 #000000 1\n", ""},
    {"the full stop in the C locale", Args({"--list-seeds"}), "\"1,5\",20,#000000\n", 1, "",
     "No seed line could be read from standard input.\n"},
    {"the locale's separator", Args({"--list-seeds"}), "\"1,5\",20,#000000\n", 0, "8 124 #000000 1\n", "", false,
     "de_DE.UTF-8"},
};

class RenderRunTest : public testing::TestWithParam<TRunCase>
{};

// All cases share one folder layout, so each run could damage any of it. The cases that succeed
// only list seeds, which is why the folder must be unchanged after them as well.
TEST_P(RenderRunTest, SaysWhatHappenedAndLeavesTheFolderAloneOnFailure)
{
    const TRunCase &c = GetParam();
    TWorkingFolder folder;
    WriteBytes(folder.File(QStringLiteral("voronoi.bmp")), OldPicture);
    WriteBytes(folder.File(QStringLiteral("seeds.txt")), "50,50,#FF0000");
    WriteBytes(folder.File(QStringLiteral("empty.txt")), "a,b");
    WriteBytes(folder.File(QStringLiteral("secret.txt")), "50,50");
    // Leaves only the right to write, so opening the file for reading is refused.
    QFile::setPermissions(folder.File(QStringLiteral("secret.txt")), QFile::WriteOwner);
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("picture.bmp")));
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("closed")));
    // Others may list and enter the folder but not create anything in it. The right to enter
    // matters: the refusal then comes from creating the file, not from reaching the folder.
    QFile::setPermissions(folder.File(QStringLiteral("closed")),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Taken after the set-up and before the run, so that any file the program adds or removes
    // shows up as a difference.
    const QStringList before = folder.Entries();

    TChildOptions options;
    options.Input = c.Input;
    options.AsNobody = c.AsNobody;
    options.Environment = {{"LC_ALL", c.Locale}};
    const TChildResult run = RunProgram(QStringLiteral(QUILTERY_RENDER_PATH), c.Arguments, options);

    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Out, c.Out);
    // Every failure is the program's name, then the message.
    const QByteArray err = c.Err.isEmpty() ? QByteArray() : "quiltery-render: " + c.Err;
    // replace edits in place and err is const, hence the copy.
    EXPECT_EQ(run.Err, QByteArray(err).replace("{folder}", QFile::encodeName(folder.Path())));
    EXPECT_EQ(folder.Entries(), before);
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("voronoi.bmp"))), OldPicture);
    // Looked into separately, so that a partial file left behind by the refused write is noticed
    // too.
    EXPECT_TRUE(QDir(folder.File(QStringLiteral("closed"))).isEmpty());
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised test, and
// the names must differ. The case names contain spaces and punctuation, so they go through
// CaseName first.
INSTANTIATE_TEST_SUITE_P(Runs, RenderRunTest, testing::ValuesIn(RunCases),
                         [](const testing::TestParamInfo<TRunCase> &param) { return CaseName(param.param.Name); });

// Neither line gives a colour, so each takes the next one from the generator, in line order. The
// state 4294967295 is the largest that is accepted; one more is bad usage.
TEST(RenderCliTest, RandomColoursFollowTheGivenGeneratorState)
{
    const TChildResult run =
        Render(Args({"--list-seeds", "--random-seed", "4294967295", "--size", "100x200"}), "50,50\r\n25,75\r\n");
    TRandomGenerator generator(4294967295u);
    // Puts red in front, as the listing does, while a TColor has it in the lowest byte: 0x0000FF
    // becomes "FF0000". The padding keeps leading zeros, so 0x00FF00 gives "00FF00" and not
    // "FF00".
    const auto hex = [](TColor c) {
        return QByteArray::number(RedByte(c) << 16 | GreenByte(c) << 8 | BlueByte(c), 16)
            .rightJustified(6, '0')
            .toUpper();
    };
    // Two separate statements fix which colour is drawn first; inside one expression the order of
    // the calls could be open.
    const QByteArray first = hex(generator.NextColor());
    const QByteArray second = hex(generator.NextColor());
    EXPECT_EQ(run.Out, "50 100 #" + first + " 1\n25 150 #" + second + " 1\n");
}

TEST(RenderCliTest, DrawsTheSamePictureAsTheCore)
{
    TWorkingFolder folder;
    const QString text = QStringLiteral("20,30,#112233\r\n70,60,#445566,1.5\r\n50,90,#778899,0.75\r\n");
    // The file starts with a byte order mark and the text given to the core does not, so the
    // pictures agree only if the program drops it.
    WriteBytes(folder.File(QStringLiteral("seeds.txt")), "\xEF\xBB\xBF" + text.toUtf8());

    TSeedList seeds;
    // Each line names its colour, so the program matches without being given this state through
    // --random-seed.
    TRandomGenerator generator(7);
    ReadSeeds(text, TDrawingArea{41, 33}, QChar(u'.'), generator, seeds);
    TImage image;
    // The two flags mirror the options below: false is the manhattan metric, true is --dots.
    Draw(image, 41, 33, seeds, false, true);
    const QByteArray expected = EncodeBmp(image);

    const TChildResult file = Render(Args({"--size", "41x33", "--metric", "manhattan", "--dots", "seeds.txt"}));
    EXPECT_EQ(file.Status, 0) << file.Err.toStdString();
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("voronoi.bmp"))), expected);

    // The same run with values joined by an equals sign, and with "-" as the output name, which
    // stands for standard output.
    const TChildResult toStdout =
        Render(Args({"--size=41x33", "--metric=manhattan", "--dots", "-o", "-", "seeds.txt"}));
    EXPECT_EQ(toStdout.Out, expected);

    // The capital letters check that the extension is matched without regard to case. PNG files
    // are compared after decoding, because equal pixels may be compressed into different bytes.
    const TChildResult png =
        Render(Args({"--size", "41x33", "--metric", "manhattan", "--dots", "-o", "Out.PNG", "seeds.txt"}));
    EXPECT_EQ(png.Status, 0);
    QImage decoded;
    ASSERT_TRUE(decoded.load(folder.File(QStringLiteral("Out.PNG")), "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), ToQImage(image));
}

TEST(RenderCliTest, WritesTheSameVectorCellsAsTheCore)
{
    TWorkingFolder folder;
    const QString text = QStringLiteral("20,30,#112233\r\nbad line\r\n70,60,#445566,1.5\r\n50,90,#778899,0.75\r\n");
    WriteBytes(folder.File(QStringLiteral("seeds.txt")), text.toUtf8());

    TSeedList seeds;
    TRandomGenerator generator(7);
    ReadSeeds(text, TDrawingArea{41, 33}, QChar(u'.'), generator, seeds);
    // No --metric is passed below, so the winners are found with the euclidean one, the program's
    // default.
    const TVectorDiagram cells = TraceCells(seeds, FindWinners(41, 33, seeds, true), true);
    // The seeds come from lines 1, 3 and 4.
    const QByteArray expected = EncodeSvg(cells, seeds, {1, 3, 4}, true);
    ASSERT_TRUE(expected.contains("id=\"line-3\""));

    const TChildResult file = Render(Args({"--size", "41x33", "--dots", "-o", "Cells.SVG", "seeds.txt"}));
    EXPECT_EQ(file.Status, 0) << file.Err.toStdString();
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("Cells.SVG"))), expected);

    const TChildResult toStdout = Render(Args({"--size=41x33", "--dots", "--format=svg", "-o", "-", "seeds.txt"}));
    EXPECT_EQ(toStdout.Status, 0) << toStdout.Err.toStdString();
    EXPECT_EQ(toStdout.Out, expected);

    // --format wins over the name.
    const TChildResult named = Render(Args({"--size", "41x33", "--format", "bmp", "-o", "picture.svg", "seeds.txt"}));
    EXPECT_EQ(named.Status, 0);
    EXPECT_TRUE(ReadBytes(folder.File(QStringLiteral("picture.svg"))).startsWith("BM"));
}

TEST(RenderCliTest, AZeroSideIsBadUsageAndWritesNothing)
{
    TWorkingFolder folder;
    WriteBytes(folder.File(QStringLiteral("voronoi.bmp")), OldPicture);
    // Nine runs: each way of having a zero side, with each output format. The seed on standard
    // input is valid, so the size alone is to blame.
    for (const char *size : {"0x5", "5x0", "0x0"}) {
        for (const char *output : {"voronoi.bmp", "out.png", "out.svg"}) {
            const TChildResult run = Render(Args({"--size", size, "-o", output}), "50,50");
            EXPECT_EQ(run.Status, 2) << size << " " << output;
            EXPECT_TRUE(run.Err.startsWith("quiltery-render: --size wants WxH with each side from 1 to 65535"))
                << run.Err.toStdString();
        }
    }
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("voronoi.bmp")});
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("voronoi.bmp"))), OldPicture);
}

TEST(RenderCliTest, SmallAndLongSizes)
{
    TWorkingFolder folder;
    // A BMP is 54 bytes of headers and 4 bytes per pixel, so rows need no padding: 1x1 gives 58
    // bytes and 65535x1 gives 262194. 65535 is the longest side allowed.
    for (const auto &[size, bytes] : {std::pair{"1x1", 58}, {"65535x1", 54 + 4 * 65535}, {"1x65535", 54 + 4 * 65535}}) {
        const TChildResult run = Render(Args({"--size", size, "-o", "-"}), "50,50,#FF0000\r\n0,0,#00FF00,0.5");
        EXPECT_EQ(run.Status, 0) << size;
        EXPECT_EQ(run.Out.size(), bytes) << size;
    }
}

TEST(RenderCliTest, AnImageThatCannotBeAllocatedIsAnError)
{
#ifdef __SANITIZE_ADDRESS__
    // Ends the test here, since the limit would stop the program before it got as far as the
    // image.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    TWorkingFolder folder;
    // 16384 x 16384 is within the limits, but not within 400 MB of address space.
    TChildOptions options;
    options.Input = "50,50,#FF0000";
    // The pixels alone need 16384 * 16384 * 4 bytes, which is 1 GiB, while ulimit counts in units
    // of 1024 bytes. exec replaces the shell, so the limit and the exit status both belong to the
    // renderer. The path is passed as $0 and so needs no escaping inside the script.
    const TChildResult run =
        RunProgram(QStringLiteral("bash"),
                   {QStringLiteral("-c"), QStringLiteral("ulimit -v 400000; exec \"$0\" --size 16384x16384"),
                    QStringLiteral(QUILTERY_RENDER_PATH)},
                   options);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, QByteArray("quiltery-render: Out of memory.\n"));
    EXPECT_TRUE(folder.Entries().isEmpty());
}

TEST(RenderCliTest, AReaderThatGoesAwayEndsTheRunQuietly)
{
    TWorkingFolder folder;
    // head takes one byte of the 16 MB picture and leaves; as with cat, the
    // broken pipe ends the writer by SIGPIPE and nothing is said.
    TChildOptions options;
    options.Input = "50,50,#FF0000";
    // The picture has to be larger than the pipe's buffer, or the writer could finish before head
    // leaves. PIPESTATUS[0] is the renderer's status; the pipeline by itself would report that of
    // head.
    const TChildResult run = RunProgram(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("\"$0\" --size 2000x2000 -o - 2> err.txt | head -c 1 > /dev/null; exit \"${PIPESTATUS[0]}\""),
         QStringLiteral(QUILTERY_RENDER_PATH)},
        options);
    // A shell reports a death by signal as 128 plus the signal's number, so 141 for SIGPIPE.
    EXPECT_EQ(run.Status, 128 + SIGPIPE);
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("err.txt"))), QByteArray());
}

TEST(RenderCliTest, AFullStandardOutputIsNamedWithTheReason)
{
    TChildOptions options;
    options.Input = "50,50,#FF0000";
    // Every write to /dev/full fails for lack of space, so success here would mean that a failed
    // write went unnoticed.
    const TChildResult run = RunProgram(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" -o - > /dev/full"), QStringLiteral(QUILTERY_RENDER_PATH)},
        options);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, QByteArray("quiltery-render: cannot write standard output: No space left on device\n"));
}

// /dev/stdout and /dev/fd/1 lead through /proc to a pipe, which has no name
// of its own: the picture goes into it.
TEST(RenderCliTest, TheStandardOutputsNamesWriteIntoThePipe)
{
    for (const char *name : {"/dev/stdout", "/dev/fd/1"}) {
        TChildOptions options;
        options.Input = "50,50,#FF0000";
        const TChildResult run =
            RunProgram(QStringLiteral("bash"),
                       {QStringLiteral("-c"),
                        QStringLiteral("\"$0\" --size 2x2 -o %1 | od -An -tx1 | head -c 12").arg(QLatin1String(name)),
                        QStringLiteral(QUILTERY_RENDER_PATH)},
                       options);
        EXPECT_EQ(run.Status, 0) << name;
        // A 2x2 picture has 54 + 4 * 4 = 70 bytes, which is 0x46. The output starts with "BM" and
        // then the low bytes of that size. The status above is that of head, the last command, so
        // it is these bytes that prove the picture arrived.
        EXPECT_EQ(run.Out, QByteArray(" 42 4d 46 00")) << name << ": " << run.Err.toStdString();
    }
}

// Names are bytes: one that is not UTF-8 is the file used, never its
// decoding, for the seed file, the output and the working folder alike; and
// messages quote it as coreutils do.
TEST(RenderCliTest, ANameThatIsNotUtf8IsTheFileUsed)
{
    TWorkingFolder folder;
    // The scripts are plain ASCII and spell odd bytes as escapes, which bash turns into bytes
    // inside $'...'. That way no raw byte has to pass through a QString, which could not hold it.
    const auto bash = [](const char *script, const QByteArray &input = {}) {
        TChildOptions options;
        options.Input = input;
        return RunProgram(QStringLiteral("bash"),
                          {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral(QUILTERY_RENDER_PATH)},
                          options);
    };
    // Each folder holds a seed file of each name; only d\xE9's may be read.
    const TChildResult setUp = bash("set -e; mkdir $'d\\xe9' $'d\\xef\\xbf\\xbd'; "
                                    "printf '50,50,#FF0000' > $'d\\xe9/caf\\xe9.txt'; "
                                    "printf '50,50,#00FF00' > $'d\\xef\\xbf\\xbd/caf\\xe9.txt'; "
                                    "printf '50,50,#0000FF' > $'d\\xef\\xbf\\xbd/caf\\xef\\xbf\\xbd.txt'; "
                                    "cp $'d\\xef\\xbf\\xbd/caf\\xef\\xbf\\xbd.txt' $'d\\xe9/'");
    ASSERT_EQ(setUp.Status, 0) << setUp.Err.toStdString();
    // The colour tells which file was opened. Red is the right one; green would mean the folder's
    // name was decoded, and blue the file's name, because a decoded E9 becomes EF BF BD. At size
    // 1x1 the position 50 percent is 0.5, listed as 0.
    const TChildResult run = bash("cd $'d\\xe9' && exec \"$0\" --size 1x1 --list-seeds $'caf\\xe9.txt'");
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QByteArray("0 0 #FF0000 1\n"));
    const TChildResult listed = bash("cd $'d\\xe9' && \"$0\" --size 2x2 -o $'out\\xe9.bmp' $'caf\\xe9.txt' && ls");
    EXPECT_EQ(listed.Status, 0) << listed.Err.toStdString();
    EXPECT_EQ(listed.Out, QByteArray("caf\xE9.txt\ncaf\xEF\xBF\xBD.txt\nout\xE9.bmp\n"));
    // The folder with the decoded name still holds just its two seed files, so the picture did not
    // stray into it.
    EXPECT_EQ(bash("ls $'d\\xef\\xbf\\xbd'").Out, QByteArray("caf\xE9.txt\ncaf\xEF\xBF\xBD.txt\n"));

    const TChildResult missing = bash("cd $'d\\xe9' && exec \"$0\" $'gone\\xe9.txt'");
    EXPECT_EQ(missing.Status, 1);
    // The shell quoting has three pieces: 'gone', then $'\351' with the byte E9 in octal, then
    // '.txt'.
    EXPECT_EQ(missing.Err,
              QByteArray("quiltery-render: cannot read 'gone'$'\\351''.txt': No such file or directory\n"));
    // bash removes these too, because their names cannot be spelled in a QString.
    bash("rm -rf $'d\\xe9' $'d\\xef\\xbf\\xbd'");
}

TEST(RenderCliTest, BadUsageExitsWithTwoAndTheUsage)
{
    // Some of these sit just past a limit: 4294967296 is one above the largest generator state,
    // and 65535x65535 has permitted sides but too large an area. --dots takes no value, and -o
    // does not take one after an equals sign.
    for (const QStringList &arguments :
         {Args({"--size", "10"}), Args({"--size", "70000x1"}), Args({"--size", "65535x65535"}),
          Args({"--size", "-1x5"}), Args({"--metric", "chebyshev"}), Args({"--random-seed", "4294967296"}),
          Args({"--random-seed", "-1"}), Args({"--decimal-separator", ",,"}), Args({"--decimal-separator", ""}),
          Args({"-o"}), Args({"--frobnicate"}), Args({"a.txt", "b.txt"}), Args({"--dots=yes"}), Args({"-o=x.bmp"}),
          Args({"--format", "gif"}), Args({"--format"}), Args({"-o", "a.jpg"}), Args({"-o", "v1.2/quilt.Tiff"})}) {
        const TChildResult run = Render(arguments);
        EXPECT_EQ(run.Status, 2) << arguments.join(u' ').toStdString();
        // As GNU programs say it: the name, what was wrong, the usage, where to read on.
        EXPECT_TRUE(run.Err.startsWith("quiltery-render: ")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains("\nusage: quiltery-render")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.endsWith("\nTry 'quiltery-render --help' for more information.\n"))
            << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

TEST(RenderCliTest, AnOutputNameThatSaysNoFormatOfOursIsRefused)
{
    TWorkingFolder folder;
    WriteBytes(folder.File(QStringLiteral("seeds.txt")), "50,50,#FF0000");
    // The refusal has to come before any output is opened, so no quilt.jpg may exist afterwards.
    const TChildResult jpeg = Render(Args({"--size", "4x4", "-o", "quilt.jpg", "seeds.txt"}));
    EXPECT_EQ(jpeg.Status, 2);
    EXPECT_TRUE(jpeg.Err.startsWith("quiltery-render: the output name \"quilt.jpg\" does not say a format: end it in "
                                    ".bmp, .png or .svg, or give --format bmp|png|svg\n"))
        << jpeg.Err.toStdString();
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("quilt.jpg"))));

    // With --format any name will do, and a name without an extension is a BMP.
    EXPECT_EQ(Render(Args({"--size", "4x4", "--format", "png", "-o", "quilt.jpg", "seeds.txt"})).Status, 0);
    EXPECT_TRUE(ReadBytes(folder.File(QStringLiteral("quilt.jpg"))).startsWith("\x89PNG"));
    // The dot in the folder's name must not count as an extension. If it did, the status would be
    // 2 for an unknown format; 1 shows that the program got as far as opening the output.
    EXPECT_EQ(Render(Args({"--size", "4x4", "-o", "v1.2/../quilt", "seeds.txt"})).Status, 1) << "no folder v1.2";
    EXPECT_EQ(Render(Args({"--size", "4x4", "-o", "quilt", "seeds.txt"})).Status, 0);
    EXPECT_TRUE(ReadBytes(folder.File(QStringLiteral("quilt"))).startsWith("BM"));
}

TEST(RenderCliTest, HelpDescribesEveryOptionAndVersionNamesTheRelease)
{
    const TChildResult help = Render(Args({"--help"}));
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Err.isEmpty());
    EXPECT_TRUE(help.Out.startsWith("usage: quiltery-render [--size WxH]"));
    // Walks the program's own option table, so an option added there without a line in the help
    // fails here. The line must start with two spaces and the name, followed by the value's
    // placeholder if the option takes one.
    for (const TRenderOption &option : RenderOptionTable()) {
        const QString spelled =
            option.Name.toString() + (option.Value.isEmpty() ? QString() : u' ' + option.Value.toString());
        EXPECT_TRUE(help.Out.contains("\n  " + spelled.toUtf8())) << spelled.toStdString();
    }
    // The mark is a plus, as the manual and the window have it.
    EXPECT_TRUE(help.Out.contains("small black plus")) << help.Out.toStdString();
    for (const char *item : {"Exit status:", "Example:"})
        EXPECT_TRUE(help.Out.contains(item)) << item;

    const TChildResult version = Render(Args({"--version"}));
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, QByteArray("quiltery-render " QUILTERY_VERSION "\n"));
}

TEST(RenderCliTest, OptionsEndAtTheDoubleDash)
{
    TWorkingFolder folder;
    // The seed file has the name of an option. Only the double dash before it makes the program
    // read it as a file; otherwise it would switch on the marks and wait for seeds on standard
    // input.
    WriteBytes(folder.File(QStringLiteral("--dots")), "50,50,#123456");
    const TChildResult run = Render(Args({"--list-seeds", "--", "--dots"}));
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QByteArray("255 311 #123456 1\n"));
}

} // namespace
