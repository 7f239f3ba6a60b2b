// Real write failures, provoked in the programs themselves: a preloaded shim
// that fails write() part way with ENOSPC or EIO (or takes nothing), fails
// fsync, refuses unnamed files or stalls a write until a signal comes. After
// every failure the old file must be byte-identical and no temporary file may
// be left; the message names the file and the reason.

#include "u_ChildProcess.h"
#include "u_TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TFailure
{
    // Bytes that still reach regular files, counted over the whole run of the program and not per
    // file.
    long long After;
    const char *ErrnoName;
    // When set, writes past the budget report 0 bytes and no error, so ErrnoName has no effect on
    // them.
    bool Zero;
    bool Fsync;
};

void PrintTo(const TFailure &f, std::ostream *os)
{
    *os << "after " << f.After << " bytes, " << f.ErrnoName << (f.Zero ? ", then writes of 0" : "")
        << (f.Fsync ? ", failing fsync" : "");
}

// Runs the program with the shim preloaded and set up for this failure. Each run is a new process,
// so the shim's byte count starts at zero again.
TChildResult RunWithFailure(const QString &program, const QStringList &arguments, const TFailure &failure,
                            const QByteArray &input = {})
{
    TChildOptions options;
    options.Input = input;
    // AddressSanitizer wants its runtime loaded first and would stop a sanitized program at
    // startup because of the preloaded shim; the option turns that check off.
    options.Environment = {{"LD_PRELOAD", QUILTERY_WRITE_FAIL_SHIM},
                           {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                           {"QUILTERY_FAIL_AFTER", QByteArray::number(failure.After)},
                           {"QUILTERY_FAIL_ERRNO", failure.ErrnoName}};
    // The shim looks only at whether this variable and the fsync one exist, so a value of "0"
    // would switch the failure on too. They are therefore left out unless wanted.
    if (failure.Zero)
        options.Environment.emplace_back("QUILTERY_FAIL_ZERO", "1");
    if (failure.Fsync)
        options.Environment.emplace_back("QUILTERY_FAIL_FSYNC", "1");
    return RunProgram(program, arguments, options);
}

// The header's 54 bytes and 4 bytes for each of 510 x 622 pixels, 1268934 in all. The budgets just
// below and at the full size depend on it, so it must follow any change of the picture's format or
// size.
const long long BmpSize = 54 + 4LL * 510 * 622;

class PictureWriteFailureTest : public testing::TestWithParam<TFailure>
{};

TEST_P(PictureWriteFailureTest, LeavesTheOldPictureAndNoTemporaryFile)
{
    TWorkingFolder folder;
    const QByteArray old("an older picture");
    WriteBytes(folder.File(QStringLiteral("voronoi.bmp")), old);
    const TChildResult run =
        RunWithFailure(QStringLiteral(QUILTERY_RENDER_PATH), {QStringLiteral("--random-seed"), QStringLiteral("1")},
                       GetParam(), "50,50\r\n20,30,#102030,2\r\n");
    EXPECT_EQ(run.Status, 1);
    // The file as the user named it, and why: the system's reason for the
    // failed write or sync, or that it took nothing.
    const TFailure &failure = GetParam();
    // Zero is asked first because those cases also carry an errno name, which the program never
    // gets to see. The fsync case is named EIO to agree with the error the shim reports for a
    // sync.
    const QByteArray reason = failure.Zero                             ? "The system took none of the bytes"
                              : QByteArray(failure.ErrnoName) == "EIO" ? "Input/output error"
                                                                       : "No space left on device";
    EXPECT_EQ(run.Err, "quiltery-render: cannot write 'voronoi.bmp': " + reason + '\n');
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("voronoi.bmp"))), old);
    // Comparing the whole list also catches a leftover under any other name, hidden ones included
    // if Entries lists them.
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("voronoi.bmp")});
}

// The budgets stop the write before the first byte, after one byte, right behind the header, among
// the pixels and one byte short of the end. In the last case every byte fits and only the sync
// fails, so success may not be reported before the sync has been checked.
INSTANTIATE_TEST_SUITE_P(Failures, PictureWriteFailureTest,
                         testing::Values(TFailure{0, "ENOSPC", false, false}, TFailure{1, "EIO", false, false},
                                         TFailure{54, "ENOSPC", false, false}, TFailure{4096, "EIO", false, false},
                                         TFailure{BmpSize - 1, "ENOSPC", false, false},
                                         TFailure{100000, "ENOSPC", true, false},
                                         TFailure{BmpSize - 1, "ENOSPC", true, false},
                                         TFailure{BmpSize, "EIO", false, true}));

