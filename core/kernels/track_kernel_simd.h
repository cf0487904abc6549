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

// The bits of the offsets i < 64 of a mask word for which first + i is a
// multiple of `alignment` (1, 2, 3, 4 or 8), `first` being the word's first
// offset.
inline std::uint64_t KeepBits(std::size_t alignment, std::uint64_t first)
{
    constexpr std::uint64_t kEvery[9] = {
        0, ~std::uint64_t{0},  0x5555555555555555u, 0x9249249249249249u, 0x1111111111111111u, 0, 0,
        0, 0x0101010101010101u};
    const std::uint64_t skip = (alignment - first % alignment) % alignment;
    return kEvery[alignment] << skip;
}

// The bits of 64 offsets from `at`, from a function giving each vector's
// lanes as bytes of all ones or zeros.
template <class Ops, class Lanes>
inline std::uint64_t WordOf(std::size_t at, const Lanes& lanes)
{
    std::uint64_t bits = 0;
    for (std::size_t l = 0; l < 64 / Ops::kWidth; ++l)
        bits |= static_cast<std::uint64_t>(Ops::MoveMask(lanes(at + l * Ops::kWidth))) << (l * Ops::kWidth);
    return bits;
}

// Whether no byte that the 64 values from `at` span differs between x and
// y: snapshots are mostly alike, so most words are settled by this alone.
template <class Ops>
inline bool Unchanged64(const std::uint8_t* x, const std::uint8_t* y, std::size_t at, std::size_t size)
{
    using V = typename Ops::V;
    // The last load moves back to end at the last value's last byte.
    const std::size_t end = at + 64 + size - 1;
    V changed = Ops::Xor(Ops::Load(x + end - Ops::kWidth), Ops::Load(y + end - Ops::kWidth));
    for (std::size_t i = at; i + Ops::kWidth <= end; i += Ops::kWidth)
        changed = Ops::Or(changed, Ops::Xor(Ops::Load(x + i), Ops::Load(y + i)));
    return Ops::IsZero(changed);
}

// The lanes whose `size` bytes at i are all the same in x and y.
template <class Ops>
inline typename Ops::V SameLanes(const std::uint8_t* x, const std::uint8_t* y, std::size_t i,
                                 std::size_t size)
{
    typename Ops::V same = Ops::Eq(Ops::Load(x + i), Ops::Load(y + i));
    for (std::size_t k = 1; k < size; ++k)
        same = Ops::And(same, Ops::Eq(Ops::Load(x + i + k), Ops::Load(y + i + k)));
    return same;
}

// x > y for unsigned bytes.
template <class Ops>
inline typename Ops::V Above(typename Ops::V x, typename Ops::V y)
{
    return Ops::Not(Ops::Eq(Ops::Max(x, y), y));
}

// The key bytes of the values at p + i (see TrackStep), the least
// significant first.
template <class Ops>
struct Keys {
    typename Ops::V byte[8];

    Keys(const TrackPlan& plan, const std::uint8_t* p, std::size_t i)
    {
        const std::size_t top = plan.size - 1;
        for (std::size_t m = 0; m <= top; ++m) byte[m] = Ops::Load(p + i + plan.byteAt[m]);
        if (plan.key == TrackKey::Signed) {
            byte[top] = Ops::Xor(byte[top], Ops::Set(0x80));
        } else if (plan.key == TrackKey::Float) {
            const typename Ops::V negative = Ops::SignBits(byte[top]);
            for (std::size_t m = 0; m < top; ++m) byte[m] = Ops::Xor(byte[m], negative);
            byte[top] = Ops::Xor(byte[top], Ops::Or(negative, Ops::Set(0x80)));
        }
    }
};

// key(x) > key(y), compared from the most significant byte down: the result
// is built from the least significant up.
template <class Ops>
inline typename Ops::V GreaterLanes(const typename Ops::V* x, const typename Ops::V* y, std::size_t size)
{
    typename Ops::V greater = Above<Ops>(x[0], y[0]);
    for (std::size_t m = 1; m < size; ++m)
        greater = Ops::Or(Above<Ops>(x[m], y[m]), Ops::And(Ops::Eq(x[m], y[m]), greater));
    return greater;
}

// What a f32 or f64 value is, from its raw bytes.
template <class Ops>
struct FloatKinds {
    typename Ops::V nan, zero;

