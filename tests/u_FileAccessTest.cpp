#include "u_Errors.h"
#include "u_FileAccess.h"
#include "u_SourceText.h"

#include "u_TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Name = QStringLiteral("voronoi.bmp");
const QByteArray OldContent("the old picture");

// Runs WriteFileReplacing in a child and returns the failure's message, or
// "ok" when it succeeded.
std::string WriteInChild(const QByteArray &bytes, bool unprivileged, long long fileSizeLimit = -1)
{
    const TChildResult result = RunInChild(
        [&](std::string &report) {
            try {
                WriteFileReplacing(Name, bytes);
                report = "ok";
            } catch (const EQuilteryError &error) {
                report = error.message().toStdString();
            }
            return 0;
        },
        unprivileged, fileSizeLimit);
    EXPECT_EQ(result.status, 0);
    return result.report;
}

std::string CannotCreate(const TWorkingFolder &folder, int error)
{
    return (QStringLiteral("Cannot create file \"") + folder.file(Name) + QStringLiteral("\". ") + SystemErrorText(error)).toStdString();
}

TEST(SystemErrorTextTest, DropsTrailingControlsBlanksAndFullStops)
{
    EXPECT_EQ(SystemErrorText(EACCES), QStringLiteral("Permission denied"));
    EXPECT_EQ(SystemErrorText(ENOENT), QStringLiteral("No such file or directory"));
}

TEST(WriteFileReplacingTest, ReplacesTheContentAndKeepsThePermissions)
{
    TWorkingFolder folder;
    WriteBytes(folder.file(Name), OldContent);
    ::chmod(QFile::encodeName(folder.file(Name)).constData(), 0604);
    WriteFileReplacing(Name, QByteArray("new"));
    EXPECT_EQ(ReadBytes(folder.file(Name)), QByteArray("new"));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(folder.file(Name)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(folder.entries(), QStringList{Name}) << "no temporary file is left";

    WriteFileReplacing(Name, QByteArray());
    EXPECT_EQ(ReadBytes(folder.file(Name)), QByteArray()) << "an empty write still replaces";
}

TEST(WriteFileReplacingTest, AReadOnlyFileCannotBeReplaced)
{
    TWorkingFolder folder;
    WriteBytes(folder.file(Name), OldContent);
    QFile::setPermissions(folder.file(Name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(WriteInChild("new", true), CannotCreate(folder, EACCES));
    EXPECT_EQ(ReadBytes(folder.file(Name)), OldContent);
    EXPECT_EQ(folder.entries(), QStringList{Name});
}

TEST(WriteFileReplacingTest, AFolderOfThatNameIsLeftAlone)
{
    TWorkingFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(Name));
    EXPECT_EQ(WriteInChild("new", false), CannotCreate(folder, EISDIR));
    EXPECT_TRUE(QFileInfo(folder.file(Name)).isDir());
    EXPECT_EQ(folder.entries(), QStringList{Name});
}

TEST(WriteFileReplacingTest, AFolderThatIsNotWritableIsReported)
{
    for (const bool fileExists : {false, true}) {
        TWorkingFolder folder;
        // A file anyone may write, in a folder nobody may write: it is not
        // replaced in place either, so nothing is ever half written.
        if (fileExists) {
            WriteBytes(folder.file(Name), OldContent);
            QFile::setPermissions(folder.file(Name), QFile::Permissions(0x6666));
        }
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        EXPECT_EQ(WriteInChild("new", true), CannotCreate(folder, EACCES)) << "file exists: " << fileExists;
        EXPECT_EQ(folder.entries(), fileExists ? QStringList{Name} : QStringList());
        if (fileExists) {
            EXPECT_EQ(ReadBytes(folder.file(Name)), OldContent);
        }
    }
}

TEST(WriteFileReplacingTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    TWorkingFolder folder;
    WriteBytes(folder.file(Name), OldContent);
    const QByteArray big(100000, 'x');
    for (const long long limit : {0LL, 1LL, 4096LL, 99999LL}) {
        EXPECT_EQ(WriteInChild(big, false, limit), "Stream write error") << "limit " << limit;
        EXPECT_EQ(ReadBytes(folder.file(Name)), OldContent);
        EXPECT_EQ(folder.entries(), QStringList{Name});
    }
    EXPECT_EQ(WriteInChild(big, false, 100000), "ok") << "a write that just fits succeeds";
    EXPECT_EQ(ReadBytes(folder.file(Name)), big);
}

TEST(WriteFileReplacingTest, AWorkingDirectoryThatIsGoneIsReported)
{
    TWorkingFolder folder;
    const QString gone = folder.file(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(gone));
    const TChildResult result = RunInChild(
        [&](std::string &report) {
            if (::chdir(QFile::encodeName(gone).constData()) != 0 || ::rmdir(QFile::encodeName(gone).constData()) != 0)
                return 1;
            try {
                WriteFileReplacing(Name, "new");
                report = "ok";
            } catch (const EQuilteryError &error) {
                report = error.message().toStdString();
            }
            return 0;
        },
        false);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.report.rfind("Cannot create file \"", 0), 0u) << result.report;
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST(ReadWholeFileTest, FailuresCarryTheFullPathAndTheSystemsReason)
{
    TWorkingFolder folder;
    const auto openError = [&](const QString &name) {
        const TChildResult result = RunInChild(
            [&](std::string &report) {
                try {
                    ReadWholeFile(name);
                    report = "ok";
                } catch (const EQuilteryError &error) {
                    report = error.message().toStdString();
                }
                return 0;
            },
            true);
        return result.report;
    };
    const auto expected = [&](const QString &name, int error) {
        return (QStringLiteral("Cannot open file \"") + folder.file(name) + QStringLiteral("\". ") + SystemErrorText(error)).toStdString();
    };

    EXPECT_EQ(openError(QStringLiteral("source.txt")), expected(QStringLiteral("source.txt"), ENOENT));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    EXPECT_EQ(openError(QStringLiteral("folder")), expected(QStringLiteral("folder"), EISDIR));
    WriteBytes(folder.file(QStringLiteral("secret.txt")), "1,2");
    QFile::setPermissions(folder.file(QStringLiteral("secret.txt")), QFile::WriteOwner);
    EXPECT_EQ(openError(QStringLiteral("secret.txt")), expected(QStringLiteral("secret.txt"), EACCES));

    WriteBytes(folder.file(QStringLiteral("ok.txt")), "1,2");
    EXPECT_EQ(ReadWholeFile(QStringLiteral("ok.txt")), QByteArray("1,2"));
}

TEST(WriteSourceFileTest, AFailedWriteKeepsTheOldSourceFile)
{
    TWorkingFolder folder;
    const QString source = QStringLiteral("source.txt");
    WriteBytes(folder.file(source), "50,50\r\n");
    const TChildResult result = RunInChild(
        [&](std::string &report) {
            try {
                WriteSourceFile(source, QString(50000, QChar(u'7')), std::nullopt);
                report = "ok";
            } catch (const EQuilteryError &error) {
                report = error.message().toStdString();
            }
            return 0;
        },
        false, 1000);
    EXPECT_EQ(result.report, "Stream write error");
    EXPECT_EQ(ReadBytes(folder.file(source)), QByteArray("50,50\r\n"));
    EXPECT_EQ(folder.entries(), QStringList{source});
}

} // namespace
