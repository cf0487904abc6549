// A difference range: a run of offsets where two files differ, read by
// position, as the ranges search finds it and every writer of ranges shows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quarnel {

enum class RangeKind : std::uint8_t {
    Changed,  // both files have these offsets, and some of their bytes differ
    OnlyA,    // past the end of file B: only file A has these offsets
    OnlyB     // past the end of file A: only file B has these offsets
};

// How many of a range's first bytes it carries, per file.
inline constexpr std::size_t kRangeHeadBytes = 8;

struct DiffRange {
    std::uint64_t start = 0;
    std::uint64_t last = 0;       // the last offset, inclusive
    std::uint64_t differing = 0;  // offsets of the range whose bytes differ; its length for OnlyA, OnlyB
    RangeKind kind = RangeKind::Changed;
    // Each file's bytes from `start` on, as far as the file reaches (at most
    // kRangeHeadBytes): fewer near a file's end, none past it.
    std::uint8_t headSizeA = 0;
    std::uint8_t headSizeB = 0;
    std::array<std::uint8_t, kRangeHeadBytes> headA{};
    std::array<std::uint8_t, kRangeHeadBytes> headB{};

    [[nodiscard]] std::uint64_t Length() const { return last - start + 1; }
};

}  // namespace quarnel
