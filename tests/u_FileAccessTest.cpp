/*
 * Checks what replacing, reading and source-writing calls do to real files, by looking at content,
 * mode, owner, file type, ACL and the names left in the folder. A test on files sets up a
 * TWorkingFolder, prepares the old file and its rights, makes the call and then inspects the
 * result. That folder is also the current directory, so a relative name given to a call and the
 * matching folder.File path mean the same file. Calls that need another user, a size limit or a
 * lost working directory run in a child process, whose outcome comes back as "ok" or the error's
 * message.
 */
#include "io/u_FileAccess.h"
#include "base/u_Errors.h"
#include "io/u_FileReplacement.h"
#include "io/u_SourceFile.h"
#include "text/u_SourceText.h"

#include "u_ChildProcess.h"
#include "u_TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The calls under test take native bytes and folder.File takes a QString, so the name is kept in
// both forms, the second derived from the first.
const QByteArray Name = "voronoi.bmp";
const QString NameText = QString::fromLatin1(Name);
const QByteArray OldContent("the old picture");

// Runs WriteFileReplacing in a child and returns the failure's message, or
// "ok" when it succeeded.
std::string WriteInChild(const QByteArray &bytes, bool asNobody, long long fileSizeLimit = -1)
{
    // User and size limit belong to the child process, so the test itself keeps its rights and can
    // still read the folder afterwards.
    TChildOptions options;
    options.AsNobody = asNobody;
    options.FileSizeLimit = fileSizeLimit;
    return OutcomeInChild([&] { WriteFileReplacing(Name, bytes); }, options);
}

// The message names the full path although the call was given a relative name, and ends without a
// full stop: for EACCES it closes with "Permission denied".
std::string CannotCreate(const TWorkingFolder &folder, int error)
{
    return (QStringLiteral("Cannot create file \"") + folder.File(NameText) + QStringLiteral("\". ")
            + SystemErrorText(error))
        .toStdString();
}

TEST(SystemErrorTextTest, DropsTrailingControlsBlanksAndFullStops)
{
    EXPECT_EQ(SystemErrorText(EACCES), QStringLiteral("Permission denied"));
    EXPECT_EQ(SystemErrorText(ENOENT), QStringLiteral("No such file or directory"));
}

TEST(WriteFileReplacingTest, ReplacesTheContentAndKeepsThePermissions)
{
    TWorkingFolder folder;
    WriteBytes(folder.File(NameText), OldContent);
    ::chmod(QFile::encodeName(folder.File(NameText)).constData(), 0604);
    WriteFileReplacing(Name, QByteArray("new"));
    EXPECT_EQ(ReadBytes(folder.File(NameText)), QByteArray("new"));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.File(NameText)).constData(), &info), 0);
    // A new file under the common umask 022 would get 0644, so finding 0604 shows that the mode
    // was taken from the old file.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(folder.Entries(), QStringList{NameText}) << "no temporary file is left";

    WriteFileReplacing(Name, QByteArray());
    EXPECT_EQ(ReadBytes(folder.File(NameText)), QByteArray()) << "an empty write still replaces";
}

