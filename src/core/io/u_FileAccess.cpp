#include "io/u_FileAccess.h"

#include <cerrno>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

QByteArray ReadAllFromDescriptor(int fd, const TFileLabel &label)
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
            throw EFileError(TFileStep::Read, label, errno);
        }
        if (n == 0)
            break;
        used += n;
    }
    bytes.truncate(used);
    return bytes;
}

QByteArray ReadWholeFile(const QByteArray &fileName)
{
    const TFileLabel label = TFileLabel::File(fileName);
    if (fileName.isEmpty())
        throw EFileError(TFileStep::Read, label, ENOENT);
    const int fd = ::open(fileName.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw EFileError(TFileStep::Read, label, errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info
    {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
        throw EFileError(TFileStep::Read, label, EISDIR);
    return ReadAllFromDescriptor(fd, label);
}

bool IsRegularFile(const QByteArray &fileName)
{
    struct stat info
    {};
    return !fileName.isEmpty() && ::stat(fileName.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// A large file's bytes are handed to the disk as they are written, a stretch
// at a time, so that the sync that ends the writing waits only for the last
// stretches rather than for the whole file. Only a request to start: where
// the descriptor is no file (a pipe) or the file system cannot, it is refused
// and nothing changes.
constexpr std::uint64_t FlushStretch = std::uint64_t{8} << 20;

} // namespace

void TDescriptorSink::Write(std::span<const TByteBlock> blocks)
{
    WriteBlocks(blocks);
    if (FWritten - FFlushed >= FlushStretch) {
        ::sync_file_range(FDescriptor, static_cast<off64_t>(FFlushed), static_cast<off64_t>(FWritten - FFlushed),
                          SYNC_FILE_RANGE_WRITE);
        FFlushed = FWritten;
    }
}

void TDescriptorSink::WriteBlocks(std::span<const TByteBlock> blocks)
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
        if (n < 0)
            throw EFileError(TFileStep::Write, FLabel, errno);
        if (n == 0)
            throw EFileError(TFileStep::Write, FLabel, 0);
        FWritten += static_cast<std::uint64_t>(n);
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
