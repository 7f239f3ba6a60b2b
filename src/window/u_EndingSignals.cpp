/*
 * Carries a signal from its handler to the event loop through a pipe, whose write end sits in a
 * file-wide variable because a handler receives no object. Notify writes one byte, the notifier
 * wakes, and its lambda empties the pipe before calling FOnSignal. The pipe and the notifier exist
 * before a handler is installed, and the destructor takes the handlers away before either of them.
 */
#include "u_EndingSignals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int g_writeEnd = -1;
constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};

void Notify(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char number = static_cast<char>(signal);
    // A full pipe already holds a close to come.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
    errno = saved;
}

} // namespace

TEndingSignals::TEndingSignals(std::function<void()> onSignal) : FOnSignal(std::move(onSignal))
{
    // Without a pipe no handler is installed, and the signals keep the action they had.
    if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = FPipe[1];
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] {
        char numbers[16];
        // Several waiting signals become one call; the non-blocking read end makes this loop stop
        // once the pipe is empty.
        while (::read(FPipe[0], numbers, sizeof numbers) > 0) {
        }
        FOnSignal();
    });
    struct sigaction action
    {};
    action.sa_handler = Notify;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : Signals) {
        struct sigaction old
        {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TEndingSignals::~TEndingSignals()
{
    for (const int signal : Signals) {
        struct sigaction old
        {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == Notify)
            std::signal(signal, SIG_DFL);
    }
    FNotifier.reset();
    g_writeEnd = -1;
    for (const int fd : FPipe) {
        if (fd >= 0)
            ::close(fd);
    }
}