TEST(WriteFileReplacingTest, AReadOnlyFileCannotBeReplaced)
{
    TWorkingFolder folder;
    WriteBytes(folder.File(NameText), OldContent);
    QFile::setPermissions(folder.File(NameText), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Run as nobody because permission bits do not stop root.
    EXPECT_EQ(WriteInChild("new", true), CannotCreate(folder, EACCES));
    EXPECT_EQ(ReadBytes(folder.File(NameText)), OldContent);
    EXPECT_EQ(folder.Entries(), QStringList{NameText});
}

TEST(WriteFileReplacingTest, AFolderOfThatNameIsLeftAlone)
{
    TWorkingFolder folder;
    ASSERT_TRUE(QDir(folder.Path()).mkdir(NameText));
    // The system's reason must be that the name is a directory, and the listing below shows that
    // the attempt leaves nothing beside it.
    EXPECT_EQ(WriteInChild("new", false), CannotCreate(folder, EISDIR));
    EXPECT_TRUE(QFileInfo(folder.File(NameText)).isDir());
    EXPECT_EQ(folder.Entries(), QStringList{NameText});
}

TEST(WriteFileReplacingTest, AFolderThatIsNotWritableIsReported)
{
    for (const bool fileExists : {false, true}) {
        TWorkingFolder folder;
        // A file anyone may write, in a folder nobody may write: it is not
        // replaced in place either, so nothing is ever half written.
        if (fileExists) {
            WriteBytes(folder.File(NameText), OldContent);
            // QFile::Permissions uses one hex digit each for owner, user, group and other, so
            // 0x6666 is mode 0666.
            QFile::setPermissions(folder.File(NameText), QFile::Permissions(0x6666));
        }
        // This is mode 0505: names in the folder can still be looked up, but none can be added,
        // renamed or removed. It has to come after the file is written, since an ordinary owner
        // could no longer create one.
        QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        EXPECT_EQ(WriteInChild("new", true), CannotCreate(folder, EACCES)) << "file exists: " << fileExists;
        EXPECT_EQ(folder.Entries(), fileExists ? QStringList{NameText} : QStringList());
        if (fileExists) {
            EXPECT_EQ(ReadBytes(folder.File(NameText)), OldContent);
        }
    }
}

TEST(WriteFileReplacingTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    TWorkingFolder folder;
    WriteBytes(folder.File(NameText), OldContent);
    const QByteArray big(100000, 'x');
    // A file size limit stands in for the full disk. With 100,000 bytes to write, 0 refuses the
    // very first byte, 1 and 4096 stop part way, and 99,999 lacks room for the last byte only.
    for (const long long limit : {0LL, 1LL, 4096LL, 99999LL}) {
        EXPECT_EQ(WriteInChild(big, false, limit), "Stream write error") << "limit " << limit;
        EXPECT_EQ(ReadBytes(folder.File(NameText)), OldContent);
        EXPECT_EQ(folder.Entries(), QStringList{NameText});
    }
    EXPECT_EQ(WriteInChild(big, false, 100000), "ok") << "a write that just fits succeeds";
    EXPECT_EQ(ReadBytes(folder.File(NameText)), big);
}

TEST(WriteFileReplacingTest, AWorkingDirectoryThatIsGoneIsReported)
{
    TWorkingFolder folder;
    const QString gone = folder.File(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(gone));
    // Both the chdir and the rmdir happen in the child, so the test process keeps a valid current
    // directory.
    const std::string outcome = OutcomeInChild([&] {
        if (::chdir(QFile::encodeName(gone).constData()) != 0 || ::rmdir(QFile::encodeName(gone).constData()) != 0)
            throw EQuilteryError(QStringLiteral("cannot remove the working directory"));
        WriteFileReplacing(Name, "new");
    });
    // Only the start of the message is compared: rfind with position 0 gives 0 when the text
    // begins so, and npos otherwise.
    EXPECT_EQ(outcome.rfind("Cannot create file \"", 0), 0u) << outcome;
    EXPECT_FALSE(QFileInfo::exists(gone));
}

struct stat StatOf(const QString &path)
{
    struct stat info
    {};
    // lstat describes a symbolic link itself, not its target, which the link tests depend on. A
    // failure is recorded but does not stop the caller, which then gets a zeroed struct; ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// A device node in the test folder, the same device as /dev/null or /dev/full;
// false where nodes cannot be made (no CAP_MKNOD).
bool MakeDevice(const QString &path, unsigned minor)
{
    // Major number 1 holds Linux's memory devices, where minor 3 is null and 7 is full.
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

TEST(WriteFileReplacingTest, ADeviceIsWrittenIntoNotReplaced)
{
    TWorkingFolder folder;
    if (!MakeDevice(folder.File(NameText), 3))
        GTEST_SKIP() << "device nodes cannot be made here";
    WriteFileReplacing(Name, QByteArray("picture"));
    const struct stat null = StatOf(folder.File(NameText));
    EXPECT_TRUE(S_ISCHR(null.st_mode)) << "still the device";
    // The type alone would not tell one character device from another; the device number shows it
    // is still the null device.
    EXPECT_EQ(null.st_rdev, makedev(1, 3));
    EXPECT_EQ(folder.Entries(), QStringList{NameText}) << "no temporary file is left";

    // A device that refuses the bytes is a write error, reported.
    const QByteArray full = "full";
    ASSERT_TRUE(MakeDevice(folder.File(QStringLiteral("full")), 7));
    // Writing to this device fails with ENOSPC, so it must give the same message as the size limit
    // above. FAIL covers the case where nothing is thrown.
    try {
        WriteFileReplacing(full, QByteArray("picture"));
        FAIL() << "a full device took the picture";
    } catch (const EQuilteryError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Stream write error"));
    }
    EXPECT_TRUE(S_ISCHR(StatOf(folder.File(QStringLiteral("full"))).st_mode));
}

TEST(WriteFileReplacingTest, AFifoGivesItsReaderTheBytes)
{
    TWorkingFolder folder;
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.File(NameText)).constData(), 0600), 0);
    const QByteArray picture(300000, 'p'); // more than a pipe holds at once
    QByteArray received;
    // Opening one end of a FIFO blocks until the other end is opened, and a full pipe blocks the
    // writer until someone reads. The reader therefore needs its own thread, started before the
    // write.
    std::thread reader([&] { received = ReadBytes(folder.File(NameText)); });
    WriteFileReplacing(Name, picture);
    // The join must come before received is looked at, because the thread fills it by reference.
    reader.join();
    EXPECT_EQ(received, picture);
    EXPECT_TRUE(S_ISFIFO(StatOf(folder.File(NameText)).st_mode)) << "still the FIFO";
    EXPECT_EQ(folder.Entries(), QStringList{NameText});
}