    FloatKinds(const TrackPlan& plan, const std::uint8_t* p, std::size_t i)
    {
        using V = typename Ops::V;
        const std::size_t top = plan.size - 1;
        // f32: 1 sign, 8 exponent bits (7 in the top byte, 1 in the next);
        // f64: 1 sign, 11 exponent bits (7 in the top byte, 4 in the next).
        const std::uint8_t exponentNext = plan.size == 4 ? 0x80 : 0xf0;
        const V topByte = Ops::And(Ops::Load(p + i + plan.byteAt[top]), Ops::Set(0x7f));
        const V next = Ops::Load(p + i + plan.byteAt[top - 1]);
        V fraction = Ops::And(next, Ops::Set(static_cast<std::uint8_t>(~exponentNext)));
        for (std::size_t m = 0; m + 1 < top; ++m)
            fraction = Ops::Or(fraction, Ops::Load(p + i + plan.byteAt[m]));
        const V zeroes = Ops::Set(0);
        const V allOnes = Ops::And(Ops::Eq(topByte, Ops::Set(0x7f)),
                                   Ops::Eq(Ops::And(next, Ops::Set(exponentNext)), Ops::Set(exponentNext)));
        const V noFraction = Ops::Eq(fraction, zeroes);
        nan = Ops::And(allOnes, Ops::Not(noFraction));
        zero = Ops::And(Ops::And(Ops::Eq(topByte, zeroes), noFraction),
                        Ops::Eq(Ops::And(next, Ops::Set(exponentNext)), zeroes));
    }
};

// x == y as numbers: the same bits and no NaN, or both zeros.
template <class Ops>
inline typename Ops::V FloatSameLanes(const TrackPlan& plan, const std::uint8_t* x, const std::uint8_t* y,
                                      std::size_t i, const FloatKinds<Ops>& fx, const FloatKinds<Ops>& fy)
{
    const typename Ops::V same = SameLanes<Ops>(x, y, i, plan.size);
    return Ops::Or(Ops::And(same, Ops::Not(fx.nan)), Ops::And(fx.zero, fy.zero));
}

// One step's bits for the 64 offsets from `at`.
template <class Ops>
std::uint64_t StepWord(const TrackPlan& plan, const TrackStep& step, const std::uint8_t* const* snapshots,
                       std::size_t at)
{
    using V = typename Ops::V;
    const std::uint8_t* x = snapshots[step.snapshot];
    const std::uint8_t* y = snapshots[step.other];
    const std::size_t size = plan.size;
    switch (step.kind) {
    case TrackStep::Kind::Byte: {
        const V mask = Ops::Set(step.mask), value = Ops::Set(step.value);
        const std::uint8_t* p = x + step.offset;
        if (step.mask == 0xff)
            return WordOf<Ops>(at, [&](std::size_t i) { return Ops::Eq(Ops::Load(p + i), value); });
        return WordOf<Ops>(at,
                           [&](std::size_t i) { return Ops::Eq(Ops::And(Ops::Load(p + i), mask), value); });
    }
    case TrackStep::Kind::LowDifference: {
        const V value = Ops::Set(step.value);
        const std::uint8_t* p = x + step.offset;
        const std::uint8_t* q = y + step.offset;
        return WordOf<Ops>(
            at, [&](std::size_t i) { return Ops::Eq(Ops::Sub(Ops::Load(p + i), Ops::Load(q + i)), value); });
    }
    case TrackStep::Kind::Change:
        if (Unchanged64<Ops>(x, y, at, size)) return 0;
        return ~WordOf<Ops>(at, [&](std::size_t i) { return SameLanes<Ops>(x, y, i, size); });
    case TrackStep::Kind::Same:
        if (Unchanged64<Ops>(x, y, at, size)) return ~std::uint64_t{0};
        return WordOf<Ops>(at, [&](std::size_t i) { return SameLanes<Ops>(x, y, i, size); });
    case TrackStep::Kind::Greater:
        return WordOf<Ops>(at, [&](std::size_t i) {
            const Keys<Ops> kx(plan, x, i), ky(plan, y, i);
            return GreaterLanes<Ops>(kx.byte, ky.byte, size);
        });
    case TrackStep::Kind::Within: {
        V low[8], high[8];
        for (std::size_t m = 0; m < size; ++m) {
            low[m] = Ops::Set(step.low[m]);
            high[m] = Ops::Set(step.high[m]);
        }
        return WordOf<Ops>(at, [&](std::size_t i) {
            const Keys<Ops> kx(plan, x, i);
            return Ops::Not(
                Ops::Or(GreaterLanes<Ops>(low, kx.byte, size), GreaterLanes<Ops>(kx.byte, high, size)));
        });
    }
    case TrackStep::Kind::Difference:
        // Byte by byte with the borrow, from the least significant: every
        // byte of the difference is K's, and nothing is borrowed past the top.
        return WordOf<Ops>(at, [&](std::size_t i) {
            const Keys<Ops> kx(plan, x, i), ky(plan, y, i);
            V borrow = Ops::Set(0), match = Ops::Set(0xff);
            for (std::size_t m = 0; m < size; ++m) {
                // A borrow (all ones, -1) takes one from this byte.
                const V difference = Ops::Add(Ops::Sub(kx.byte[m], ky.byte[m]), borrow);
                match = Ops::And(match, Ops::Eq(difference, Ops::Set(step.amount[m])));
                borrow = Ops::Or(Above<Ops>(ky.byte[m], kx.byte[m]),
                                 Ops::And(Ops::Eq(kx.byte[m], ky.byte[m]), borrow));
            }
            return Ops::And(match, Ops::Not(borrow));
        });
    case TrackStep::Kind::FloatSame:
        return WordOf<Ops>(at, [&](std::size_t i) {
            const FloatKinds<Ops> fx(plan, x, i), fy(plan, y, i);
            return FloatSameLanes<Ops>(plan, x, y, i, fx, fy);
        });
    case TrackStep::Kind::FloatChange:
        return WordOf<Ops>(at, [&](std::size_t i) {
            const FloatKinds<Ops> fx(plan, x, i), fy(plan, y, i);
            const V same = FloatSameLanes<Ops>(plan, x, y, i, fx, fy);
            return Ops::Not(Ops::Or(same, Ops::Or(fx.nan, fy.nan)));
        });
    case TrackStep::Kind::FloatGreater:
        return WordOf<Ops>(at, [&](std::size_t i) {
            const FloatKinds<Ops> fx(plan, x, i), fy(plan, y, i);
            const Keys<Ops> kx(plan, x, i), ky(plan, y, i);
            // -0 and +0 have keys one apart, yet are equal.
            const V excluded = Ops::Or(Ops::Or(fx.nan, fy.nan), Ops::And(fx.zero, fy.zero));
            return Ops::And(GreaterLanes<Ops>(kx.byte, ky.byte, size), Ops::Not(excluded));
        });
    }
    return 0;
}

