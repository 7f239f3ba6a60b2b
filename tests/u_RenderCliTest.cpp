#include "u_BmpEncoder.h"
#include "u_Raster.h"
#include "u_SeedParser.h"

#include "u_TestSupport.h"

#include <QProcess>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct TRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// With `unprivileged`, a root test runs the renderer as the user nobody
// (root could write any file and read any file).
TRun Render(const QStringList &arguments, const QByteArray &input = {}, bool unprivileged = false)
{
    QProcess process;
    if (unprivileged && ::geteuid() == 0)
        process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                             QStringLiteral("--clear-groups"), QStringLiteral(QUILTERY_RENDER_PATH)}
                                                     + arguments);
    else
        process.start(QStringLiteral(QUILTERY_RENDER_PATH), arguments);
    EXPECT_TRUE(process.waitForStarted(60000)) << process.errorString().toStdString();
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return TRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
}

QStringList Args(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

TEST(RenderCliTest, ListsTheSeedsReadExactly)
{
    const QByteArray text = "50,50,#FF8000\r\n10.5,20,#00FF00,2\r\n-10,110,#0000ff,-0\r\nbad\r\n"
                            "1e9,50,#010203,1e308\r\n0,0,#000000,0.1\r\n1,1,,4.9406564584124654e-324\r\n";
    const TRun run = Render(Args({"--list-seeds"}), text);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("255 311 #FF8000 1\n54 124 #00FF00 2\n-51 684 #0000FF -0\n"
                                  "805032704 311 #010203 1e+308\n0 0 #000000 0.1\n5 6 #000000 5e-324\n"));
    EXPECT_TRUE(run.err.isEmpty());
}

TEST(RenderCliTest, RandomColoursFollowTheGivenGeneratorState)
{
    const TRun run = Render(Args({"--list-seeds", "--random-seed", "4294967295", "--size", "100x200"}),
                            "50,50\r\n25,75\r\n");
    TRandomGenerator generator(4294967295u);
    const auto hex = [](TColor c) {
        return QByteArray::number(RedByte(c) << 16 | GreenByte(c) << 8 | BlueByte(c), 16).rightJustified(6, '0').toUpper();
    };
    const QByteArray first = hex(generator.NextColor());
    const QByteArray second = hex(generator.NextColor());
    EXPECT_EQ(run.out, "50 100 #" + first + " 1\n25 150 #" + second + " 1\n");
}

