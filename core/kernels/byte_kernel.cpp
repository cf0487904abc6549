// The byte searches' rules and their plain kernel.
#include "core/kernels/byte_kernel.h"

#include "core/kernels/byte_kernel_simd.h"
#include "core/kernels/instruction_sets.h"

namespace quarnel {

// No two bytes differ by more than 255, so any larger amount matches nothing. For example, -3
// gives Decrease with p = 3, which matches when b + 3 == a.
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
    // Value and Never ignore b, so b is passed on as null and the caller's b may be null for them.
    const bool readsB = rule.kind != ScanKind::Value && rule.kind != ScanKind::Never;
    for (std::size_t from = 0; from < n; from += 64) {
        // Each pass writes masks[from / 64]. The last chunk may be shorter than 64, and its unused
        // high bits stay clear.
        const std::size_t to = from + 64 < n ? from + 64 : n;
        PlainTail(rule, a, readsB ? b : nullptr, from, to, masks);
    }
}

}  // namespace quarnel
