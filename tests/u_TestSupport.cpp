/*
 * Gives tests a temporary working folder, byte-level file access and a way to run code in a forked
 * child. Trouble with folders and files is recorded as a non-fatal test failure, so the calling
 * test carries on. The child sends its report through a pipe and its result as an exit status; the
 * parent reads the pipe to its end and then collects the status.
 */
#include "u_TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << (bytes.size() > 64 ? bytes.left(64).toHex(' ').toStdString() + " ..." : bytes.toHex(' ').toStdString())
        << " (" << bytes.size() << " bytes)";
}

TWorkingFolder::TWorkingFolder() : FOldCurrent(QDir::currentPath())
{
    if (!FDir.isValid() || !QDir::setCurrent(FDir.path()))
        ADD_FAILURE() << "cannot make a temporary working folder";
    // Children that drop to the user nobody must be able to work here.
    QFile::setPermissions(FDir.path(), QFile::Permissions(0x7777));
}

TWorkingFolder::~TWorkingFolder()
{
    // The body runs before the members are destroyed, so the process has left the folder when FDir
    // removes it.
    QDir::setCurrent(FOldCurrent);
}

QStringList TWorkingFolder::entries() const
{
    return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

TChildResult RunInChild(const std::function<int(std::string &report)> &body, bool unprivileged,
                        long long fileSizeLimit)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (unprivileged && ::geteuid() == 0) {
            constexpr uid_t nobody = 65534;
            // Groups and group id go first: after setuid the process no longer has the right to
            // change them.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(125);
        }
        if (fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        std::string report;
        // The child leaves by _exit, so it neither runs the parent's exit handlers nor flushes its
        // copied stdio buffers.
        const int status = body(report);
        (void)!::write(pipeFds[1], report.data(), report.size());
        ::_exit(status);
    }
    ::close(pipeFds[1]);
    // The pipe is drained before waitpid, as a child whose report exceeds the pipe's capacity
    // would otherwise block in write and never exit.
    TChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // A child killed by signal 9 gives 137, as in a shell.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}
