// The SSE2 kernels of the byte searches and of tracking.
#include "core/kernels/instruction_sets.h"

#if QUARNEL_X86
#include "core/kernels/byte_kernel_simd.h"
#include "core/kernels/simd_ops_sse2.h"
#include "core/kernels/track_kernel_simd.h"

namespace quarnel {

void Sse2MaskKernel(const ScanRule& rule, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                    std::uint64_t* masks)
{
    VectorMaskKernel<Sse2Ops>(rule, a, b, n, masks);
}

void Sse2TrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                     std::size_t count, std::uint64_t* masks, std::uint64_t* counts)
{
    // The arguments pass straight through to the template instance compiled with Sse2Ops.
    VectorTrackKernel<Sse2Ops>(plan, snapshots, base, count, masks, counts);
}

void Sse2TrackSearch(const TrackSearchPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                     std::size_t count, std::uint64_t end, std::uint64_t* masks, std::uint64_t* counts)
{
    // Like the other two wrappers, but `end` is also forwarded.
    VectorTrackSearch<Sse2Ops>(plan, snapshots, base, count, end, masks, counts);
}

}  // namespace quarnel
#endif
