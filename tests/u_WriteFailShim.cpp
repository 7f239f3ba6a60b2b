// Preloaded into a program under test (LD_PRELOAD), makes its writes (write
// and writev) to regular files fail the way a full or failing disk does:
//   QUILTERY_FAIL_AFTER=N   bytes that still reach the files; the write that
//                           crosses N takes only the part up to it
//   QUILTERY_FAIL_ERRNO     ENOSPC (default) or EIO for the writes after that
//   QUILTERY_FAIL_ZERO=1    those writes take nothing and report 0 instead
//   QUILTERY_FAIL_FSYNC=1   fsync and fdatasync fail with EIO
//   QUILTERY_SHORT_WRITES=K every write takes at most K bytes and reports it,
//                           as a system may; nothing fails
//   QUILTERY_NO_TMPFILE=1   open and openat refuse O_TMPFILE with EOPNOTSUPP,
//                           as FUSE and some network file systems do
//   QUILTERY_STALL_WRITES=F the first write to a regular file creates the
//                           file F (to tell the test) and then waits until a
//                           signal ends the program
// Pipes and terminals are left alone, so the program can still report.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using TWrite = ssize_t (*)(int, const void *, size_t);
using TWritev = ssize_t (*)(int, const iovec *, int);
using TSync = int (*)(int);

long long Budget()
{
    static long long budget = [] {
        const char *after = std::getenv("QUILTERY_FAIL_AFTER");
        return after ? std::atoll(after) : -1;
    }();
    return budget;
}

long long g_written = 0;

bool IsRegularFile(int fd)
{
    struct stat info
    {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

int FailureErrno()
{
    const char *name = std::getenv("QUILTERY_FAIL_ERRNO");
    return name && std::strcmp(name, "EIO") == 0 ? EIO : ENOSPC;
}

// How much of a write of `count` bytes may go through: all of it, the part up
// to the budget, or none (0 with errno set to what the failure reports, or 0
// with errno 0 when writes are to take nothing).
size_t Allowed(int fd, size_t count, bool &fail)
{
    fail = false;
    static const long long shortWrites = [] {
        const char *k = std::getenv("QUILTERY_SHORT_WRITES");
        return k ? std::atoll(k) : 0;
    }();
    if (shortWrites > 0 && count > static_cast<size_t>(shortWrites) && IsRegularFile(fd))
        count = static_cast<size_t>(shortWrites);
    if (Budget() < 0 || count == 0 || !IsRegularFile(fd))
        return count;
    const long long left = Budget() - g_written;
    if (left > 0)
        return static_cast<size_t>(left) < count ? static_cast<size_t>(left) : count;
    fail = !std::getenv("QUILTERY_FAIL_ZERO");
    errno = fail ? FailureErrno() : 0;
    return 0;
}

// Waits for good when a stall is asked for and the write goes to a file.
void StallIfAsked(int fd)
{
    static const char *const marker = std::getenv("QUILTERY_STALL_WRITES");
    if (!marker || !IsRegularFile(fd))
        return;
    const int told = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (told >= 0)
        ::close(told);
    for (;;)
        ::pause();
}

// The real open or openat (`where` is the path, or the folder and the path),
// unless O_TMPFILE is to be refused.
template <typename... TWhere>
int OpenUnlessRefused(const char *symbol, int flags, mode_t mode, TWhere... where)
{
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("QUILTERY_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    using TOpen = int (*)(TWhere..., int, ...);
    static const auto real = reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, symbol));
    return real(where..., flags, mode);
}

} // namespace

extern "C" int open(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const auto mode = static_cast<mode_t>(va_arg(rest, unsigned));
    va_end(rest);
    return OpenUnlessRefused("open", flags, mode, path);
}

extern "C" int openat(int folder, const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const auto mode = static_cast<mode_t>(va_arg(rest, unsigned));
    va_end(rest);
    return OpenUnlessRefused("openat", flags, mode, folder, path);
}

extern "C" ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto real = reinterpret_cast<TWrite>(dlsym(RTLD_NEXT, "write"));
    StallIfAsked(fd);
    bool fail = false;
    const size_t allowed = Allowed(fd, count, fail);
    if (allowed == 0 && count > 0)
        return fail ? -1 : 0;
    const ssize_t n = real(fd, buffer, allowed);
    if (n > 0 && IsRegularFile(fd))
        g_written += n;
    return n;
}

extern "C" ssize_t writev(int fd, const iovec *pieces, int count)
{
    static const auto real = reinterpret_cast<TWritev>(dlsym(RTLD_NEXT, "writev"));
    StallIfAsked(fd);
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += pieces[i].iov_len;
    bool fail = false;
    size_t allowed = Allowed(fd, total, fail);
    if (allowed == 0 && total > 0)
        return fail ? -1 : 0;
    // The pieces up to the budget, the last one cut.
    iovec cut[IOV_MAX];
    int used = 0;
    for (int i = 0; i < count && allowed > 0; ++i, ++used) {
        cut[used] = pieces[i];
        if (cut[used].iov_len > allowed)
            cut[used].iov_len = allowed;
        allowed -= cut[used].iov_len;
    }
    const ssize_t n = real(fd, cut, used);
    if (n > 0 && IsRegularFile(fd))
        g_written += n;
    return n;
}

namespace {

int FailingSync(const char *name, int fd)
{
    const auto real = reinterpret_cast<TSync>(dlsym(RTLD_NEXT, name));
    if (std::getenv("QUILTERY_FAIL_FSYNC") && IsRegularFile(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

} // namespace

extern "C" int fsync(int fd) { return FailingSync("fsync", fd); }

extern "C" int fdatasync(int fd) { return FailingSync("fdatasync", fd); }
