// Preloaded into a program under test (LD_PRELOAD), makes its writes to
// regular files fail the way a full or failing disk does:
//   QUILTERY_FAIL_AFTER=N   bytes that still reach the files; the write that
//                           crosses N takes only the part up to it
//   QUILTERY_FAIL_ERRNO     ENOSPC (default) or EIO for the writes after that
//   QUILTERY_FAIL_ZERO=1    those writes take nothing and report 0 instead
//   QUILTERY_FAIL_FSYNC=1   fsync and fdatasync fail with EIO
// Pipes and terminals are left alone, so the program can still report.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TWrite = ssize_t (*)(int, const void *, size_t);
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
    struct stat info{};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

int FailureErrno()
{
    const char *name = std::getenv("QUILTERY_FAIL_ERRNO");
    return name && std::strcmp(name, "EIO") == 0 ? EIO : ENOSPC;
}

} // namespace

extern "C" ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto real = reinterpret_cast<TWrite>(dlsym(RTLD_NEXT, "write"));
    if (Budget() < 0 || count == 0 || !IsRegularFile(fd))
        return real(fd, buffer, count);
    const long long left = Budget() - g_written;
    if (left <= 0) {
        if (std::getenv("QUILTERY_FAIL_ZERO"))
            return 0;
        errno = FailureErrno();
        return -1;
    }
    const size_t allowed = static_cast<size_t>(left) < count ? static_cast<size_t>(left) : count;
    const ssize_t n = real(fd, buffer, allowed);
    if (n > 0)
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

extern "C" int fsync(int fd)
{
    return FailingSync("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    return FailingSync("fdatasync", fd);
}
