// The vector tracking kernel, written once over an instruction set's
// operations (simd_ops_*.h) and compiled once per set (kernels_*.cpp).
// Internal linkage, as in byte_kernel_simd.h, so the AVX2 copy is never
// picked for a processor without AVX2. For the same reason it calls no library
// template or inline function of external linkage: a copy of one compiled
// here for AVX2 could be the one the linker keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/track_kernel.h"

namespace quarnel {
namespace {

// The bits of the offsets i < 64 for which base + first + i is a multiple of
// `size` (1, 2, 4 or 8), where `first` is a multiple of 64: the same for every
// mask word of a block.
constexpr std::uint64_t AlignedOffsets(std::size_t size, std::uint64_t base)
{
    constexpr std::uint64_t kEvery[9] = {
        0, ~std::uint64_t{0}, 0x5555555555555555u, 0, 0x1111111111111111u, 0, 0, 0, 0x0101010101010101u};
    const std::uint64_t skip = (size - base % size) % size;
    return kEvery[size] << skip;
}

// One filter's bits for the 64 offsets from `at`, for each kind of filter.
template <class Ops, bool kMasked>
struct ByteTest {
    const std::uint8_t* current;
    typename Ops::V mask, value;

    std::uint64_t operator()(std::size_t at) const
    {
        std::uint64_t bits = 0;
        for (std::size_t l = 0; l < 64 / Ops::kWidth; ++l) {
            typename Ops::V x = Ops::Load(current + at + l * Ops::kWidth);
            if constexpr (kMasked) x = Ops::And(x, mask);
            bits |= static_cast<std::uint64_t>(Ops::MoveMask(Ops::Eq(x, value))) << (l * Ops::kWidth);
        }
        return bits;
    }
};

template <class Ops>
struct DifferenceTest {
    const std::uint8_t* current;
    const std::uint8_t* previous;
    typename Ops::V value;

    std::uint64_t operator()(std::size_t at) const
    {
        std::uint64_t bits = 0;
        for (std::size_t l = 0; l < 64 / Ops::kWidth; ++l) {
            const std::size_t i = at + l * Ops::kWidth;
            const typename Ops::V d = Ops::Sub(Ops::Load(current + i), Ops::Load(previous + i));
            bits |= static_cast<std::uint64_t>(Ops::MoveMask(Ops::Eq(d, value))) << (l * Ops::kWidth);
        }
        return bits;
    }
};

template <class Ops>
struct ChangeTest {
    const std::uint8_t* current;
    const std::uint8_t* previous;
    std::size_t size;

    std::uint64_t operator()(std::size_t at) const
    {
        using V = typename Ops::V;
        // Snapshots are mostly alike: first whether any byte that the 64
        // values span changed at all (the last load moved size - 1 bytes on
        // to reach the last value's end).
        const std::size_t last = at + 64 - Ops::kWidth + size - 1;
        V changed = Ops::Xor(Ops::Load(current + last), Ops::Load(previous + last));
        for (std::size_t l = 0; l < 64 / Ops::kWidth; ++l) {
            const std::size_t i = at + l * Ops::kWidth;
            changed = Ops::Or(changed, Ops::Xor(Ops::Load(current + i), Ops::Load(previous + i)));
        }
        if (Ops::IsZero(changed)) return 0;
        std::uint64_t bits = 0;
        for (std::size_t l = 0; l < 64 / Ops::kWidth; ++l) {
            const std::size_t i = at + l * Ops::kWidth;
            V same = Ops::Eq(Ops::Load(current + i), Ops::Load(previous + i));
            for (std::size_t k = 1; k < size; ++k)
                same = Ops::And(same, Ops::Eq(Ops::Load(current + i + k), Ops::Load(previous + i + k)));
            bits |= static_cast<std::uint64_t>(~Ops::MoveMask(same) & Ops::kLaneBits) << (l * Ops::kWidth);
        }
        return bits;
    }
};

// Narrows the mask words of `words` words by `test`. The first pass sets
// them; a later one ANDs, and skips words already clear, which after a
// selective first filter are most of them.
template <bool kFirst, class Test>
void Narrow(const Test& test, std::size_t words, std::uint64_t keep, std::uint64_t* masks)
{
    for (std::size_t word = 0; word < words; ++word) {
        if constexpr (kFirst)
            masks[word] = test(word * 64) & keep;
        else if (masks[word] != 0)
            masks[word] &= test(word * 64);
    }
}

template <class Test>
void NarrowBy(const Test& test, bool first, std::size_t words, std::uint64_t keep, std::uint64_t* masks)
{
    if (first)
        Narrow<true>(test, words, keep, masks);
    else
        Narrow<false>(test, words, keep, masks);
}

// Runs the plan's filters over the block's whole mask words, one filter at a
// time over all of them (each pass a tight loop of one kind, which keeps the
// processor's bandwidth for reading the block rather than for choosing what
// to do), then gives the offsets that passed them all (few, in a selective
// search) the exact check. The offsets past the last whole word get the exact
// check alone.
template <class Ops>
void VectorTrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                       std::size_t count, std::uint64_t* masks)
{
    if (plan.filterCount == 0) return plan.checkRange(plan, snapshots, base, 0, count, masks);

    const std::size_t words = count / 64;
    const std::uint64_t keep = plan.spec.aligned ? AlignedOffsets(plan.size, base) : ~std::uint64_t{0};
    for (std::size_t f = 0; f < plan.filterCount; ++f) {
        const TrackFilter& filter = plan.filters[f];
        const bool first = f == 0;
        const std::uint8_t* current = snapshots[filter.snapshot] + filter.offset;
        const std::uint8_t* previous =
            filter.kind == TrackFilter::Kind::Byte ? nullptr : snapshots[filter.snapshot - 1] + filter.offset;
        switch (filter.kind) {
        case TrackFilter::Kind::Byte:
            if (filter.mask == 0xff) {
                const ByteTest<Ops, false> test{current, Ops::Set(0xff), Ops::Set(filter.value)};
                NarrowBy(test, first, words, keep, masks);
            } else {
                const ByteTest<Ops, true> test{current, Ops::Set(filter.mask), Ops::Set(filter.value)};
                NarrowBy(test, first, words, keep, masks);
            }
            break;
        case TrackFilter::Kind::Difference: {
            const DifferenceTest<Ops> test{current, previous, Ops::Set(filter.value)};
            NarrowBy(test, first, words, keep, masks);
            break;
        }
        case TrackFilter::Kind::Change: {
            const ChangeTest<Ops> test{current, previous, plan.size};
            NarrowBy(test, first, words, keep, masks);
            break;
        }
        }
    }
    for (std::size_t word = 0; word < words; ++word) {
        std::uint64_t bits = masks[word];
        for (std::uint64_t open = bits; open != 0; open &= open - 1) {
            const int bit = __builtin_ctzll(open);
            if (!plan.checkOffset(plan, snapshots, word * 64 + static_cast<std::size_t>(bit)))
                bits &= ~(std::uint64_t{1} << bit);
        }
        masks[word] = bits;
    }
    plan.checkRange(plan, snapshots, base, words * 64, count, masks);
}

}  // namespace
}  // namespace quarnel
