// The AVX2 tracking kernel. This file alone of the tracking search is
// compiled for AVX2; it is called only after the processor has said it has it.
#include "core/kernels/track_kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "core/kernels/track_simd.h"

namespace quarnel {
namespace {

struct Avx2Ops {
    using V = __m256i;
    static constexpr std::size_t kWidth = 32;
    static constexpr std::uint32_t kLaneBits = 0xffffffff;  // MoveMask's bits
    static V Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static V Set(std::uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static V Eq(V x, V y) { return _mm256_cmpeq_epi8(x, y); }
    static V And(V x, V y) { return _mm256_and_si256(x, y); }
    static V Or(V x, V y) { return _mm256_or_si256(x, y); }
    static V Xor(V x, V y) { return _mm256_xor_si256(x, y); }
    static V Sub(V x, V y) { return _mm256_sub_epi8(x, y); }
    static bool IsZero(V x) { return _mm256_testz_si256(x, x) != 0; }
    static std::uint32_t MoveMask(V x) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(x)); }
};

}  // namespace

void Avx2TrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                     std::size_t count, std::uint64_t* masks)
{
    VectorTrackKernel<Avx2Ops>(plan, snapshots, base, count, masks);
}

}  // namespace quarnel
#endif
