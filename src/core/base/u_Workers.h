#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

// Work shared among the processor's cores, for the fast fill and the vector
// cells. The threads are started the first time they are asked for and kept
// for the life of the process, so that a call costs a wake-up instead of a
// thread's start (some 0.15 ms each on the virtual machines measured, and a
// tracing makes a dozen calls). A thread that waits sleeps rather than spins:
// on a machine of two cores a spinning waiter held the core the thread it
// waited for had to run on, and a first parallel step cost 5 ms instead of
// 0.4 ms (docs/performance.md). The threads hold back every signal sent to
// the process (SIGINT, SIGTERM, ...), so the program's own threads take them
// and a thread of the program that holds them back for a moment holds them
// back from the whole process.

// How many threads `work` units are worth: one below `perThread` units, and
// from there one more for each quarter of `perThread`, up to the number of
// processors the process may run on. `perThread` is the work from which a
// second thread saves more than starting it costs, measured by each caller
// for its own units.
unsigned WorkersFor(double work, double perThread);

// Calls task(worker, index) once for every index below `count`, the indices
// handed out in increasing order to at most `workers` threads (the calling one
// among them), `worker` naming the thread (0 .. workers - 1) so that each can
// keep its own scratch memory. Returns when all are done. A thread that is
// busy elsewhere, or cannot be started, leaves its share to the others: the
// calling thread alone finishes every call, so a task may itself call this.
// When a task throws, no further index is handed out, and the first
// exception is thrown again here.
void ForEachInParallel(std::size_t count, unsigned workers, const std::function<void(unsigned, std::size_t)> &task);

// Sorts [first, last) as std::sort would by `less` (the same order, ties as
// they fall: the caller's keys are distinct), on `workers` threads: a part
// each, then the parts merged in turn.
template <typename Iterator, typename Less>
void SortInParallel(Iterator first, Iterator last, unsigned workers, Less less)
{
    const auto count = static_cast<std::size_t>(last - first);
    if (workers < 2 || count < 2 * static_cast<std::size_t>(workers)) {
        std::sort(first, last, less);
        return;
    }
    const std::size_t part = (count + workers - 1) / workers;
    const auto at = [&](std::size_t k) { return first + static_cast<std::ptrdiff_t>(std::min(count, k * part)); };
    ForEachInParallel(workers, workers, [&](unsigned, std::size_t k) { std::sort(at(k), at(k + 1), less); });
    for (std::size_t k = 1; k < workers; ++k)
        std::inplace_merge(first, at(k), at(k + 1), less);
}
