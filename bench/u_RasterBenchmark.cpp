// Times the fast raster against the reference loop on the same drawings and
// prints, per case, both times and their ratio from the one run.

#include "raster/u_Raster.h"
#include "u_SeedSets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Cases() fills these fields by position, so a new field goes at the end or every initialiser
// there must change.
struct TBenchCase
{
    // Forms the registered names "Reference/..." and "Fast/...", by which the table later finds
    // both times, so two cases must not share a name.
    std::string Name;
    int Width;
    int Height;
    TSeedList Seeds;
    bool Euclidean = true;
    // Rows the reference loop draws to estimate its time for the whole image
    // (0: the whole image).
    int ReferenceRows = 0;
};

// Seeds anywhere in the picture, factors from 0.8 to 1.25.
TSeedList Scattered(std::size_t count, int w, int h, std::uint32_t generatorSeed)
{
    return RandomSeeds({count, 0, 0, w, h, 0.8, 1.25, generatorSeed});
}

// The multiplier is odd, so indices below 2^24 all get different colours: 0 gives 0 and 1 gives
// 0x3779B1.
TColor ColorOf(std::size_t i) { return static_cast<TColor>((i * 2654435761u) & 0xFFFFFFu); }

// Seeds with factor 1 at the given positions: the shapes whose borders tie.
template <typename Position>
TSeedList Placed(std::size_t count, Position position)
{
    TSeedList seeds;
    for (std::size_t i = 0; i < count; ++i)
        seeds.emplace_back(position(i), ColorOf(i), 1.0);
    return seeds;
}

