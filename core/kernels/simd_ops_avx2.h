// The vector operations of AVX2, 32 bytes at a time, under the same names as
// Sse2Ops. Only kernels_avx2.cpp includes it: the one file compiled for AVX2.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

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
    static V Not(V x) { return _mm256_xor_si256(x, _mm256_set1_epi8(-1)); }
    static V Sub(V x, V y) { return _mm256_sub_epi8(x, y); }
    static V Max(V x, V y) { return _mm256_max_epu8(x, y); }
    static V Add(V x, V y) { return _mm256_add_epi8(x, y); }
    // Each byte all ones where the byte's top bit is set, else zero.
    static V SignBits(V x) { return _mm256_cmpgt_epi8(_mm256_setzero_si256(), x); }
    static bool IsZero(V x) { return _mm256_testz_si256(x, x) != 0; }
    static std::uint32_t MoveMask(V x) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(x)); }
};

}  // namespace
}  // namespace quarnel