TEST(RenderCliTest, AFailingLineListsTheSeedsBeforeIt)
{
    const TRun run = Render(Args({"--list-seeds"}), "50,50,#000001\n1e20,50\n60,60,#000002\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, QByteArray("255 311 #000001 1\n"));
    EXPECT_EQ(run.err, QByteArray("Invalid floating point operation.\n"));
}

TEST(RenderCliTest, NoSeedIsNothingToListButNothingToDraw)
{
    TWorkingFolder folder;
    const TRun list = Render(Args({"--list-seeds"}), "a,b\n");
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(list.out.isEmpty());

    const TRun draw = Render({}, "a,b\n");
    EXPECT_EQ(draw.status, 1);
    EXPECT_EQ(draw.err.count('\n'), 1) << draw.err.toStdString();
    EXPECT_TRUE(folder.entries().isEmpty());
}

TEST(RenderCliTest, DrawsTheSamePictureAsTheCore)
{
    TWorkingFolder folder;
    const QString text = QStringLiteral("20,30,#112233\r\n70,60,#445566,1.5\r\n50,90,#778899,0.75\r\n");
    WriteBytes(folder.file(QStringLiteral("seeds.txt")), "\xEF\xBB\xBF" + text.toUtf8());

    TSeedList seeds;
    TRandomGenerator generator(7);
    ReadSeeds(text, TDrawingArea{41, 33}, QChar(u'.'), generator, seeds);
    QImage image;
    Draw(image, 41, 33, seeds, false, true);
    const QByteArray expected = EncodeBmp(image);

    const TRun file = Render(Args({"--size", "41x33", "--metric", "manhattan", "--dots", "seeds.txt"}));
    EXPECT_EQ(file.status, 0) << file.err.toStdString();
    EXPECT_EQ(ReadBytes(folder.file(QStringLiteral("voronoi.bmp"))), expected);

    const TRun toStdout = Render(Args({"--size=41x33", "--metric=manhattan", "--dots", "-o", "-", "seeds.txt"}));
    EXPECT_EQ(toStdout.out, expected);

    const TRun png = Render(Args({"--size", "41x33", "--metric", "manhattan", "--dots", "-o", "Out.PNG", "seeds.txt"}));
    EXPECT_EQ(png.status, 0);
    QImage decoded;
    ASSERT_TRUE(decoded.load(folder.file(QStringLiteral("Out.PNG")), "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image);
}

TEST(RenderCliTest, ZeroSizeWritesAnEmptyFile)
{
    TWorkingFolder folder;
    EXPECT_EQ(Render(Args({"--size", "0x5"}), "50,50").status, 0);
    EXPECT_EQ(ReadBytes(folder.file(QStringLiteral("voronoi.bmp"))), QByteArray());
}

TEST(RenderCliTest, FailuresWriteNoFile)
{
    TWorkingFolder folder;
    WriteBytes(folder.file(QStringLiteral("voronoi.bmp")), "old");
    const TRun overflow = Render({}, "0,0,#FF0000,1e308");
    EXPECT_EQ(overflow.status, 1);
    EXPECT_EQ(overflow.err, QByteArray("Floating point overflow.\n"));
    const TRun invalid = Render({}, "1e20,0");
    EXPECT_EQ(invalid.status, 1);
    EXPECT_EQ(invalid.err, QByteArray("Invalid floating point operation.\n"));
    EXPECT_EQ(ReadBytes(folder.file(QStringLiteral("voronoi.bmp"))), QByteArray("old"));

    const TRun missing = Render(Args({"missing.txt"}));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Cannot open file \"" + folder.file(QStringLiteral("missing.txt")).toUtf8()
                               + "\". No such file or directory.\n");

    const TRun badUtf8 = Render({}, "\xEF\xBB\xBF\xFF");
    EXPECT_EQ(badUtf8.status, 1);
    EXPECT_EQ(badUtf8.err, QByteArray("No mapping for the Unicode character exists in the target multi-byte code page.\n"));
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("voronoi.bmp")});
}

TEST(RenderCliTest, FileTroubleIsReportedAndWritesNothing)
{
    TWorkingFolder folder;
    const auto cannot = [&](const char *what, const QString &name, const char *reason) {
        return QByteArray(what) + " file \"" + folder.file(name).toUtf8() + "\". " + reason + ".\n";
    };
    WriteBytes(folder.file(QStringLiteral("seeds.txt")), "50,50,#FF0000");

    const TRun folderAsSeeds = Render(Args({"."}));
    EXPECT_EQ(folderAsSeeds.status, 1);
    EXPECT_EQ(folderAsSeeds.err, "Cannot open file \"" + folder.path().toUtf8() + "/.\". Is a directory.\n");

    WriteBytes(folder.file(QStringLiteral("secret.txt")), "50,50");
    QFile::setPermissions(folder.file(QStringLiteral("secret.txt")), QFile::WriteOwner);
    const TRun unreadable = Render(Args({"secret.txt"}), {}, true);
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, cannot("Cannot open", QStringLiteral("secret.txt"), "Permission denied"));

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("picture.bmp")));
    const TRun outputIsAFolder = Render(Args({"-o", "picture.bmp", "seeds.txt"}));
    EXPECT_EQ(outputIsAFolder.status, 1);
    EXPECT_EQ(outputIsAFolder.err, cannot("Cannot create", QStringLiteral("picture.bmp"), "Is a directory"));

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("closed")));
    QFile::setPermissions(folder.file(QStringLiteral("closed")), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const TRun closedFolder = Render(Args({"-o", "closed/voronoi.bmp", "seeds.txt"}), {}, true);
    EXPECT_EQ(closedFolder.status, 1);
    EXPECT_EQ(closedFolder.err, cannot("Cannot create", QStringLiteral("closed/voronoi.bmp"), "Permission denied"));
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("closed"))).isEmpty());

    const TRun missingFolder = Render(Args({"-o", "nowhere/voronoi.bmp", "seeds.txt"}));
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_EQ(missingFolder.err, cannot("Cannot create", QStringLiteral("nowhere/voronoi.bmp"), "No such file or directory"));

    EXPECT_EQ(folder.entries(), (QStringList{QStringLiteral("closed"), QStringLiteral("picture.bmp"),
                                             QStringLiteral("secret.txt"), QStringLiteral("seeds.txt")}));
}

