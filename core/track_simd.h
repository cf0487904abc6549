// The vector tracking kernel, written once over a small set of vector
// operations and compiled once per instruction set (track_kernel.cpp for SSE2,
// track_avx2.cpp for AVX2). Internal linkage, as in scan_simd.h, so the AVX2
// copy is never picked for a processor without AVX2. For the same reason it
// calls no library template or inline function of external linkage: a copy of
// one compiled here for AVX2 could be the one the linker keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/track_kernel.h"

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

// Runs the plan's filters over 64 offsets at a time; only the offsets that
// pass all of them (few, in a selective search) get the exact check.
template <class Ops>
void VectorTrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                       std::size_t count, std::uint64_t* masks)
{
    if (plan.filterCount == 0) return plan.checkRange(plan, snapshots, base, 0, count, masks);

    using V = typename Ops::V;
    constexpr std::size_t kLanes = 64 / Ops::kWidth;
    struct Prepared {
        TrackFilter::Kind kind;
        const std::uint8_t* current;
        const std::uint8_t* previous;
        V mask, value;
    };
    Prepared filters[TrackPlan::kMaxFilters];
    const std::size_t filterCount = plan.filterCount;
    for (std::size_t f = 0; f < filterCount; ++f) {
        const TrackFilter& filter = plan.filters[f];
        const std::size_t j = filter.snapshot;
        filters[f] = {filter.kind, snapshots[j] + filter.offset,
                      filter.kind == TrackFilter::Kind::Byte ? nullptr : snapshots[j - 1] + filter.offset,
                      Ops::Set(filter.mask), Ops::Set(filter.value)};
    }
    const std::size_t size = plan.size;
    const std::uint64_t aligned = plan.spec.aligned ? AlignedOffsets(size, base) : ~std::uint64_t{0};
    const V ones = Ops::Set(0xff);

    const std::size_t words = count / 64;
    for (std::size_t word = 0; word < words; ++word) {
        const std::size_t at = word * 64;
        V lanes[kLanes];
        for (std::size_t l = 0; l < kLanes; ++l) lanes[l] = ones;
        for (std::size_t f = 0; f < filterCount; ++f) {
            const Prepared& filter = filters[f];
            switch (filter.kind) {
            case TrackFilter::Kind::Byte:
                for (std::size_t l = 0; l < kLanes; ++l) {
                    const V x = Ops::And(Ops::Load(filter.current + at + l * Ops::kWidth), filter.mask);
                    lanes[l] = Ops::And(lanes[l], Ops::Eq(x, filter.value));
                }
                break;
            case TrackFilter::Kind::Difference:
                for (std::size_t l = 0; l < kLanes; ++l) {
                    const std::size_t i = at + l * Ops::kWidth;
                    const V d = Ops::Sub(Ops::Load(filter.current + i), Ops::Load(filter.previous + i));
                    lanes[l] = Ops::And(lanes[l], Ops::Eq(d, filter.value));
                }
                break;
            case TrackFilter::Kind::Change:
                for (std::size_t l = 0; l < kLanes; ++l) {
                    const std::size_t i = at + l * Ops::kWidth;
                    V same = ones;
                    for (std::size_t k = 0; k < size; ++k)
                        same = Ops::And(same, Ops::Eq(Ops::Load(filter.current + i + k),
                                                      Ops::Load(filter.previous + i + k)));
                    lanes[l] = Ops::AndNot(same, lanes[l]);
                }
                break;
            }
        }
        V any = lanes[0];
        for (std::size_t l = 1; l < kLanes; ++l) any = Ops::Or(any, lanes[l]);
        if (Ops::IsZero(any)) {
            masks[word] = 0;
            continue;
        }
        std::uint64_t bits = 0;
        for (std::size_t l = 0; l < kLanes; ++l)
            bits |= static_cast<std::uint64_t>(Ops::MoveMask(lanes[l])) << (l * Ops::kWidth);
        bits &= aligned;
        for (std::uint64_t open = bits; open != 0; open &= open - 1) {
            const int bit = __builtin_ctzll(open);
            if (!plan.checkOffset(plan, snapshots, at + static_cast<std::size_t>(bit)))
                bits &= ~(std::uint64_t{1} << bit);
        }
        masks[word] = bits;
    }
    plan.checkRange(plan, snapshots, base, words * 64, count, masks);
}

}  // namespace
}  // namespace quarnel
