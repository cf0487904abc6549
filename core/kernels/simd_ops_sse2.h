// The vector operations of SSE2, which every x86-64 processor has: the one
// set both kernels are written over, for 16 bytes at a time. Internal linkage,
// as the kernels over it (see byte_kernel_simd.h).
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace quarnel {
namespace {

struct Sse2Ops {
    using V = __m128i;
    static constexpr std::size_t kWidth = 16;
    static constexpr std::uint32_t kLaneBits = 0xffff;  // MoveMask's bits
    static V Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static V Set(std::uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static V Eq(V x, V y) { return _mm_cmpeq_epi8(x, y); }
    static V And(V x, V y) { return _mm_and_si128(x, y); }
    static V Or(V x, V y) { return _mm_or_si128(x, y); }
    static V Xor(V x, V y) { return _mm_xor_si128(x, y); }
    static V Not(V x) { return _mm_xor_si128(x, _mm_set1_epi8(-1)); }
    static V Sub(V x, V y) { return _mm_sub_epi8(x, y); }
    static V Max(V x, V y) { return _mm_max_epu8(x, y); }
    static V Add(V x, V y) { return _mm_add_epi8(x, y); }
    // Each byte all ones where the byte's top bit is set, else zero.
    static V SignBits(V x) { return _mm_cmplt_epi8(x, _mm_setzero_si128()); }
    static bool IsZero(V x) { return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF; }
    static std::uint32_t MoveMask(V x) { return static_cast<std::uint32_t>(_mm_movemask_epi8(x)); }
};

}  // namespace
}  // namespace quarnel