TEST(RenderCliTest, SmallAndLongSizes)
{
    TWorkingFolder folder;
    for (const auto &[size, bytes] : {std::pair{"1x1", 58}, {"65535x1", 54 + 4 * 65535}, {"1x65535", 54 + 4 * 65535}}) {
        const TRun run = Render(Args({"--size", size, "-o", "-"}), "50,50,#FF0000\r\n0,0,#00FF00,0.5");
        EXPECT_EQ(run.status, 0) << size;
        EXPECT_EQ(run.out.size(), bytes) << size;
    }
}

TEST(RenderCliTest, AnImageThatCannotBeAllocatedIsAnError)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    TWorkingFolder folder;
    // 16384 x 16384 is within the limits, but not within 400 MB of address space.
    QProcess shell;
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("ulimit -v 400000; exec \"$0\" --size 16384x16384"),
                                         QStringLiteral(QUILTERY_RENDER_PATH)});
    shell.write("50,50,#FF0000");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 1);
    EXPECT_EQ(shell.readAllStandardError(), QByteArray("Out of memory.\n"));
    EXPECT_TRUE(folder.entries().isEmpty());
}

TEST(RenderCliTest, AReaderThatGoesAwayIsAWriteError)
{
    TWorkingFolder folder;
    // head takes one byte of the 16 MB picture and leaves.
    QProcess shell;
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" --size 2000x2000 -o - 2> err.txt | head -c 1 > /dev/null; exit \"${PIPESTATUS[0]}\""),
                 QStringLiteral(QUILTERY_RENDER_PATH)});
    shell.write("50,50,#FF0000");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 1) << "exit status 1, not death by SIGPIPE (141)";
    EXPECT_EQ(ReadBytes(folder.file(QStringLiteral("err.txt"))), QByteArray("Stream write error.\n"));
}

TEST(RenderCliTest, TheDecimalSeparatorIsAnOption)
{
    const TRun comma = Render(Args({"--list-seeds", "--decimal-separator", ","}), "\"1,5\",20,#000000\n");
    EXPECT_EQ(comma.out, QByteArray("8 124 #000000 1\n"));
    const TRun fullStop = Render(Args({"--list-seeds"}), "\"1,5\",20,#000000\n");
    EXPECT_TRUE(fullStop.out.isEmpty());
}

TEST(RenderCliTest, BadUsageExitsWithTwoAndTheUsage)
{
    for (const QStringList &arguments :
         {Args({"--size", "10"}), Args({"--size", "70000x1"}), Args({"--size", "65535x65535"}), Args({"--size", "-1x5"}),
          Args({"--metric", "chebyshev"}), Args({"--random-seed", "4294967296"}), Args({"--random-seed", "-1"}),
          Args({"--decimal-separator", ",,"}), Args({"--decimal-separator", ""}), Args({"-o"}), Args({"--frobnicate"}),
          Args({"a.txt", "b.txt"}), Args({"--dots=yes"})}) {
        const TRun run = Render(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains("usage: quiltery-render")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    const TRun help = Render(Args({"--help"}));
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("usage: quiltery-render [--size WxH]"));
}

} // namespace
