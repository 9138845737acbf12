#pragma once

// Arrays with an element per game of a base (index offsets, the list's order)
// or per position of a book being built run to megabytes on a big base, and
// are filled as soon as they are made.
// Memory fresh from the system costs a page fault per 4 KiB page on the first
// touch, which on some machines (virtual ones above all) is most of the time
// a big base takes to open. LargeVector keeps std::vector's behaviour but
// takes arrays of 1 MiB and more as whole 2 MiB-aligned blocks that the
// system is asked to back with huge pages: a fault then brings in 2 MiB.
// Where the system has no huge pages to give, the block is an ordinary one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace korvane::gamefiles {

template <class T>
class LargeArrayAllocator {
public:
    using value_type = T;

    LargeArrayAllocator() noexcept = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        const std::size_t bytes = n * sizeof(T);
        if (bytes < large_bytes) {
            return std::allocator<T>().allocate(n);
        }
        const std::size_t length = block_length(bytes);
        // Map a block longer by one alignment step, then give back what lies
        // before the first aligned address and after the block.
        void* mapped = ::mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + huge_page - 1) & ~std::uintptr_t{huge_page - 1};
        if (aligned > start) {
            ::munmap(mapped, aligned - start);
        }
        const std::uintptr_t end = start + length + huge_page;
        if (end > aligned + length) {
            ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
        }
        ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < large_bytes) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        ::munmap(p, block_length(bytes));
    }

    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t huge_page = std::size_t{2} << 20;
    static constexpr std::size_t large_bytes = std::size_t{1} << 20;
    static constexpr std::size_t block_length(std::size_t bytes) { return (bytes + huge_page - 1) & ~(huge_page - 1); }
};

template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

// A large vector equals a plain one with the same elements.
template <class T>
bool operator==(const LargeVector<T>& a, const std::vector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace korvane::gamefiles
