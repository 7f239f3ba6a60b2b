#include "raster/u_RasterMemory.h"

#include <cstdlib>

#include <sys/mman.h>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

// A first touch of a 4 KB page costs 11 to 15 us on the machines measured
// (docs/performance.md), and a 640x480 picture has 300 of them: 3.6 ms, a
// fifth of the run; one huge page, which the kernel clears in a tenth of
// that, serves from here up (glibc's own mmap threshold, below which small
// blocks come from the heap it already holds).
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
