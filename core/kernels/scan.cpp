// The plain and SSE2 kernels and the choice of kernel for this processor.
#include "core/kernels/scan.h"

#include <cstdlib>

#include "core/kernels/scan_simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
// QUARNEL_X86 is defined only on x86. Elsewhere it is left undefined, which #if reads as 0, so the
// SSE2 code and the avx2 entry drop out.
#define QUARNEL_X86 1
#endif

namespace quarnel {

// An amount beyond ±255 cannot be the difference of two bytes, so it gives Never. A negative
// amount becomes Decrease with its magnitude.
ScanRule ChangeRule(int amount)
{
    if (amount < -255 || amount > 255) return {ScanKind::Never, 0, 0};
    if (amount >= 0) return {ScanKind::Increase, static_cast<std::uint8_t>(amount), 0};
    return {ScanKind::Decrease, static_cast<std::uint8_t>(-amount), 0};
}

bool Matches(const ScanRule& rule, int a, int b)
{
    return PlainMatches(rule, a, b);
}

void PlainMaskKernel(const ScanRule& rule, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                     std::uint64_t* masks)
{
    // Only Value and Never leave b unread, so only for them may b be null.
    const bool readsB = rule.kind != ScanKind::Value && rule.kind != ScanKind::Never;
    for (std::size_t from = 0; from < n; from += 64) {
        const std::size_t to = from + 64 < n ? from + 64 : n;
        PlainTail(rule, a, readsB ? b : nullptr, from, to, masks);
    }
}

#if QUARNEL_X86
namespace {

// These are the operations MaskLoop needs, over 16-byte vectors. That makes kLanes 64 / 16 = 4
// loads per group of 64 bytes.
struct Sse2Ops {
    using V = __m128i;
    static constexpr std::size_t kWidth = 16;
    static V Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static V Set(std::uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static V Eq(V x, V y) { return _mm_cmpeq_epi8(x, y); }
    static V And(V x, V y) { return _mm_and_si128(x, y); }
    static V Or(V x, V y) { return _mm_or_si128(x, y); }
    // XOR with all ones flips every bit, turning equal lanes into zero and unequal lanes into ones
    // for Difference.
    static V Not(V x) { return _mm_xor_si128(x, _mm_set1_epi8(-1)); }
    static V Sub(V x, V y) { return _mm_sub_epi8(x, y); }
    // The unsigned byte maximum lets Increase and Decrease test b >= p and a >= p as max(x, p) ==
    // x.
    static V Max(V x, V y) { return _mm_max_epu8(x, y); }
    // Each lane is compared with zero; all 16 bytes being zero sets all 16 movemask bits, 0xFFFF.
    static bool IsZero(V x) { return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF; }
    // This takes the top bit of each of the 16 bytes. MaskLoop shifts the result by i * 16 to
    // place it in the 64-bit word.
    static std::uint32_t MoveMask(V x) { return static_cast<std::uint32_t>(_mm_movemask_epi8(x)); }
};

}  // namespace

void Sse2MaskKernel(const ScanRule& rule, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                    std::uint64_t* masks)
{
    VectorMaskKernel<Sse2Ops>(rule, a, b, n, masks);
}
#endif

// A new vector is built on every call. plain is always first, and avx2 is added only when the
// processor reports it, so the last entry is the fastest.
std::vector<NamedKernel> AvailableKernels()
{
    std::vector<NamedKernel> kernels{{"plain", PlainMaskKernel}};
#if QUARNEL_X86
    kernels.push_back({"sse2", Sse2MaskKernel});
    if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", Avx2MaskKernel});
#endif
    return kernels;
}

const NamedKernel* FindKernel(std::string_view name)
{
    // The list is built once, and the pointer returned points into this static vector, so it stays
    // valid.
    static const std::vector<NamedKernel> kernels = AvailableKernels();
    for (const NamedKernel& kernel : kernels) {
        if (kernel.name == name) return &kernel;
    }
    return nullptr;
}

const NamedKernel& ChosenKernel()
{
    // A copy is taken once. A name that is unset, unknown, or not runnable here falls back to the
    // last, fastest kernel.
    static const NamedKernel chosen = [] {
        const char* forced = std::getenv("QUARNEL_KERNEL");
        if (const NamedKernel* kernel = forced ? FindKernel(forced) : nullptr) return *kernel;
        return AvailableKernels().back();
    }();
    return chosen;
}

}  // namespace quarnel
