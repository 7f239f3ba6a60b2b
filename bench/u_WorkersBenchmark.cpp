#include "base/u_Workers.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// What a parallel call costs beyond its work: 32 tasks of 200 us each, so
// that on `workers` threads the call would take 6.4 ms / workers if starting
// or waking the threads cost nothing.
void ShareOut(benchmark::State &state)
{
    const auto workers = static_cast<unsigned>(state.range(0));
    const auto busy = [] {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(200)) {
        }
    };
    for (auto _ : state)
        ForEachInParallel(32, workers, [&](unsigned, std::size_t) { busy(); });
    state.counters["ideal_ms"] = 6.4 / workers;
}

BENCHMARK(ShareOut)
    ->Name("Workers/32 tasks of 200 us")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