// The counterpart of the BmpSize - 1 cases: a budget of exactly the file's size is used up by the
// last byte, and no further write comes that could fail.
TEST(PictureWriteFailureTest, AWriteThatJustFitsSucceeds)
{
    TWorkingFolder folder;
    const TChildResult run = RunWithFailure(QStringLiteral(QUILTERY_RENDER_PATH), {},
                                            TFailure{BmpSize, "ENOSPC", false, false}, "50,50,#FF0000");
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("voronoi.bmp"))).size(), BmpSize);
}

TEST(PictureWriteFailureTest, ShortWritesAreContinued)
{
    TWorkingFolder folder;
    const QByteArray seeds = "50,50,#FF0000\r\n20,30,#102030,2\r\n";
    TChildOptions plain;
    plain.Input = seeds;
    // The picture to compare with is written without the shim and under its own name, so the runs
    // below leave it alone. Without it the comparisons would mean nothing, hence the ASSERT.
    ASSERT_EQ(
        RunProgram(QStringLiteral(QUILTERY_RENDER_PATH), {QStringLiteral("-o"), QStringLiteral("whole.bmp")}, plain)
            .Status,
        0);
    // 1000 and 4099 bytes at a time: the header and the rows are cut at every
    // place, inside a row and between them.
    for (const char *step : {"1000", "4099"}) {
        TChildOptions options;
        options.Input = seeds;
        options.Environment = {{"LD_PRELOAD", QUILTERY_WRITE_FAIL_SHIM},
                               {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                               {"QUILTERY_SHORT_WRITES", step}};
        const TChildResult run = RunProgram(QStringLiteral(QUILTERY_RENDER_PATH), {}, options);
        EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
        EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("voronoi.bmp"))),
                  ReadBytes(folder.File(QStringLiteral("whole.bmp"))))
            << step;
    }
}

class SourceWriteFailureTest : public testing::TestWithParam<TFailure>
{};

TEST_P(SourceWriteFailureTest, LeavesTheOldSeedTextAndNoTemporaryFile)
{
    TWorkingFolder folder;
    // "50,50" in UTF-16LE with its byte order mark, 2 + 5 x 2 = 12 bytes. The length is given
    // because the text contains zero bytes. The literal is in pieces because an escape takes in
    // the digits after it: "\0" followed by "0" would become one octal escape, and "\xFE" followed
    // by "5" one hex escape.
    const QByteArray old("\xFF\xFE"
                         "5\0"
                         "0\0"
                         ",\0"
                         "5\0"
                         "0\0",
                         12);
    WriteBytes(folder.File(QStringLiteral("source.txt")), old);
    // 3000 lines of 22 bytes make 66000 bytes of input, more than the largest write budget that is
    // meant to run out, 65000. Shortening the text could let that case succeed.
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "12.5,40,#A0B0C0,1.25\r\n";
    // The old file is checked after each encoding, so every round starts from the same untouched
    // source.txt.
    for (const char *encoding : {"legacy", "utf8", "utf16le", "utf16be"}) {
        const TChildResult run =
            RunWithFailure(QStringLiteral(QUILTERY_SOURCE_WRITE_TOOL),
                           {QStringLiteral("source.txt"), QString::fromLatin1(encoding)}, GetParam(), text);
        EXPECT_EQ(run.Status, 1) << encoding;
        // This message is the same for every failure, unlike the picture's, which names the file
        // and the reason.
        EXPECT_EQ(run.Err, QByteArray("Stream write error.\n")) << encoding;
        EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("source.txt"))), old) << encoding;
        EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("source.txt")}) << encoding;
    }
}

// The small budgets cut within the first bytes and the middle ones inside the text. 1 << 30 is far
// beyond the text's size, so there only the failing sync can stop the run.
INSTANTIATE_TEST_SUITE_P(Failures, SourceWriteFailureTest,
                         testing::Values(TFailure{0, "ENOSPC", false, false}, TFailure{2, "EIO", false, false},
                                         TFailure{3, "ENOSPC", false, false}, TFailure{40000, "EIO", false, false},
                                         TFailure{65000, "ENOSPC", true, false},
                                         TFailure{1LL << 30, "EIO", false, true}));

} // namespace

