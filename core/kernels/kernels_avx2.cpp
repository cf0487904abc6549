// The AVX2 kernels of the byte searches and of tracking. This file alone is
// compiled for AVX2; its kernels are called only after the processor has said
// it supports it (kernel_set.cpp).
#include "core/kernels/instruction_sets.h"

#if QUARNEL_X86
#include "core/kernels/byte_kernel_simd.h"
#include "core/kernels/simd_ops_avx2.h"
#include "core/kernels/track_kernel_simd.h"

namespace quarnel {

void Avx2MaskKernel(const ScanRule& rule, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                    std::uint64_t* masks)
{
    VectorMaskKernel<Avx2Ops>(rule, a, b, n, masks);
}

void Avx2TrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                     std::size_t count, std::uint64_t* masks, std::uint64_t* counts)
{
    VectorTrackKernel<Avx2Ops>(plan, snapshots, base, count, masks, counts);
}

void Avx2TrackSearch(const TrackSearchPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                     std::size_t count, std::uint64_t end, std::uint64_t* masks, std::uint64_t* counts)
{
    VectorTrackSearch<Avx2Ops>(plan, snapshots, base, count, end, masks, counts);
}

}  // namespace quarnel
#endif