inline std::size_t Ones(std::uint64_t bits)
{
    return static_cast<std::size_t>(__builtin_popcountll(bits));
}

// Narrows every word still holding a candidate by one step, a tight loop of
// one kind over all of them; returns the candidates it removed.
template <class Ops, class Step>
std::uint64_t NarrowAll(const Step& step, std::size_t words, std::uint64_t* masks, bool counting)
{
    std::uint64_t removed = 0;
    for (std::size_t word = 0; word < words; ++word) {
        const std::uint64_t before = masks[word];
        if (before == 0) continue;
        const std::uint64_t after = before & step(word * 64);
        if (counting) removed += Ones(before) - Ones(after);
        masks[word] = after;
    }
    return removed;
}

// Runs the step over every word, specialized by kind so that the loop holds
// no choice (the steps the filters make, which run over most words).
template <class Ops>
std::uint64_t NarrowAllBy(const TrackPlan& plan, const TrackStep& step, const std::uint8_t* const* snapshots,
                          std::size_t words, std::uint64_t* masks, bool counting)
{
    using V = typename Ops::V;
    const std::uint8_t* x = snapshots[step.snapshot] + step.offset;
    const std::uint8_t* y = snapshots[step.other] + step.offset;
    switch (step.kind) {
    case TrackStep::Kind::Byte:
        if (step.mask == 0xff) {
            const V value = Ops::Set(step.value);
            return NarrowAll<Ops>(
                [&](std::size_t at) {
                    return WordOf<Ops>(at, [&](std::size_t i) { return Ops::Eq(Ops::Load(x + i), value); });
                },
                words, masks, counting);
        } else {
            const V mask = Ops::Set(step.mask), value = Ops::Set(step.value);
            return NarrowAll<Ops>(
                [&](std::size_t at) {
                    return WordOf<Ops>(
                        at, [&](std::size_t i) { return Ops::Eq(Ops::And(Ops::Load(x + i), mask), value); });
                },
                words, masks, counting);
        }
    case TrackStep::Kind::LowDifference: {
        const V value = Ops::Set(step.value);
        return NarrowAll<Ops>(
            [&](std::size_t at) {
                return WordOf<Ops>(at, [&](std::size_t i) {
                    return Ops::Eq(Ops::Sub(Ops::Load(x + i), Ops::Load(y + i)), value);
                });
            },
            words, masks, counting);
    }
    case TrackStep::Kind::Change: {
        const std::size_t size = plan.size;
        return NarrowAll<Ops>(
            [&](std::size_t at) -> std::uint64_t {
                if (Unchanged64<Ops>(x, y, at, size)) return 0;
                return ~WordOf<Ops>(at, [&](std::size_t i) { return SameLanes<Ops>(x, y, i, size); });
            },
            words, masks, counting);
    }
    default: break;
    }
    return NarrowAll<Ops>([&](std::size_t at) { return StepWord<Ops>(plan, step, snapshots, at); }, words,
                          masks, counting);
}

