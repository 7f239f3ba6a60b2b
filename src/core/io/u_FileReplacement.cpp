#include "io/u_FileReplacement.h"

#include "io/u_FileAccess.h"
#include "io/u_InterruptCleanup.h"

#include <QList>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A descriptor closed when it goes.
class TFd
{
public:
    TFd() = default;
    explicit TFd(int fd) : FFd(fd) {}
    TFd(TFd &&other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFd &operator=(TFd &&other) noexcept
    {
        std::swap(FFd, other.FFd);
        return *this;
    }
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Closes it now, for the caller to see the result.
    int Close() { return ::close(std::exchange(FFd, -1)); }

private:
    int FFd = -1;
};

// The kernel's limit on following links, as for a path.
constexpr int MaxLinks = 40;

// Where the name leads: a folder (its descriptor, O_PATH) and a name in it
// that is no symbolic link, and what that name is now.
struct TTarget
{
    TFd Folder;
    QByteArray Base;
    bool Exists = false;
    struct stat Info
    {};
    // Base is a link of /proc that leads to a device, a FIFO or a socket,
    // for the system to follow when it is opened (see LeadsThroughProc).
    bool ThroughLink = false;
};

class TReplacement
{
public:
    TReplacement(const QByteArray &fileName, const TReplaceOptions &options)
        : FLabel(TFileLabel::File(fileName)), FOptions(options)
    {}

    void Run(const std::function<void(TByteSink &)> &produce)
    {
        TTarget target = Resolve();
        if (target.Exists && S_ISDIR(target.Info.st_mode))
            Fail(TFileStep::Create, EISDIR);
        if (target.Exists && !S_ISREG(target.Info.st_mode)) {
            if (FOptions.RegularFileOnly)
                Fail(TFileStep::Create, EINVAL, QStringLiteral("Not a regular file"));
            WriteInto(target, produce);
            return;
        }
        Replace(target, produce);
    }

private:
    [[noreturn]] void Fail(TFileStep step, int error, const QString &reason = {}) const
    {
        throw EFileError(step, FLabel, error, reason);
    }

