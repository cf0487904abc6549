// What a byte search's match is, and the kernel's contract: a kernel turns a
// block of file A and one of file B into one bit per offset (kernel_set.h
// chooses it for this processor).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel {

// What a match is, for bytes a (file A, or the one file) and b (file B).
enum class ScanKind : std::uint8_t {
    Never,       // nothing matches (a value outside 0..255)
    Value,       // a == p
    Pair,        // a == p and b == q
    Match,       // a == b
    Difference,  // a != b
    Increase,    // b == a + p, with no wrap past 255
    Decrease     // b == a - p, with no wrap below 0
};

struct ScanRule {
    ScanKind kind = ScanKind::Never;
    std::uint8_t p = 0;
    std::uint8_t q = 0;
};

// Whether bytes a and b match by `rule`, as plain integers.
[[nodiscard]] bool Matches(const ScanRule& rule, int a, int b);

// The rule of change search for `amount`: b - amount == a as plain integers.
[[nodiscard]] ScanRule ChangeRule(int amount);

// Sets bit (i % 64) of masks[i / 64] when offset i < n matches, for all i < n;
// bits at and past n are clear. `b` is not read for Value and Never.
using MaskKernel = void (*)(const ScanRule& rule, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                            std::uint64_t* masks);

}  // namespace quarnel