TEST(WriteFileReplacingTest, ASymbolicLinkStaysAndItsTargetIsReplaced)
{
    TWorkingFolder folder;
    const QString target = QStringLiteral("target.bmp");
    WriteBytes(folder.File(target), OldContent);
    // The relative target is resolved from the link's own folder. Renaming a new file onto the
    // link's name would turn the link into a regular file, which the S_ISLNK check would catch.
    ASSERT_EQ(::symlink("target.bmp", QFile::encodeName(folder.File(NameText)).constData()), 0);
    WriteFileReplacing(Name, QByteArray("new"));
    EXPECT_TRUE(S_ISLNK(StatOf(folder.File(NameText)).st_mode));
    EXPECT_EQ(ReadBytes(folder.File(target)), QByteArray("new"));
}

TEST(WriteFileReplacingTest, AHardLinkKeepsTheOldContent)
{
    TWorkingFolder folder;
    const QString other = QStringLiteral("other.bmp");
    WriteBytes(folder.File(NameText), OldContent);
    // Both names now share one inode. Writing into that inode would change both, so different
    // contents afterwards show that a new file took over the name.
    ASSERT_EQ(
        ::link(QFile::encodeName(folder.File(NameText)).constData(), QFile::encodeName(folder.File(other)).constData()),
        0);
    WriteFileReplacing(Name, QByteArray("new"));
    EXPECT_EQ(ReadBytes(folder.File(NameText)), QByteArray("new"));
    EXPECT_EQ(ReadBytes(folder.File(other)), OldContent) << "the other name is the old file";
}

TEST(WriteFileReplacingTest, RootKeepsTheOwnerAndGroupOfAnothersFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TWorkingFolder folder;
    WriteBytes(folder.File(NameText), OldContent);
    const QByteArray native = QFile::encodeName(folder.File(NameText));
    ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(native.constData(), 0640), 0);
    // A file created by root starts out as root's, so the replacement must be given to 65534 to
    // pass the checks below.
    WriteFileReplacing(Name, QByteArray("new"));
    const struct stat info = StatOf(folder.File(NameText));
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(folder.File(NameText)), QByteArray("new"));
}

TEST(ReadWholeFileTest, FailuresCarryTheFullPathAndTheSystemsReason)
{
    TWorkingFolder folder;
    TChildOptions asNobody;
    asNobody.AsNobody = true;
    // The child's outcome is what counts here, so the bytes that were read are dropped.
    const auto openError = [&](const QString &name) {
        return OutcomeInChild([&] { ReadWholeFile(QFile::encodeName(name)); }, asNobody);
    };
    const auto expected = [&](const QString &name, int error) {
        return (QStringLiteral("Cannot open file \"") + folder.File(name) + QStringLiteral("\". ")
                + SystemErrorText(error))
            .toStdString();
    };

    EXPECT_EQ(openError(QStringLiteral("source.txt")), expected(QStringLiteral("source.txt"), ENOENT));
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("folder")));
    // Linux lets a folder be opened for reading and refuses only the read, yet the failure must
    // still be worded as one of opening.
    EXPECT_EQ(openError(QStringLiteral("folder")), expected(QStringLiteral("folder"), EISDIR));
    WriteBytes(folder.File(QStringLiteral("secret.txt")), "1,2");
    // Mode 0200 has no read bit, so the read is refused even where the child is still the file's
    // owner.
    QFile::setPermissions(folder.File(QStringLiteral("secret.txt")), QFile::WriteOwner);
    EXPECT_EQ(openError(QStringLiteral("secret.txt")), expected(QStringLiteral("secret.txt"), EACCES));

    WriteBytes(folder.File(QStringLiteral("ok.txt")), "1,2");
    EXPECT_EQ(ReadWholeFile("ok.txt"), QByteArray("1,2"));
}