namespace {

// SIGINT, SIGTERM or SIGHUP while the picture is being written, with the
// unnamed temporary file or, as on FUSE, a named one: the run ends by that
// signal and leaves the old picture and nothing else.
struct TInterruption
{
    int Signal;
    // False makes the shim refuse O_TMPFILE, so the program has to fall back on a file with a
    // name.
    bool Unnamed;
};

void PrintTo(const TInterruption &c, std::ostream *os)
{
    *os << strsignal(c.Signal) << (c.Unnamed ? ", unnamed file" : ", named file");
}

class InterruptedWriteTest : public testing::TestWithParam<TInterruption>
{};

TEST_P(InterruptedWriteTest, EndsByTheSignalAndLeavesNothing)
{
    const TInterruption &c = GetParam();
    TWorkingFolder folder;
    // The seeds and the stall marker live in a second folder, so that the first holds nothing but
    // the picture and the program's own temporary file when its entries are counted.
    QTemporaryDir outside;
    const QByteArray old("an older picture");
    WriteBytes(folder.File(QStringLiteral("voronoi.bmp")), old);
    QByteArray seeds = QFile::encodeName(outside.filePath(QStringLiteral("seeds.txt")));
    WriteBytes(QFile::decodeName(seeds), "50,50\r\n20,30,#102030,2\r\n");
    const QByteArray stalled = QFile::encodeName(outside.filePath(QStringLiteral("stalled")));

    // The test's environment, with these set in place of what it has.
    std::vector<QByteArray> environment;
    // Inherited entries are dropped rather than followed by new ones, since with a name given
    // twice getenv commonly finds the first. Dropping all QUILTERY_ variables also keeps other
    // failures out of this run.
    for (char **variable = environ; *variable; ++variable) {
        const QByteArray entry(*variable);
        if (!entry.startsWith("LD_PRELOAD=") && !entry.startsWith("ASAN_OPTIONS=") && !entry.startsWith("QUILTERY_"))
            environment.push_back(entry);
    }
    environment.push_back("LD_PRELOAD=" QUILTERY_WRITE_FAIL_SHIM);
    environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    environment.push_back("QUILTERY_STALL_WRITES=" + stalled);
    if (!c.Unnamed)
        environment.push_back("QUILTERY_NO_TMPFILE=1");
    // These pointers lead into the byte arrays of environment, which must stay alive and unchanged
    // until the spawn. The list ends with a null pointer, as argv does.
    std::vector<char *> envp;
    for (QByteArray &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    QByteArray program(QUILTERY_RENDER_PATH);
    QByteArray option("--random-seed"), state("1");
    char *argv[] = {program.data(), option.data(), state.data(), seeds.data(), nullptr};
    pid_t pid = 0;
    // Started directly because the test needs the process id while the program is still running.
    ASSERT_EQ(::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, envp.data()), 0);

    bool writing = false;
    // Waits up to 600 x 50 ms, 30 seconds, for the marker the shim creates just before it stalls
    // the first write. From then on the program is held inside that write, so the signal arrives
    // while the picture is incomplete.
    for (int tries = 0; tries < 600 && !writing; ++tries) {
        writing = QFileInfo::exists(QFile::decodeName(stalled));
        if (!writing)
            ::usleep(50000);
    }
    // Not an ASSERT: leaving here would skip the kill and the wait and leave the child behind.
    EXPECT_TRUE(writing) << "the write never started";
    // Listed before the signal is sent, while the temporary file still exists.
    const QStringList during = folder.Entries();
    ::kill(pid, c.Signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // An unnamed file has no entry, so only the old picture shows; a named one makes it two. This
    // proves that the intended kind of file was really in use.
    EXPECT_EQ(during.size(), c.Unnamed ? 1 : 2) << during.join(u' ').toStdString();
    // The program must die of the signal itself; catching it and exiting with a status such as 128
    // + 15 would not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << "status " << status;
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("voronoi.bmp")});
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("voronoi.bmp"))), old);
}

// A named file has to be removed in answer to each of the three signals, while an unnamed one
// disappears with the process.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWriteTest,
                         testing::Values(TInterruption{SIGTERM, false}, TInterruption{SIGINT, false},
                                         TInterruption{SIGHUP, false}, TInterruption{SIGTERM, true}));

} // namespace