// Runs a stage's steps from `from` word by word on the words that still hold
// a candidate (few, once a selective step has run), then its exact check of
// each offset they pass; returns the candidates it removed.
template <class Ops>
std::uint64_t NarrowWords(const TrackPlan& plan, const TrackStage& stage, std::size_t from,
                          const std::uint8_t* const* snapshots, std::size_t words, std::uint64_t* masks,
                          bool counting)
{
    std::uint64_t removed = 0;
    const TrackStep* steps = plan.steps + stage.firstStep;
    const TrackTest* tests = plan.stageTests + stage.firstTest;
    for (std::size_t word = 0; word < words; ++word) {
        const std::uint64_t before = masks[word];
        if (before == 0) continue;
        std::uint64_t bits = before;
        for (std::size_t s = from; s < stage.stepCount && bits != 0; ++s)
            bits &= StepWord<Ops>(plan, steps[s], snapshots, word * 64);
        if (stage.testCount > 0) {
            for (std::uint64_t open = bits; open != 0; open &= open - 1) {
                const int bit = __builtin_ctzll(open);
                if (!plan.checkTests(plan, tests, stage.testCount, snapshots,
                                     word * 64 + static_cast<std::size_t>(bit)))
                    bits &= ~(std::uint64_t{1} << bit);
            }
        }
        if (counting) removed += Ones(before) - Ones(bits);
        masks[word] = bits;
    }
    return removed;
}

// The kernel: every word starts with its aligned offsets; then, without
// counting, the plan's filters run one at a time over all words (each pass a
// tight loop of one kind, which keeps the processor's bandwidth for reading
// the block rather than for choosing what to do) and its one stage settles
// the offsets that passed them all (few, in a selective search); counting,
// the stages run in the snapshots' order, each narrowing what the ones
// before left, and what is left after each is counted. The offsets past the
// last whole word get the exact check alone.
template <class Ops>
void VectorTrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                       std::size_t count, std::uint64_t* masks, std::uint64_t* counts)
{
    const std::size_t words = count / 64;
    const bool counting = plan.counting && counts != nullptr;
    std::uint64_t alive = 0;
    for (std::size_t word = 0; word < words; ++word) {
        masks[word] = KeepBits(plan.alignment, base + word * 64);
        alive += Ones(masks[word]);
    }
    if (!plan.counting) {
        for (std::size_t f = 0; f < plan.filterCount; ++f) {
            const TrackFilter& filter = plan.filters[f];
            TrackStep step;
            step.kind = filter.kind == TrackFilter::Kind::Byte         ? TrackStep::Kind::Byte
                        : filter.kind == TrackFilter::Kind::Difference ? TrackStep::Kind::LowDifference
                                                                       : TrackStep::Kind::Change;
            step.snapshot = filter.snapshot;
            step.other = filter.reference;
            step.offset = filter.offset;
            step.mask = filter.mask;
            step.value = filter.value;
            NarrowAllBy<Ops>(plan, step, snapshots, words, masks, false);
        }
        for (std::size_t s = 0; s < plan.stageCount; ++s) {
            const TrackStage& stage = plan.stages[s];
            std::size_t from = 0;
            // With no filter before it, the stage's first step runs over every word.
            if (plan.filterCount == 0 && s == 0 && stage.stepCount > 0) {
                NarrowAllBy<Ops>(plan, plan.steps[stage.firstStep], snapshots, words, masks, false);
                from = 1;
            }
            NarrowWords<Ops>(plan, stage, from, snapshots, words, masks, false);
        }
    } else {
        const std::size_t snapshotCount = plan.spec.conditions.size();
        const std::size_t leading = plan.stageCount > 0 ? plan.stages[0].condition : snapshotCount;
        if (counting) {
            counts[snapshotCount] += alive;
            for (std::size_t k = 0; k < leading; ++k) counts[k] += alive;
        }
        for (std::size_t s = 0; s < plan.stageCount; ++s) {
            const TrackStage& stage = plan.stages[s];
            std::size_t from = 0;
            if (s == 0 && stage.stepCount > 0) {
                alive -=
                    NarrowAllBy<Ops>(plan, plan.steps[stage.firstStep], snapshots, words, masks, counting);
                from = 1;
            }
            alive -= NarrowWords<Ops>(plan, stage, from, snapshots, words, masks, counting);
            if (counting) {
                for (std::size_t k = stage.condition; k < stage.countUntil; ++k) counts[k] += alive;
            }
        }
    }
    plan.checkRange(plan, snapshots, base, words * 64, count, masks, counting ? counts : nullptr);
}

}  // namespace
}  // namespace quarnel
