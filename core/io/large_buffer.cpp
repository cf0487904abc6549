// Large buffers, asking for huge pages.
#include "core/io/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace quarnel {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void LargeBufferDelete::operator()(std::uint8_t* p) const
{
    std::free(p);
}

LargeBuffer AllocateLargeBuffer(std::size_t size)
{
    // Below a huge page, plain memory: a huge page would cost 2 MiB of zeros
    // on its first touch, more than a small search takes in all.
    if (size < kHugePage) {
        void* memory = std::malloc(size == 0 ? 1 : size);
        if (!memory) throw std::bad_alloc();
        return LargeBuffer(static_cast<std::uint8_t*>(memory));
    }
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (!memory) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the buffer works the same, more slowly.
    ::madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return LargeBuffer(static_cast<std::uint8_t*>(memory));
}

}  // namespace quarnel