TEST(WriteSourceFileTest, AFailedWriteKeepsTheOldSourceFile)
{
    TWorkingFolder folder;
    const QByteArray source = "source.txt";
    WriteBytes(folder.File(QStringLiteral("source.txt")), "50,50\r\n");
    TChildOptions smallDisk;
    smallDisk.FileSizeLimit = 1000;
    // Each of the 50,000 characters takes at least one byte, far over the limit of 1,000, so the
    // write fails before it is complete.
    EXPECT_EQ(OutcomeInChild([&] { WriteSourceFile(source, QString(50000, QChar(u'7')), std::nullopt); }, smallDisk),
              "Stream write error");
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("source.txt"))), QByteArray("50,50\r\n"));
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("source.txt")});
}

} // namespace

namespace {

// The returned bytes live until the end of the full expression, so constData() may be passed
// straight to a system call but not kept.
QByteArray Native(const QString &path) { return QFile::encodeName(path); }

// A symbolic link in a world-writable sticky folder, as another user could
// plant one in /tmp to aim root's write at a file of root's: followed only
// when the follower (root here) or the folder's owner owns it, dangling or
// not; otherwise nothing anywhere is written.
TEST(WriteFileReplacingTest, InAStickyFolderOnlyTrustedLinksAreFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users can only be made by root";
    struct TCase
    {
        const char *Name;
        uid_t LinkOwner;
        uid_t FolderOwner;
        bool Followed;
    };
    // The writer is root, user 0. In the first row the link's owner 65534 is neither the writer
    // nor the folder's owner 0, so it is refused; the second matches the folder's owner, and the
    // third matches both.
    const TCase cases[] = {
        {"another user's link", 65534, 0, false},
        {"the folder owner's link", 65534, 65534, true},
        {"the follower's own link", 0, 0, true},
    };
    for (const TCase &c : cases) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (dangling ? ", dangling" : ""));
            TWorkingFolder folder;
            ASSERT_EQ(::mkdir("private", 0700), 0);
            const QString secret = folder.File(QStringLiteral("private/secret"));
            WriteBytes(secret, "root's own");
            ASSERT_EQ(::chmod(Native(secret).constData(), 0600), 0);
            ASSERT_EQ(::mkdir("tmp", 0777), 0);
            // The umask takes bits away from mkdir's mode, so chmod is needed to get exactly
            // 01777; without the sticky and world-writable bits the refusal would not be tested.
            ASSERT_EQ(::chmod("tmp", 01777), 0);
            ASSERT_EQ(::chown("tmp", c.FolderOwner, c.FolderOwner), 0);
            // A dangling link aims at a name that does not exist yet, so following it would create
            // a file rather than replace one.
            const QString aim = dangling ? folder.File(QStringLiteral("private/new")) : secret;
            ASSERT_EQ(::symlink(Native(aim).constData(), "tmp/out.bmp"), 0);
            // lchown changes the link itself; chown would follow it and change the secret's owner,
            // or fail when the link dangles.
            ASSERT_EQ(::lchown("tmp/out.bmp", c.LinkOwner, c.LinkOwner), 0);

            const std::string outcome = OutcomeInChild([] { WriteFileReplacing("tmp/out.bmp", "picture"); });
            const struct stat link = StatOf(folder.File(QStringLiteral("tmp/out.bmp")));
            EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays";
            if (c.Followed) {
                EXPECT_EQ(outcome, "ok");
                EXPECT_EQ(ReadBytes(aim), QByteArray("picture"));
            } else {
                // The message gives the link's path, not the place it points to, and a reason that
                // is not a system error text.
                EXPECT_EQ(outcome, "Cannot create file \"" + folder.File(QStringLiteral("tmp/out.bmp")).toStdString()
                                       + "\". Not following a symbolic link that another user owns in a "
                                         "world-writable sticky folder");
                EXPECT_EQ(ReadBytes(secret), QByteArray("root's own"));
                EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("private/new"))));
            }
            // Hidden is needed to notice a leftover dot file, and System because QDir leaves out
            // dangling links without it.
            EXPECT_EQ(QDir(folder.File(QStringLiteral("tmp")))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("out.bmp")});
        }
    }
}

