// Real write failures, provoked in the programs themselves: a preloaded shim
// that fails write() part way with ENOSPC or EIO (or takes nothing), or
// fails fsync. After every failure the old file must be byte-identical, no
// temporary file may be left, and the message is "Stream write error".

#include "u_TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct TFailure
{
    long long after;
    const char *errnoName;
    bool zero;
    bool fsync;
};

void PrintTo(const TFailure &f, std::ostream *os)
{
    *os << "after " << f.after << " bytes, " << f.errnoName << (f.zero ? ", then writes of 0" : "")
        << (f.fsync ? ", failing fsync" : "");
}

struct TRun
{
    int status = -1;
    QByteArray err;
};

TRun RunWithFailure(const QString &program, const QStringList &arguments, const TFailure &failure,
                    const QByteArray &input = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILTERY_WRITE_FAIL_SHIM));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    environment.insert(QStringLiteral("QUILTERY_FAIL_AFTER"), QString::number(failure.after));
    environment.insert(QStringLiteral("QUILTERY_FAIL_ERRNO"), QString::fromLatin1(failure.errnoName));
    if (failure.zero)
        environment.insert(QStringLiteral("QUILTERY_FAIL_ZERO"), QStringLiteral("1"));
    if (failure.fsync)
        environment.insert(QStringLiteral("QUILTERY_FAIL_FSYNC"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return TRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

const long long BmpSize = 54 + 4LL * 510 * 622;

class PictureWriteFailureTest : public testing::TestWithParam<TFailure>
{};

TEST_P(PictureWriteFailureTest, LeavesTheOldPictureAndNoTemporaryFile)
{
    TWorkingFolder folder;
    const QByteArray old("an older picture");
    WriteBytes(folder.file(QStringLiteral("voronoi.bmp")), old);
    const TRun run = RunWithFailure(QStringLiteral(QUILTERY_RENDER_PATH), {QStringLiteral("--random-seed"), QStringLiteral("1")},
                                    GetParam(), "50,50\r\n20,30,#102030,2\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QByteArray("Stream write error.\n"));
    EXPECT_EQ(ReadBytes(folder.file(QStringLiteral("voronoi.bmp"))), old);
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("voronoi.bmp")});
}

INSTANTIATE_TEST_SUITE_P(Failures, PictureWriteFailureTest,
                         testing::Values(TFailure{0, "ENOSPC", false, false}, TFailure{1, "EIO", false, false},
                                         TFailure{54, "ENOSPC", false, false}, TFailure{4096, "EIO", false, false},
                                         TFailure{BmpSize - 1, "ENOSPC", false, false},
                                         TFailure{100000, "ENOSPC", true, false},
                                         TFailure{BmpSize - 1, "ENOSPC", true, false},
                                         TFailure{BmpSize, "EIO", false, true}));

TEST(PictureWriteFailureTest, AWriteThatJustFitsSucceeds)
{
    TWorkingFolder folder;
    const TRun run = RunWithFailure(QStringLiteral(QUILTERY_RENDER_PATH), {}, TFailure{BmpSize, "ENOSPC", false, false},
                                    "50,50,#FF0000");
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(ReadBytes(folder.file(QStringLiteral("voronoi.bmp"))).size(), BmpSize);
}

class SourceWriteFailureTest : public testing::TestWithParam<TFailure>
{};

TEST_P(SourceWriteFailureTest, LeavesTheOldSeedTextAndNoTemporaryFile)
{
    TWorkingFolder folder;
    const QByteArray old("\xFF\xFE" "5\0" "0\0" ",\0" "5\0" "0\0", 12);
    WriteBytes(folder.file(QStringLiteral("source.txt")), old);
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "12.5,40,#A0B0C0,1.25\r\n";
    for (const char *encoding : {"legacy", "utf8", "utf16le", "utf16be"}) {
        const TRun run = RunWithFailure(QStringLiteral(QUILTERY_SOURCE_WRITE_TOOL),
                                        {QStringLiteral("source.txt"), QString::fromLatin1(encoding)}, GetParam(), text);
        EXPECT_EQ(run.status, 1) << encoding;
        EXPECT_EQ(run.err, QByteArray("Stream write error.\n")) << encoding;
        EXPECT_EQ(ReadBytes(folder.file(QStringLiteral("source.txt"))), old) << encoding;
        EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("source.txt")}) << encoding;
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, SourceWriteFailureTest,
                         testing::Values(TFailure{0, "ENOSPC", false, false}, TFailure{2, "EIO", false, false},
                                         TFailure{3, "ENOSPC", false, false}, TFailure{40000, "EIO", false, false},
                                         TFailure{65000, "ENOSPC", true, false},
                                         TFailure{1LL << 30, "EIO", false, true}));

} // namespace
