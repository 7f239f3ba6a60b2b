#include "raster/u_RasterMemory.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

// A first touch of a 4 KB page costs 11 to 15 us on the machines measured
// (docs/performance.md), and a 640x480 picture has 300 of them: on one huge
// page a whole 640x480 run took 354 page faults and 14.9 ms instead of 650 and
// 22.0 ms (perf stat, 20 runs). From glibc's own mmap threshold up, below
// which small blocks come from the heap it already holds.
constexpr std::size_t HugePageFrom = std::size_t{128} << 10;

} // namespace

void *AllocateRaster(std::size_t bytes)
{
    if (bytes < HugePageFrom)
        return std::malloc(bytes == 0 ? 1 : bytes);
    const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void *memory = std::aligned_alloc(HugePage, rounded);
    if (memory != nullptr)
        ::madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

void FreeRaster(void *memory) noexcept { std::free(memory); }

void PrefaultPages(void *memory, std::size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t Page = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(Page - 1);
    // A failure (an older system, no memory left) leaves the pages to be
    // faulted in as they are written.
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)bytes;
#endif
}
