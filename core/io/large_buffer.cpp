// Large buffers, asking for huge pages.
#include "core/io/large_buffer.h"

#include <cstddef>
#include <new>

#include "core/io/platform.h"

namespace quarnel {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void LargeBufferDelete::operator()(std::uint8_t* p) const
{
    platform::FreeAligned(p);
}

LargeBuffer AllocateLargeBuffer(std::size_t size)
{
    // Below a huge page, plain memory: a huge page would cost 2 MiB of zeros
    // on its first touch, more than a small search takes in all.
    const bool huge = size >= kHugePage;
    void* memory = platform::AllocateAligned(size, huge ? kHugePage : alignof(std::max_align_t), huge);
    if (!memory) throw std::bad_alloc();
    return LargeBuffer(static_cast<std::uint8_t*>(memory));
}

}  // namespace quarnel
