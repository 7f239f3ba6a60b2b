#include "raster/u_RasterMemory.h"

#include <cstdlib>

#include <sys/mman.h>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

} // namespace

void *AllocateRaster(std::size_t bytes)
{
    if (bytes < HugePage)
        return std::malloc(bytes == 0 ? 1 : bytes);
    const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void *memory = std::aligned_alloc(HugePage, rounded);
    if (memory != nullptr)
        ::madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

void FreeRaster(void *memory) noexcept { std::free(memory); }
