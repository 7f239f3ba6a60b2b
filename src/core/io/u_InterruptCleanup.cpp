#include "io/u_InterruptCleanup.h"

#include <atomic>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The one slot, read by the handler: free, being filled, or armed.
enum : int { Free, Filling, Armed };
std::atomic<int> g_state{Free};
int g_folder = -1;
char g_name[64];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slot");

void EndBySignal(int signal)
{
    if (g_state.load() == Armed)
        ::unlinkat(g_folder, g_name, 0);
    // The signal is held while its handler runs; raised again under the
    // default action, it ends the process as soon as the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

sigset_t EndingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void RemoveTemporaryNamesOnSignals()
{
    struct sigaction action
    {};
    action.sa_handler = EndBySignal;
    action.sa_mask = EndingSignals();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the program started (nohup) stays ignored.
        struct sigaction old
        {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TEndingSignalsHeld::TEndingSignalsHeld()
{
    const sigset_t ending = EndingSignals();
    ::pthread_sigmask(SIG_BLOCK, &ending, &FOld);
}

TEndingSignalsHeld::~TEndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }

bool ArmTemporaryName(int folder, const char *name)
{
    if (std::strlen(name) >= sizeof g_name)
        return false;
    int expected = Free;
    if (!g_state.compare_exchange_strong(expected, Filling))
        return false;
    g_folder = folder;
    std::strcpy(g_name, name);
    g_state.store(Armed);
    return true;
}

void DisarmTemporaryName() { g_state.store(Free); }
