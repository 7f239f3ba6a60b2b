#include "io/u_FileAccess.h"

#include "base/u_Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowFileError(const char *what, const QString &path, const QString &reason)
{
    throw EQuilteryError(QStringLiteral("%1 file \"%2\". %3").arg(QLatin1String(what), path, reason));
}

[[noreturn]] void ThrowCannotCreate(const QString &path, int errorCode)
{
    ThrowFileError("Cannot create", path, SystemErrorText(errorCode));
}

[[noreturn]] void ThrowStreamWriteError() { throw EQuilteryError(QStringLiteral("Stream write error")); }

} // namespace

QByteArray ReadAllFromDescriptor(int fd, const QString &name)
{
    QByteArray bytes;
    qsizetype used = 0;
    for (;;) {
        if (bytes.size() - used < 65536)
            bytes.resize(std::max<qsizetype>(2 * bytes.size(), used + 65536));
        const ssize_t n = ::read(fd, bytes.data() + used, static_cast<std::size_t>(bytes.size() - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ThrowFileError("Cannot open", name, SystemErrorText(error));
        }
        if (n == 0)
            break;
        used += n;
    }
    bytes.truncate(used);
    return bytes;
}

namespace {

// Asks the system whether an existing regular file may be opened for
// writing, without changing it, so a refusal carries the system's own reason.
void CheckReplaceable(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        ThrowCannotCreate(path, errno);
    ::close(fd);
}

// A device, a FIFO or a socket takes the bytes itself, as a shell's
// redirection gives them: it is opened (a FIFO waits for its reader) and
// written, never replaced by a file. A socket cannot be opened, which is
// reported as the failure to create it.
void WriteInto(const QString &path, const std::function<void(TByteSink &)> &produce)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        ThrowCannotCreate(path, errno);
    try {
        TDescriptorSink sink(fd);
        produce(sink);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0 && errno != EINTR)
        ThrowStreamWriteError();
}

// The replacement of a file root does not own is given the old file's owner
// and group, and then its mode again (a change of owner clears the set-id
// bits). Anyone else cannot give a file away: their replacement stays theirs,
// in the old group where they belong to it.
void KeepOwner(int fd, const struct stat &old)
{
    struct stat now
    {};
    if (::fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid))
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        return;
    ::fchmod(fd, old.st_mode & 07777);
}

} // namespace

QString FullPath(const QString &fileName)
{
    if (QDir::isAbsolutePath(fileName))
        return fileName;
    const QString current = QDir::currentPath();
    if (current.isEmpty())
        return fileName;
    return QDir(current).absoluteFilePath(fileName);
}

QString SystemErrorText(int errorCode)
{
    QString text = QString::fromLocal8Bit(std::strerror(errorCode));
    while (!text.isEmpty()
           && (text.back().category() == QChar::Other_Control || text.back() == u' ' || text.back() == u'.'))
        text.chop(1);
    return text;
}

QByteArray ReadWholeFile(const QString &fileName)
{
    const QString path = FullPath(fileName);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        ThrowFileError("Cannot open", path, SystemErrorText(errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info
    {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
        ThrowFileError("Cannot open", path, SystemErrorText(EISDIR));
    return ReadAllFromDescriptor(fd, path);
}

void WriteFileReplacing(const QString &fileName, const std::function<void(TByteSink &)> &produce)
{
    const QString path = FullPath(fileName);
    // What the name leads to, through any symbolic links: that is what is
    // replaced, and the links stay.
    struct stat old
    {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        ThrowCannotCreate(path, errno);
    if (exists && S_ISDIR(old.st_mode))
        ThrowCannotCreate(path, EISDIR);
    if (exists && !S_ISREG(old.st_mode)) {
        WriteInto(path, produce);
        return;
    }
    if (exists)
        CheckReplaceable(path);

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno != 0 ? errno : EACCES;
        ThrowCannotCreate(path, error);
    }
    try {
        if (exists)
            KeepOwner(file.handle(), old);
        // Straight to the descriptor, each write's count checked: Qt would
        // report a short write as success.
        TDescriptorSink sink(file.handle());
        produce(sink);
        // A delayed write error (quota, full disk, I/O) shows here at the
        // latest; Qt's commit ignores it. Folders that cannot sync say EINVAL.
        if (::fsync(file.handle()) != 0 && errno != EINVAL)
            ThrowStreamWriteError();
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        ThrowFileError("Cannot create", path, file.errorString());
}

void WriteFileReplacing(const QString &fileName, QByteArrayView bytes)
{
    WriteFileReplacing(fileName, [bytes](TByteSink &sink) { sink.Write(bytes); });
}

void TDescriptorSink::Write(std::span<const TByteBlock> blocks)
{
    std::size_t next = 0;   // the first block not yet written whole
    std::size_t offset = 0; // how much of it was
    for (;;) {
        while (next < blocks.size() && offset == blocks[next].Size) {
            ++next;
            offset = 0;
        }
        if (next == blocks.size())
            return;
        iovec pieces[IOV_MAX];
        int count = 0;
        for (std::size_t i = next; i < blocks.size() && count < IOV_MAX; ++i) {
            const std::size_t skip = i == next ? offset : 0;
            pieces[count++] = {const_cast<char *>(blocks[i].Data) + skip, blocks[i].Size - skip};
        }
        const ssize_t n = ::writev(FDescriptor, pieces, count);
        if (n < 0 && errno == EINTR)
            continue;
        // The first piece is not empty: taking nothing is a failure too.
        if (n <= 0)
            ThrowStreamWriteError();
        // What the system took may end inside a block.
        for (auto taken = static_cast<std::size_t>(n); taken > 0;) {
            const std::size_t step = std::min(taken, blocks[next].Size - offset);
            offset += step;
            taken -= step;
            if (offset == blocks[next].Size) {
                ++next;
                offset = 0;
            }
        }
    }
}