// A file planted with set-id or sticky bits does not lend them to the file
// that replaces it, whoever owns it.
TEST(WriteFileReplacingTest, AReplacementNeverCarriesSetIdOrStickyBits)
{
    for (const mode_t planted : {04777u, 02755u, 01777u, 06777u}) {
        TWorkingFolder folder;
        WriteBytes(folder.File(NameText), OldContent);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(Name.constData(), 65534, 65534), 0);
        }
        // The mode is set after the chown because Linux clears set-id bits when a file changes
        // owner, and the planted bits would be lost.
        ASSERT_EQ(::chmod(Name.constData(), planted), 0);
        WriteFileReplacing(Name, QByteArray("new"));
        const struct stat info = StatOf(folder.File(NameText));
        // Only the nine permission bits survive: 04777 becomes 0777 and 02755 becomes 0755.
        EXPECT_EQ(info.st_mode & 07777, planted & 0777) << std::oct << planted;
        if (::geteuid() == 0) {
            EXPECT_EQ(info.st_uid, 65534u);
        }
        EXPECT_EQ(ReadBytes(folder.File(NameText)), QByteArray("new"));
    }
}

// What getfacl says of a file's ACL, without its header.
QByteArray AclOf(const QString &path)
{
    // The option c drops the header and p keeps the absolute path as given.
    const TChildResult run = RunProgram(QStringLiteral("getfacl"), {QStringLiteral("-cp"), path});
    // A failed run returns its error text in place of the ACL, so a check for an entry fails and
    // can print the reason.
    return run.Status == 0 ? run.Out : "getfacl failed: " + run.Err;
}

TEST(WriteFileReplacingTest, TheAclAndExtendedAttributesAreKeptAndGrantNoMore)
{
    TWorkingFolder folder;
    WriteBytes(folder.File(NameText), OldContent);
    ASSERT_EQ(::chmod(Name.constData(), 0600), 0);
    // nobody may read; the mask makes the group bits r, while the owning
    // group itself may do nothing.
    const TChildResult set =
        RunProgram(QStringLiteral("setfacl"),
                   {QStringLiteral("-m"), QStringLiteral("u:nobody:r,g::-,m::r"), folder.File(NameText)});
    if (set.Status != 0)
        GTEST_SKIP() << "no ACLs here: " << set.Err.toStdString();
    // The value is stored as six bytes without a closing NUL.
    ASSERT_EQ(::setxattr(Name.constData(), "user.origin", "camera", 6, 0), 0);
    const QByteArray acl = AclOf(folder.File(NameText));
    ASSERT_TRUE(acl.contains("user:nobody:r--")) << acl.toStdString();
    // Taken after setfacl, because the mask shows up as the group bits: 0600 with mask r reads as
    // 0640. Those bits limit the ACL and do not say what the owning group may do.
    const mode_t mode = StatOf(folder.File(NameText)).st_mode & 07777;

    WriteFileReplacing(Name, QByteArray("new"));
    EXPECT_EQ(ReadBytes(folder.File(NameText)), QByteArray("new"));
    EXPECT_EQ(AclOf(folder.File(NameText)), acl);
    EXPECT_EQ(StatOf(folder.File(NameText)).st_mode & 07777, mode);
    // Zeroed and larger than the six bytes, so the value ends in a NUL and can be compared as a
    // string.
    char value[16] = {};
    EXPECT_EQ(::getxattr(Name.constData(), "user.origin", value, sizeof value), 6);
    EXPECT_STREQ(value, "camera");

    // nobody may read the new file, and the owning group still nothing.
    TChildOptions asNobody;
    asNobody.AsNobody = true;
    // Without root the child could not become nobody. The read succeeds only through nobody's own
    // ACL entry, since the mode gives others nothing.
    if (::geteuid() == 0) {
        EXPECT_EQ(OutcomeInChild([] { ReadWholeFile(Name); }, asNobody), "ok");
    }
    EXPECT_TRUE(AclOf(folder.File(NameText)).contains("group::---"));
}

TEST(WriteFileReplacingTest, ANameOfTheSystemsLongestLengthIsReplacedAgain)
{
    TWorkingFolder folder;
    // 251 letters and the four of the suffix make 255 bytes, the usual Linux limit for one name. A
    // temporary name formed by adding to this one would be refused as too long.
    const QByteArray longest = QByteArray(251, 'n') + ".bmp";
    ASSERT_EQ(longest.size(), 255);
    // The first round creates the file and the next two replace it, so both paths meet the longest
    // name.
    for (const char *content : {"first", "second", "third"}) {
        WriteFileReplacing(longest, QByteArray(content));
        EXPECT_EQ(ReadBytes(folder.File(QString::fromLatin1(longest))), QByteArray(content));
        EXPECT_EQ(folder.Entries(), QStringList{QString::fromLatin1(longest)});
    }
}

} // namespace
