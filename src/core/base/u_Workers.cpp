#include "base/u_Workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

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

} // namespace

unsigned WorkersFor(double work, double perThread)
{
    static const unsigned processors = Processors();
    if (!(work >= perThread))
        return 1;
    const double wanted = 1 + work / perThread;
    return wanted >= processors ? processors : static_cast<unsigned>(wanted);
}

void ForEachInParallel(std::size_t count, unsigned workers, const std::function<void(unsigned, std::size_t)> &task)
{
    workers = static_cast<unsigned>(std::min<std::size_t>(std::max(1u, workers), std::max<std::size_t>(1, count)));
    if (workers == 1) {
        for (std::size_t i = 0; i < count; ++i)
            task(0, i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&](unsigned worker) {
        try {
            for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count && !failed.load();
                 i = next.fetch_add(1, std::memory_order_relaxed))
                task(worker, i);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers - 1);
        for (unsigned w = 1; w < workers; ++w)
            threads.emplace_back(run, w);
        run(0);
    }
    if (failure)
        std::rethrow_exception(failure);
}