    // Splits a name into its folder ("." for none) and its last part, and
    // opens the folder; the last part is empty when the name ends in "/".
    std::pair<TFd, QByteArray> OpenFolderOf(int at, const QByteArray &name) const
    {
        const qsizetype slash = name.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
        TFd fd(::openat(at, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd.Valid())
            Fail(TFileStep::Create, errno);
        return {std::move(fd), name.mid(slash + 1)};
    }

    // Follows symbolic links at the last part of the name, one at a time and
    // each relative to the folder it lies in, so the decision to follow one
    // is made on the link that is then read.
    TTarget Resolve() const
    {
        if (FLabel.Name.isEmpty())
            Fail(TFileStep::Create, ENOENT);
        TTarget target;
        std::tie(target.Folder, target.Base) = OpenFolderOf(AT_FDCWD, FLabel.Name);
        for (int links = 0;; ++links) {
            if (target.Base.isEmpty() || target.Base == "." || target.Base == "..")
                Fail(TFileStep::Create, EISDIR);
            if (::fstatat(target.Folder.Get(), target.Base.constData(), &target.Info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    Fail(TFileStep::Create, errno);
                target.Exists = false;
                return target;
            }
            target.Exists = true;
            if (!S_ISLNK(target.Info.st_mode))
                return target;
            if (links == MaxLinks)
                Fail(TFileStep::Create, ELOOP);
            CheckMayFollow(target);
            if (LeadsThroughProc(target))
                return target;
            QByteArray link(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(target.Folder.Get(), target.Base.constData(), link.data(),
                                                static_cast<std::size_t>(link.size()));
            if (length < 0)
                Fail(TFileStep::Create, errno);
            if (length >= link.size())
                Fail(TFileStep::Create, ENAMETOOLONG);
            link.truncate(length);
            if (link.isEmpty())
                Fail(TFileStep::Create, ENOENT);
            auto [folder, base] = OpenFolderOf(target.Folder.Get(), link);
            target.Folder = std::move(folder);
            target.Base = std::move(base);
        }
    }

    // The links of /proc/self/fd (where /dev/stdout and /dev/fd/N lead) name
    // what a descriptor is open on; a pipe or a socket there has no name to
    // walk to. Such a link is left for the system to follow, exactly that
    // one step: the target becomes the link, opened through. A link there
    // to a file or a folder has its path as target and is walked on.
    static bool LeadsThroughProc(TTarget &target)
    {
        struct statfs system
        {};
        struct stat led
        {};
        if (::fstatfs(target.Folder.Get(), &system) != 0 || system.f_type != PROC_SUPER_MAGIC
            || ::fstatat(target.Folder.Get(), target.Base.constData(), &led, 0) != 0 || S_ISREG(led.st_mode)
            || S_ISDIR(led.st_mode))
            return false;
        target.Info = led;
        target.ThroughLink = true;
        return true;
    }

    // In a folder anyone may write to and only owners may delete from, a
    // link is followed only when the follower or the folder's owner owns it:
    // anyone else could have planted it to aim this program's write.
    void CheckMayFollow(const TTarget &link) const
    {
        struct stat folder
        {};
        if (::fstat(link.Folder.Get(), &folder) != 0)
            Fail(TFileStep::Create, errno);
        const bool sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
        if (sticky && link.Info.st_uid != ::geteuid() && link.Info.st_uid != folder.st_uid)
            Fail(TFileStep::Create, EACCES,
                 QStringLiteral("Not following a symbolic link that another user owns in a world-writable sticky "
                                "folder"));
    }

    // A device, a FIFO or a socket takes the bytes itself, as a shell's
    // redirection gives them: it is opened (a FIFO waits for its reader) and
    // written, never replaced by a file. A socket cannot be opened, which is
    // reported as the failure to create it.
    void WriteInto(const TTarget &target, const std::function<void(TByteSink &)> &produce) const
    {
        TFd fd(::openat(target.Folder.Get(), target.Base.constData(),
                        O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | (target.ThroughLink ? 0 : O_NOFOLLOW)));
        if (!fd.Valid())
            Fail(TFileStep::Create, errno);
        TDescriptorSink sink(fd.Get(), FLabel);
        produce(sink);
        if (fd.Close() != 0 && errno != EINTR)
            Fail(TFileStep::Write, errno);
    }

    void Replace(TTarget &target, const std::function<void(TByteSink &)> &produce)
    {
        // The old file, opened for writing without changing it: a refusal
        // carries the system's own reason, and what is kept of it is read
        // from the file itself, not from its name again.
        TFd old;
        struct stat oldInfo
        {};
        if (target.Exists) {
            old = TFd(::openat(target.Folder.Get(), target.Base.constData(),
                               O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
            if (!old.Valid())
                Fail(TFileStep::Create, errno);
            if (::fstat(old.Get(), &oldInfo) != 0)
                Fail(TFileStep::Create, errno);
            if (!S_ISREG(oldInfo.st_mode))
                Fail(TFileStep::Create, EBUSY);
        }

        // On any failure from here on, the temporary file goes with its
        // name, if it has one.
        TTemporary temporary(target.Folder.Get(), FLabel, target.Exists ? 0600 : 0666);
        TDescriptorSink sink(temporary.Fd(), FLabel);
        produce(sink);
        if (target.Exists)
            KeepWhatTheOldFileHad(temporary.Fd(), old.Get(), oldInfo);
        // A delayed write error (quota, full disk, I/O) shows here at the
        // latest. File systems that cannot sync say EINVAL.
        if (::fsync(temporary.Fd()) != 0 && errno != EINVAL)
            Fail(TFileStep::Write, errno);
        temporary.Rename(target.Base);
        // The rename itself made durable; the replacement has happened
        // whatever this says.
        const TFd folder(::openat(target.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid())
            ::fsync(folder.Get());
    }

    // The new file made in the folder: without a name where the file system
    // can, else under a short name of its own (so that names up to the
    // system's limit can still be replaced).
    class TTemporary
    {
    public:
        TTemporary(int folder, const TFileLabel &label, mode_t mode) : FFolder(folder), FLabel(label)
        {
            FFd = TFd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (FFd.Valid())
                return;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                throw EFileError(TFileStep::Create, FLabel, errno);
            TakeFreshName([&](const QByteArray &name) {
                FFd =
                    TFd(::openat(folder, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode));
                return FFd.Valid();
            });
        }
        ~TTemporary() { Remove(); }

        int Fd() const { return FFd.Get(); }

        // Gives the file the name `base` in the folder, over what has it.
        void Rename(const QByteArray &base)
        {
            if (FName.isEmpty())
                Link();
            if (::renameat(FFolder, FName.constData(), FFolder, base.constData()) != 0)
                throw EFileError(TFileStep::Create, FLabel, errno);
            Forget();
        }

    private:
        // Removes the name the file has, if any.
        void Remove()
        {
            if (!FName.isEmpty())
                ::unlinkat(FFolder, FName.constData(), 0);
            Forget();
        }

        static QByteArray UniqueName()
        {
            static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            unsigned char random[10];
            if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
                auto mix = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count())
                           ^ (static_cast<unsigned long long>(::getpid()) << 40);
                for (unsigned char &byte : random) {
                    mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
                    byte = static_cast<unsigned char>(mix >> 56);
                }
            }
            QByteArray name(".quiltery-");
            for (const unsigned char byte : random)
                name += Letters[byte % (sizeof Letters - 1)];
            return name;
        }

        // Links the unnamed file under a name of its own, through /proc where
        // it is mounted, else directly (which takes CAP_DAC_READ_SEARCH).
        void Link()
        {
            char self[64];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", FFd.Get());
            TakeFreshName([&](const QByteArray &name) {
                int linked = ::linkat(AT_FDCWD, self, FFolder, name.constData(), AT_SYMLINK_FOLLOW);
                if (linked != 0 && errno == ENOENT)
                    linked = ::linkat(FFd.Get(), "", FFolder, name.constData(), AT_EMPTY_PATH);
                return linked == 0;
            });
        }

        // Tries fresh names until `take` gives the file one (it says whether
        // it did, and leaves errno set when not), each with the ending signals
        // held until the name is armed for removal.
        template <typename TTake>
        void TakeFreshName(TTake take)
        {
            int error = EEXIST;
            for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                const QByteArray name = UniqueName();
                const TEndingSignalsHeld held;
                if (take(name)) {
                    Named(name);
                    return;
                }
                error = errno;
            }
            throw EFileError(TFileStep::Create, FLabel, error);
        }

        void Named(const QByteArray &name)
        {
            FName = name;
            FArmed = ArmTemporaryName(FFolder, FName.constData());
        }

        void Forget()
        {
            if (std::exchange(FArmed, false))
                DisarmTemporaryName();
            FName.clear();
        }

        int FFolder;
        const TFileLabel &FLabel;
        TFd FFd;
        QByteArray FName;
        bool FArmed = false;
    };

    // Gives the new file what the old one had, and never more: the owner and
    // group where they can be given, the permissions without the set-id and
    // sticky bits, the access ACL and the user's extended attributes.
    void KeepWhatTheOldFileHad(int fd, int oldFd, const struct stat &old) const
    {
        // Root gives the file the old owner and group; anyone else can keep
        // the group at most, where they belong to it. What could be given is
        // read back below.
        [[maybe_unused]] const bool given =
            ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
        struct stat now
        {};
        if (::fstat(fd, &now) != 0)
            Fail(TFileStep::Create, errno);
        const bool groupKept = now.st_gid == old.st_gid;
        mode_t mode = old.st_mode & 0777;
        if (!groupKept)
            mode = (mode & ~mode_t{070}) | (mode & ((old.st_mode & 07) << 3));
        if (::fchmod(fd, mode) != 0)
            Fail(TFileStep::Create, errno);
        CopyAttributes(fd, oldFd, groupKept);
    }

    // The access ACL (which also sets the group bits to its mask, as the old
    // file had them) and the user namespace; not the security namespace
    // (file capabilities would carry privileges, as set-id bits do) nor the
    // trusted one. An ACL is not copied onto a file of another group, whose
    // group entry would grant that group what the old group had.
    void CopyAttributes(int fd, int oldFd, bool groupKept) const
    {
        ssize_t size = ::flistxattr(oldFd, nullptr, 0);
        if (size <= 0)
            return;
        QByteArray names(size, '\0');
        size = ::flistxattr(oldFd, names.data(), static_cast<std::size_t>(names.size()));
        if (size < 0)
            Fail(TFileStep::Create, errno);
        names.truncate(size);
        for (const QByteArray &name : names.split('\0')) {
            const bool acl = name == "system.posix_acl_access";
            if (!(name.startsWith("user.") || (acl && groupKept)))
                continue;
            const ssize_t length = ::fgetxattr(oldFd, name.constData(), nullptr, 0);
            if (length < 0)
                Fail(TFileStep::Create, errno);
            QByteArray value(length, '\0');
            const ssize_t read =
                ::fgetxattr(oldFd, name.constData(), value.data(), static_cast<std::size_t>(value.size()));
            if (read < 0)
                Fail(TFileStep::Create, errno);
            if (::fsetxattr(fd, name.constData(), value.constData(), static_cast<std::size_t>(read), 0) != 0)
                Fail(TFileStep::Create, errno);
        }
    }

    TFileLabel FLabel;
    TReplaceOptions FOptions;
};

} // namespace

void WriteFileReplacing(const QByteArray &fileName, const std::function<void(TByteSink &)> &produce,
                        const TReplaceOptions &options)
{
    TReplacement(fileName, options).Run(produce);
}

void WriteFileReplacing(const QByteArray &fileName, QByteArrayView bytes, const TReplaceOptions &options)
{
    WriteFileReplacing(
        fileName, [bytes](TByteSink &sink) { sink.Write(bytes); }, options);
}
