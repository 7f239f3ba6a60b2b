/*
 * Runs test code or a program in a forked child and brings back its status and output through
 * three pipes. RunProgram and OutcomeInChild wrap their work in a function and hand it to
 * RunInChild, which forks, lets PrepareChild set up the child and, in the parent, has Exchange
 * move the bytes before the child is reaped. Exit codes 125, 126 and 127 stand for a setup step or
 * an exec that failed.
 */
#include "u_ChildProcess.h"

#include "base/u_Errors.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr auto Patience = std::chrono::seconds(60);

// What the child does before its body: its pipes, its user, its limits.
void PrepareChild(const TChildOptions &options, const int (&in)[2], const int (&out)[2], const int (&err)[2])
{
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // The copies on 0, 1 and 2 stay open. If the child kept the write end of its own input, it
    // would never see end of file there.
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        ::close(fd);
    if (options.AsNobody && ::geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        // Groups and group id go first, since after setuid the process no longer has the right to
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(125);
    }
    if (options.FileSizeLimit >= 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(options.FileSizeLimit), static_cast<rlim_t>(options.FileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(126);
    }
    for (const auto &[name, value] : options.Environment)
        ::setenv(name.constData(), value.constData(), 1);
}

// Feeds the child's input and collects its output until both outputs end.
bool Exchange(int input, int output, int error, const QByteArray &bytes, TChildResult &result)
{
    // One deadline for the whole exchange, not a fresh wait for each poll.
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    qsizetype written = 0;
    if (bytes.isEmpty()) {
        ::close(input);
        // -1 marks a closed end throughout: poll skips negative descriptors and reports no events
        // for them.
        input = -1;
    }
    char buffer[65536];
    const auto drain = [&buffer](int &fd, short events, QByteArray &into) {
        if (fd < 0 || events == 0)
            return;
        // A hang-up is an event too, so the read may return 0, which ends that stream; an
        // interrupted read leaves it open for the next round.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    };
    const auto closeAll = [&input, &output, &error] {
        for (int *fd : {&input, &output, &error}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    };
    while (output >= 0 || error >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fds[3] = {{input, POLLOUT, 0}, {output, POLLIN, 0}, {error, POLLIN, 0}};
        if (left.count() <= 0 || (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)) {
            closeAll();
            return false;
        }
        // An error event counts as well: when the child has closed its input, the write fails and
        // the input is given up, while output is still collected.
        if (input >= 0 && fds[0].revents != 0) {
            const ssize_t n =
                ::write(input, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
            if (n > 0)
                written += n;
            if (n < 0 || written == bytes.size()) {
                ::close(input);
                input = -1;
            }
        }
        drain(output, fds[1].revents, result.Out);
        drain(error, fds[2].revents, result.Err);
    }
    closeAll();
    return true;
}

} // namespace

TChildResult RunInChild(const std::function<int()> &body, const TChildOptions &options)
{
    int in[2], out[2], err[2];
    // Close-on-exec keeps the pipes' original numbers out of an executed program; the copies dup2
    // makes do not inherit the flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    // Empties stdio's buffers, which the child would otherwise inherit and print a second time,
    // into its pipe.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        PrepareChild(options, in, out, err);
        const int status = body();
        // _exit does not flush stdio, so what the body printed is pushed out here.
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    TChildResult result;
    // A child that cannot read its input must not kill the test with SIGPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const bool finished = pid > 0 && Exchange(in[1], out[0], err[0], options.Input, result);
    std::signal(SIGPIPE, previous);
    if (pid < 0)
        return result;
    if (!finished)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by signal 9 gives 137; after a timeout the status stays -1.
    if (finished)
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TChildResult RunProgram(const QString &program, const QStringList &arguments, const TChildOptions &options)
{
    // Everything the child needs is made before the fork.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    // These point into the buffers of words, which must not change from here until the exec.
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return RunInChild(
        [&argv] {
            ::execvp(argv[0], argv.data());
            return 127;
        },
        options);
}

std::string OutcomeInChild(const std::function<void()> &action, const TChildOptions &options)
{
    const TChildResult result = RunInChild(
        [&action] {
            try {
                action();
                std::fputs("ok", stdout);
            } catch (const EQuilteryError &error) {
                std::fputs(error.Message().toUtf8().constData(), stdout);
            }
            return 0;
        },
        options);
    if (result.Status != 0)
        return "child status " + std::to_string(result.Status);
    return result.Out.toStdString();
}