// Halves round away from zero: (61.8, 100.85) becomes (62, 101).
TPoint Rounded(double x, double y)
{
    return TPoint{static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
}

// The list is built on the first call and then never changes, so the pointers to its elements that
// main hands to the benchmarks stay valid until the program ends.
const std::vector<TBenchCase> &Cases()
{
    static const std::vector<TBenchCase> cases = {
        {"510x622, 20 seeds", 510, 622, Scattered(20, 510, 622, 1)},
        {"1920x1080, 100 seeds", 1920, 1080, Scattered(100, 1920, 1080, 2)},
        {"1920x1080, 1000 seeds", 1920, 1080, Scattered(1000, 1920, 1080, 3)},
        {"3840x2160, 10000 seeds", 3840, 2160, Scattered(10000, 3840, 2160, 4), true, 8},
        {"510x622, 1000 clustered in 16x16", 510, 622, PackedSeeds(1616, 1000, 247, 303, 16, 1e-9)},
        {"1920x1080, 1000 seeds, Manhattan", 1920, 1080, Scattered(1000, 1920, 1080, 5), false},
        {"3840x2160, 100000 seeds", 3840, 2160, Scattered(100000, 3840, 2160, 6), true, 1},
        {"640x480, 1000 packed in 6x7, factors 1 +- 1e-9", 640, 480,
         RandomSeeds({1000, 317, 237, 322, 243, 1.0 - 1e-9, 1.0 + 1e-9, 7})},
        {"1920x1080, 1000 seeds on one line", 1920, 1080,
         Placed(1000,
                [](std::size_t i) {
                    // Steps of 1.8 px across keep the rounded positions distinct; the last seed, i
                    // = 999, lands on (1858, 949), still inside the picture.
                    return Rounded(60 + 1.8 * static_cast<double>(i), 100 + 0.85 * static_cast<double>(i));
                }),
         true, 54},
        {"1920x1080, 1000 seeds on a ring", 1920, 1080,
         Placed(1000,
                [](std::size_t i) {
                    // The ring spans x from 460 to 1460 and y from 40 to 1040, with neighbours
                    // about 3.14 px apart before rounding.
                    const double angle = 2 * M_PI * static_cast<double>(i) / 1000;
                    return Rounded(960 + 500 * std::cos(angle), 540 + 500 * std::sin(angle));
                }),
         true, 54},
        {"1920x1080, 1000 seeds on a 40x25 grid", 1920, 1080,
         Placed(1000,
                [](std::size_t i) {
                    // The remainder gives the column and the quotient the row: i = 999 is column
                    // 39 of row 24, at (1896, 1053).
                    return TPoint{static_cast<std::int32_t>(24 + 48 * (i % 40)),
                                  static_cast<std::int32_t>(21 + 43 * (i / 40))};
                }),
         true, 54},
        {"1920x1080, 1000 seeds at 100 positions", 1920, 1080,
         [] {
             // Seeds 0, 100, 200 and so on share one position, ten seeds to each, but keep their
             // own colours and factors.
             const TSeedList positions = Scattered(100, 1920, 1080, 8);
             TSeedList seeds = Scattered(1000, 1920, 1080, 9);
             for (std::size_t i = 0; i < seeds.size(); ++i)
                 seeds[i] = TSeed(positions[i % 100].Coo(), seeds[i].Color(), seeds[i].Factor());
             return seeds;
         }(),
         true, 54},
        {"1920x1080, 1000 seeds, negative factors", 1920, 1080, RandomSeeds({1000, 0, 0, 1920, 1080, -1.25, -0.8, 10}),
         true, 54},
    };
    return cases;
}

void Fast(benchmark::State &state, const TBenchCase *c)
{
    // Declared outside the loop, so that creating and destroying the image object is not timed.
    TImage image;
    for (auto _ : state) {
        Draw(image, c->Width, c->Height, c->Seeds, c->Euclidean, false);
        // Makes the result count as used, so the compiler cannot drop the drawing.
        benchmark::DoNotOptimize(image.Row(0));
    }
}

void Reference(benchmark::State &state, const TBenchCase *c)
{
    // Seeds are in pixels, so the first rows of a shorter image are the first
    // rows of the full drawing; every pixel costs the same N evaluations.
    const int rows = c->ReferenceRows > 0 ? c->ReferenceRows : c->Height;
    TImage image;
    for (auto _ : state) {
        Draw(image, c->Width, rows, c->Seeds, c->Euclidean, false, TFillMethod::Reference);
        benchmark::DoNotOptimize(image.Row(0));
    }
    // The division is done in double. A height of 2160 estimated from 8 rows gives 270; a whole
    // image gives 1.
    state.counters["scale"] = static_cast<double>(c->Height) / rows;
}

// Keeps each run's time per iteration, scaled to the whole image, for the table.
class TTableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The base class prints the usual console lines; without this call only the final table
        // would appear.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Only Reference sets this counter, so the times of Fast keep a factor of 1.
            const auto scale = run.counters.find("scale");
            const double factor = scale == run.counters.end() ? 1.0 : static_cast<double>(scale->second);
            // function_name lacks suffixes such as "/iterations:1", so it equals the registered
            // name. Both benchmarks report in milliseconds, which the division relies on: 500 ms
            // at scale 270 is stored as 135 s.
            FSeconds[run.run_name.function_name] = run.GetAdjustedRealTime() * factor / 1e3; // ms -> s
        }
    }

    void PrintTable() const
    {
        std::printf("\n| case | reference | fast | ratio |\n|---|---:|---:|---:|\n");
        for (const TBenchCase &c : Cases()) {
            const auto reference = FSeconds.find("Reference/" + c.Name);
            const auto fast = FSeconds.find("Fast/" + c.Name);
            // A case left out by a command-line filter has no stored time and gets no row.
            if (reference == FSeconds.end() || fast == FSeconds.end())
                continue;
            std::printf("| %s | %.3f s%s | %.2f ms | %.0fx |\n", c.Name.c_str(), reference->second,
                        c.ReferenceRows > 0 ? " (estimated)" : "", fast->second * 1e3,
                        reference->second / fast->second);
        }
    }

private:
    std::map<std::string, double> FSeconds;
};

} // namespace

int main(int argc, char **argv)
{
    for (const TBenchCase &c : Cases()) {
        // The reference loop runs exactly once, while the fast raster repeats for at least a
        // second and reports its mean.
        benchmark::RegisterBenchmark(("Reference/" + c.Name).c_str(), Reference, &c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(1);
        benchmark::RegisterBenchmark(("Fast/" + c.Name).c_str(), Fast, &c)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    }
    // Takes the library's own flags out of argv, so it has to come before the run for a filter to
    // have effect.
    benchmark::Initialize(&argc, argv);
    // The same reporter must serve the run and the table, as the times are kept in it.
    TTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
