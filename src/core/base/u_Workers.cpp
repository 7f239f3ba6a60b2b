#include "base/u_Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace {

// The processors this process may run on (taskset, a container's share), not
// all the machine has.
unsigned Processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Each caller's threshold was measured with a thread started for every call;
// a kept thread is woken in 0.05 to 0.1 ms instead of started in some 0.15
// (docs/performance.md), so once the work pays for one helper it pays for one
// more in each quarter of it.
constexpr double HelpersPerThreshold = 4;

} // namespace

unsigned WorkersFor(double work, double perThread)
{
    static const unsigned processors = Processors();
    if (!(work >= perThread))
        return 1;
    const double wanted = 1 + HelpersPerThreshold * work / perThread;
    return wanted >= processors ? processors : static_cast<unsigned>(wanted);
}

namespace {

// One call's work: its indices, handed out in turn to the threads that join
// it, each under a name (a slot) of its own.
class TJob
{
public:
    TJob(std::size_t count, unsigned workers, const std::function<void(unsigned, std::size_t)> &task)
        : Workers(workers), FCount(count), FTask(task)
    {}

    // Takes indices until there are none left or a task has failed.
    void Work(unsigned slot)
    {
        try {
            for (std::size_t i = FNext.fetch_add(1, std::memory_order_relaxed); i < FCount && !FFailed.load();
                 i = FNext.fetch_add(1, std::memory_order_relaxed))
                FTask(slot, i);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(FFailureLock);
            if (!FFailure)
                FFailure = std::current_exception();
            FFailed = true;
        }
    }

    void ThrowAnyFailure() const
    {
        if (FFailure)
            std::rethrow_exception(FFailure);
    }

    const unsigned Workers;
    // Guarded by the pool's lock: the slots given out (the caller's is 0) and
    // the helpers still inside Work.
    unsigned Joined = 1;
    unsigned Active = 0;

private:
    const std::size_t FCount;
    const std::function<void(unsigned, std::size_t)> &FTask;
    std::atomic<std::size_t> FNext{0};
    std::atomic<bool> FFailed{false};
    std::mutex FFailureLock;
    std::exception_ptr FFailure;
};

// The helper threads, kept asleep between calls. A job is open to helpers
// until it has all its slots or its caller has run out of indices; the caller
// then waits only for the helpers that joined, so no call waits for a thread
// that is busy with another (or with the task that made this call).
// Wake-ups and starts are passed on: the caller wakes or starts one helper,
// each helper that joins wakes up to two more, and each new thread starts up
// to two more, so that the caller is at work at once instead of after a
// system call for every helper (a wake-up takes 0.05 to 0.1 ms on the virtual
// machines measured, a thread's start some 0.15 ms), and the last helper
// comes after a few of them in turn, not after all.
class TPool
{
public:
    void Run(TJob &job)
    {
        {
            const std::lock_guard<std::mutex> hold(FLock);
            FJobs.push_back(&job);
            const unsigned wanted = job.Workers - 1;
            const unsigned coming = FIdle + FStarting + FToStart;
            if (coming < wanted)
                FToStart += wanted - coming;
            if (FIdle > 0)
                FWake.notify_one();
            StartThreads(1);
        }
        job.Work(0);
        std::unique_lock<std::mutex> hold(FLock);
        std::erase(FJobs, &job);
        FDone.wait(hold, [&job] { return job.Active == 0; });
    }

private:
    // Starts up to `most` of the threads still to be started; called with
    // the lock held.
    //
    // The threads hold back every signal that is sent to the process rather
    // than raised by what a thread does, from their first instruction on
    // (they inherit the mask they are started with): such signals reach the
    // program's own threads, whose handlers and masks then decide alone.
    void StartThreads(unsigned most)
    {
        sigset_t held, old;
        sigfillset(&held);
        for (const int synchronous : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
            sigdelset(&held, synchronous);
        ::pthread_sigmask(SIG_BLOCK, &held, &old);
        for (unsigned k = 0; k < most && FToStart > 0; ++k) {
            try {
                std::thread([this] { Serve(); }).detach();
            } catch (const std::system_error &) {
                FToStart = 0; // no more threads: those there are, or the callers alone, do the work
                break;
            }
            --FToStart;
            ++FStarting;
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    void Serve()
    {
        std::unique_lock<std::mutex> hold(FLock);
        --FStarting;
        StartThreads(2);
        for (;;) {
            ++FIdle;
            FWake.wait(hold, [this] { return !FJobs.empty(); });
            --FIdle;
            TJob &job = *FJobs.front();
            const unsigned slot = job.Joined++;
            if (job.Joined == job.Workers)
                FJobs.pop_front();
            else {
                for (unsigned k = 0; k < std::min({2u, job.Workers - job.Joined, FIdle}); ++k)
                    FWake.notify_one();
            }
            ++job.Active;
            hold.unlock();
            job.Work(slot);
            hold.lock();
            if (--job.Active == 0)
                FDone.notify_all();
        }
    }

    std::mutex FLock;
    std::condition_variable FWake, FDone;
    std::deque<TJob *> FJobs;
    // Threads asleep, started but not yet serving, and yet to be started.
    unsigned FIdle = 0, FStarting = 0, FToStart = 0;
};

// Never destroyed: its threads sleep on it until the process ends.
TPool &Pool()
{
    static TPool *const pool = new TPool;
    return *pool;
}

} // namespace

void ForEachInParallel(std::size_t count, unsigned workers, const std::function<void(unsigned, std::size_t)> &task)
{
    workers = static_cast<unsigned>(std::min<std::size_t>(std::max(1u, workers), std::max<std::size_t>(1, count)));
    if (workers == 1) {
        for (std::size_t i = 0; i < count; ++i)
            task(0, i);
        return;
    }
    TJob job(count, workers, task);
    Pool().Run(job);
    job.ThrowAnyFailure();
}
