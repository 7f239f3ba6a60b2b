#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// An allocator for arrays that are sized first and filled afterwards, on
// all processors: a vector's resize with it leaves the new elements as the
// memory holds them, where std::allocator would first fill them with their
// defaults on the calling thread alone (for the hundreds of megabytes of a
// large diagram, a serial pass over fresh pages). Only for types that are
// trivially copyable and destructible, whose objects the allocation itself
// brings into being; every element must be written before it is read.
template <typename T>
class TUnfilledAllocator : public std::allocator<T>
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    using value_type = T;

    TUnfilledAllocator() = default;
    template <typename U>
    TUnfilledAllocator(const TUnfilledAllocator<U> &) noexcept
    {}

    template <typename U>
    struct rebind
    {
        using other = TUnfilledAllocator<U>;
    };

    // Without arguments nothing is written; with them, as usual.
    template <typename U>
    void construct(U *) noexcept
    {}
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const TUnfilledAllocator<T> &, const TUnfilledAllocator<U> &) noexcept
{
    return true;
}
