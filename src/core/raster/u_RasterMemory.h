#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

// Memory for a whole picture's cells: a large block is asked to live on huge
// pages (a few faults instead of thousands while a fill first touches it),
// and new cells are left as they are, since a fill writes every one.

// Has the system map the whole pages within [memory, memory + bytes) for
// writing at once, one call instead of a fault at the first write to each
// (MADV_POPULATE_WRITE; where the system has no such call, nothing is done).
// For memory about to be written whole by several threads, whose faults
// would otherwise queue behind each other.
void PrefaultPages(void *memory, std::size_t bytes) noexcept;

// `bytes` of memory, on huge pages from 128 KB up (rounded up to whole 2 MB
// pages); nullptr when there is none.
// Free it with FreeRaster.
void *AllocateRaster(std::size_t bytes);

// An allocator for std::vector that leaves new elements uninitialised
// (resize() does not clear them), for cells a fill writes every one of. Its
// memory is the heap's, on ordinary pages: the winner raster it holds comes
// in bands, one band's memory used again for the next.
template <typename T>
struct TRasterAllocator
{
    using value_type = T;

    TRasterAllocator() = default;
    template <typename U>
    TRasterAllocator(const TRasterAllocator<U> &) noexcept
    {}

    T *allocate(std::size_t n)
    {
        void *memory = std::malloc(n == 0 ? 1 : n * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T *>(memory);
    }
    void deallocate(T *p, std::size_t) noexcept;

    // Default-initialises: for cells of a plain type, nothing is written.
    template <typename U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U *p, Arguments &&...arguments)
    {
        ::new (static_cast<void *>(p)) U(static_cast<Arguments &&>(arguments)...);
    }

    friend bool operator==(const TRasterAllocator &, const TRasterAllocator &) { return true; }
};

void FreeRaster(void *memory) noexcept;

template <typename T>
void TRasterAllocator<T>::deallocate(T *p, std::size_t) noexcept
{
    std::free(p);
}
