/*
 * Reads and writes whole files and open descriptors through system calls, and turns failures into
 * EQuilteryError. Names are resolved to full paths first, so messages show where the system
 * looked. Reading a file opens it, refuses folders and hands the descriptor to the same read loop
 * that serves other descriptors. Replacing a file probes the target, fills a temporary file and
 * touches the target only at the commit.
 */
#include "u_FileAccess.h"

#include "u_Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

[[noreturn]] void ThrowStreamWriteError()
{
    throw EQuilteryError(QStringLiteral("Stream write error"));
}

} // namespace

QByteArray ReadAllFromDescriptor(int fd, const QString &name)
{
    QByteArray bytes;
    qsizetype used = 0;
    for (;;) {
        // Each read gets at least 65536 free bytes, and growth at least doubles the buffer, so
        // copying stays proportional to the input. Full reads take the size through 65536, 131072
        // and 262144.
        if (bytes.size() - used < 65536)
            bytes.resize(std::max<qsizetype>(2 * bytes.size(), used + 65536));
        const ssize_t n = ::read(fd, bytes.data() + used, static_cast<std::size_t>(bytes.size() - used));
        if (n < 0) {
            // A signal interrupted the call before any byte arrived, so the same read is tried
            // again.
            if (errno == EINTR)
                continue;
            // Saved at once, because building the message may change errno.
            const int error = errno;
            ThrowFileError("Cannot open", name, SystemErrorText(error));
        }
        // Only a count of 0 ends the input; a short read, common on pipes, just goes round again.
        if (n == 0)
            break;
        used += n;
    }
    // Cuts off the spare room that no read filled.
    bytes.truncate(used);
    return bytes;
}

namespace {

// Asks the system whether an existing file may be opened for writing, without
// changing it, so a refusal carries the system's own reason.
void CheckReplaceable(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info{};
    if (::stat(native.constData(), &info) != 0) {
        // A missing file is fine, since it will be created; any other failure to look it up
        // refuses the write.
        if (errno != ENOENT)
            ThrowCannotCreate(path, errno);
        return;
    }
    if (S_ISDIR(info.st_mode))
        ThrowCannotCreate(path, EISDIR);
    // There is no O_TRUNC, so the content stays. O_NONBLOCK keeps the open from waiting on a FIFO
    // that has no reader, and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        ThrowCannotCreate(path, errno);
    ::close(fd);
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
    // Callers put this text at the end of a sentence, so "Failed. " would become "Failed".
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
    // Closes the descriptor on the normal return and on a throw from the folder check or the read
    // loop.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // Opening a folder for reading succeeds, so it has to be caught here. If fstat itself fails,
    // the read goes ahead and reports its own error.
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
        ThrowFileError("Cannot open", path, SystemErrorText(EISDIR));
    return ReadAllFromDescriptor(fd, path);
}

void WriteFileReplacing(const QString &fileName, const QByteArray &bytes)
{
    const QString path = FullPath(fileName);
    CheckReplaceable(path);

    QSaveFile file(path);
    // Without the fallback, open fails when no temporary file can be made in the folder, rather
    // than writing straight over the target.
    file.setDirectWriteFallback(false);
    // Unbuffered, so each write reaches the system at once and its count tells
    // whether it was taken whole; Qt reports a short write as success otherwise.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // Qt may fail without setting errno; EACCES then still gives the message a reason.
        const int error = errno != 0 ? errno : EACCES;
        ThrowCannotCreate(path, error);
    }

    // Gives up the temporary file before throwing, so the target keeps its old content.
    const auto writeFailed = [&file]() {
        file.cancelWriting();
        ThrowStreamWriteError();
    };
    // Empty content skips the write but still goes on to commit an empty file.
    if (!bytes.isEmpty() && file.write(bytes) != bytes.size())
        writeFailed();
    if (!file.flush())
        writeFailed();
    // A delayed write error (quota, full disk, I/O) shows here at the latest;
    // Qt's commit ignores it. Folders that cannot sync say EINVAL: no error.
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        writeFailed();
    if (!file.commit())
        ThrowFileError("Cannot create", path, file.errorString());
}

void WriteAllToDescriptor(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A count of 0 is a failure too, as the loop would otherwise never advance. A partial
        // count is not: if 4 of 10 bytes are taken, the next call offers the 6 from offset 4.
        if (n <= 0)
            ThrowStreamWriteError();
        done += n;
    }
}
