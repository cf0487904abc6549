// The vector tracking kernel, written once over an instruction set's
// operations (simd_ops_*.h) and compiled once per set (kernels_*.cpp).
// Internal linkage, as in byte_kernel_simd.h, so the AVX2 copy is never
// picked for a processor without AVX2. For the same reason it calls no library
// template or inline function of external linkage: a copy of one compiled
// here for AVX2 could be the one the linker keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/instruction_sets.h"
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

// The aligned offsets of a block's words: the same pattern for every word,
// or for a size of 3 one of three in turn (64 is one more than a multiple of
// 3); made once per block rather than divided out per word.
struct KeepPatterns {
    std::uint64_t pattern[3] = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};
    std::size_t period = 1;

    KeepPatterns(std::size_t alignment, std::uint64_t base)
    {
        period = alignment == 3 ? 3 : 1;
        for (std::size_t p = 0; p < period; ++p) pattern[p] = KeepBits(alignment, base + p * 64);
    }

    // Fills the words' masks and returns how many offsets they keep.
    std::uint64_t Fill(std::uint64_t* masks, std::size_t words) const
    {
        std::uint64_t kept = 0;
        for (std::size_t p = 0; p < period; ++p) {
            const std::size_t count = words > p ? (words - p + period - 1) / period : 0;
            kept += static_cast<std::uint64_t>(count) * Ones(pattern[p]);
        }
        std::size_t p = 0;
        for (std::size_t word = 0; word < words; ++word) {
            masks[word] = pattern[p];
            if (++p == period) p = 0;
        }
        return kept;
    }
};

// Narrows every word still holding a candidate by one step, a tight loop of
// one kind over all of them.
template <class Ops, class Step>
void NarrowAll(const Step& step, std::size_t words, std::uint64_t* masks)
{
    for (std::size_t word = 0; word < words; ++word) {
        if (masks[word] != 0) masks[word] &= step(word * 64);
    }
}

// Runs the step over every word, made for one type by kind so that the loop holds
// no choice (the steps the filters make, which run over most words).
template <class Ops>
void NarrowAllBy(const TrackPlan& plan, const TrackStep& step, const std::uint8_t* const* snapshots,
                 std::size_t words, std::uint64_t* masks)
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
                words, masks);
        } else {
            const V mask = Ops::Set(step.mask), value = Ops::Set(step.value);
            return NarrowAll<Ops>(
                [&](std::size_t at) {
                    return WordOf<Ops>(
                        at, [&](std::size_t i) { return Ops::Eq(Ops::And(Ops::Load(x + i), mask), value); });
                },
                words, masks);
        }
    case TrackStep::Kind::LowDifference: {
        const V value = Ops::Set(step.value);
        return NarrowAll<Ops>(
            [&](std::size_t at) {
                return WordOf<Ops>(at, [&](std::size_t i) {
                    return Ops::Eq(Ops::Sub(Ops::Load(x + i), Ops::Load(y + i)), value);
                });
            },
            words, masks);
    }
    case TrackStep::Kind::Change: {
        const std::size_t size = plan.size;
        return NarrowAll<Ops>(
            [&](std::size_t at) -> std::uint64_t {
                if (Unchanged64<Ops>(x, y, at, size)) return 0;
                return ~WordOf<Ops>(at, [&](std::size_t i) { return SameLanes<Ops>(x, y, i, size); });
            },
            words, masks);
    }
    default: break;
    }
    NarrowAll<Ops>([&](std::size_t at) { return StepWord<Ops>(plan, step, snapshots, at); }, words, masks);
}

// Settles one word from a stage's step `from` on: its steps while any
// candidate is left, then its exact check of each offset they pass.
template <class Ops>
std::uint64_t SettleWord(const TrackPlan& plan, const TrackStage& stage, std::size_t from,
                         const std::uint8_t* const* snapshots, std::size_t word, std::uint64_t bits)
{
    const TrackStep* steps = plan.steps + stage.firstStep;
    for (std::size_t s = from; s < stage.stepCount && bits != 0; ++s)
        bits &= StepWord<Ops>(plan, steps[s], snapshots, word * 64);
    if (stage.testCount > 0) {
        const TrackTest* tests = plan.stageTests + stage.firstTest;
        for (std::uint64_t open = bits; open != 0; open &= open - 1) {
            const int bit = __builtin_ctzll(open);
            if (!plan.checkTests(plan, tests, stage.testCount, snapshots,
                                 word * 64 + static_cast<std::size_t>(bit)))
                bits &= ~(std::uint64_t{1} << bit);
        }
    }
    return bits;
}

// The plan over the block's whole words, their masks holding the aligned
// offsets (and already narrowed by the plan's `done` leading steps: its
// first, and its second), `kept` of them: the first step over all words if
// not done, the filters after those done, one at a time over all words;
// then, in one pass over the words that still hold a candidate (few, once a
// selective step has run), every stage's steps and exact check, each word
// through the stages in turn, counting what each stage leaves.
template <class Ops>
void RunWords(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::size_t words,
              std::uint64_t* masks, std::uint64_t* counts, std::uint64_t kept, std::size_t done)
{
    const bool counting = plan.counting && counts != nullptr;
    const std::size_t snapshotCount = plan.query.conditions.size();
    if (counting) {
        counts[snapshotCount] += kept;
        const std::size_t leading = plan.stageCount > 0 ? plan.stages[0].condition : snapshotCount;
        for (std::size_t k = 0; k < leading; ++k) counts[k] += kept;
    }
    // The first step runs over every word; without counting, the filters come first.
    const bool filtersFirst = !plan.counting && plan.filterCount > 0;
    if (done == 0 && plan.hasFirstStep) {
        NarrowAllBy<Ops>(plan, plan.firstStep, snapshots, words, masks);
        done = 1;
    }
    if (filtersFirst) {
        for (std::size_t f = done; f < plan.filterCount; ++f) {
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
            NarrowAllBy<Ops>(plan, step, snapshots, words, masks);
        }
    }
    // The first stage's leading steps have run unless the filters stood in for them.
    const std::size_t from = filtersFirst ? 0 : done;
    for (std::size_t word = 0; word < words; ++word) {
        std::uint64_t bits = masks[word];
        if (bits == 0) continue;
        for (std::size_t s = 0; s < plan.stageCount && bits != 0; ++s) {
            const TrackStage& stage = plan.stages[s];
            bits = SettleWord<Ops>(plan, stage, s == 0 ? from : 0, snapshots, word, bits);
            if (counting && bits != 0) {
                const std::uint64_t left = Ones(bits);
                for (std::size_t k = stage.condition; k < stage.countUntil; ++k) counts[k] += left;
            }
        }
        masks[word] = bits;
    }
}

// The kernel: every word starts with its aligned offsets; then, without
// counting, the plan's filters run one at a time over all words (each pass a
// tight loop of one kind, which keeps the processor's bandwidth for reading
// the block rather than for choosing what to do) and its one stage settles
// the offsets that passed them all (few, in a selective search); counting,
// the first stage's first step runs over all words and the stages follow in
// the snapshots' order, each narrowing what the ones before left, and what
// is left after each is counted. The offsets past the last whole word get
// the exact check alone.
template <class Ops>
void VectorTrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                       std::size_t count, std::uint64_t* masks, std::uint64_t* counts)
{
    const std::size_t words = count / 64;
    const std::uint64_t kept = KeepPatterns(plan.alignment, base).Fill(masks, words);
    RunWords<Ops>(plan, snapshots, words, masks, counts, kept, 0);
    const bool counting = plan.counting && counts != nullptr;
    plan.checkRange(plan, snapshots, base, words * 64, count, masks, counting ? counts : nullptr);
}

// The offsets of a block whose value of `size` bytes ends by `end`.
inline std::size_t WholeBefore(std::uint64_t end, std::uint64_t base, std::size_t count, std::size_t size)
{
    if (end == ~std::uint64_t{0}) return count;
    if (end < base + size) return 0;
    const std::uint64_t whole = end - size + 1 - base;
    return whole < count ? static_cast<std::size_t>(whole) : count;
}

// Offsets a search of several variants runs each over at a time: its bytes
// and the masks stay in the processor's cache from one variant to the next.
constexpr std::size_t kVariantChunk = std::size_t{16} << 10;
constexpr std::size_t kVariantChunkWords = kVariantChunk / 64;

// A shared first step's bits of the words of a chunk, and of one word more:
// a byte test taken `shift` offsets on needs the next word's first bits.
// `readable` bounds the offsets whose bytes the block holds.
template <class Ops>
void SharedBits(const SharedStep& shared, const std::uint8_t* const* snapshots, std::size_t words,
                std::size_t readable, std::uint64_t* bits)
{
    using V = typename Ops::V;
    const TrackStep& step = shared.step;
    const std::uint8_t* x = snapshots[step.snapshot];
    if (step.kind == TrackStep::Kind::Byte) {
        const V value = Ops::Set(step.value), second = Ops::Set(shared.secondValue);
        const std::uint8_t* p = x + step.offset;
        const std::uint8_t* q = x + shared.apart;
        if (shared.pair) {
            for (std::size_t word = 0; word < words; ++word)
                bits[word] = WordOf<Ops>(word * 64, [&](std::size_t i) {
                    return Ops::And(Ops::Eq(Ops::Load(p + i), value), Ops::Eq(Ops::Load(q + i), second));
                });
        } else {
            for (std::size_t word = 0; word < words; ++word)
                bits[word] =
                    WordOf<Ops>(word * 64, [&](std::size_t i) { return Ops::Eq(Ops::Load(p + i), value); });
        }
        // The word after: only its first offsets are ever taken, one at a time.
        const std::size_t reach = step.offset > shared.apart ? step.offset : shared.apart;
        std::uint64_t next = 0;
        for (std::size_t i = words * 64; i < words * 64 + 64 && i + reach < readable; ++i) {
            const bool match = p[i] == step.value && (!shared.pair || q[i] == shared.secondValue);
            if (match) next |= std::uint64_t{1} << (i - words * 64);
        }
        bits[words] = next;
        return;
    }
    const std::uint8_t* y = snapshots[step.other];
    for (std::size_t word = 0; word < words; ++word) {
        const std::size_t at = word * 64;
        bits[word] = Unchanged64<Ops>(x, y, at, shared.size) ? 0 : ~WordOf<Ops>(at, [&](std::size_t i) {
            return SameLanes<Ops>(x, y, i, shared.size);
        });
    }
    bits[words] = 0;
}

// A whole search: one variant straight through the kernel; several, a chunk
// at a time, the first steps they share run once per chunk.
template <class Ops>
void VectorTrackSearch(const TrackSearchPlan& search, const std::uint8_t* const* snapshots,
                       std::uint64_t base, std::size_t count, std::uint64_t end, std::uint64_t* masks,
                       std::uint64_t* counts)
{
    const std::size_t variants = search.planCount;
    const std::size_t n = search.snapshots;
    const std::size_t words = (count + 63) / 64;
    if (variants == 1) {
        const std::size_t whole = WholeBefore(end, base, count, search.plans[0].size);
        VectorTrackKernel<Ops>(search.plans[0], snapshots, base, whole, masks, counts);
        for (std::size_t word = (whole + 63) / 64; word < words; ++word) masks[word] = 0;
        return;
    }
    // The chunk's pointers, on the stack: a search of so many snapshots that
    // they would not fit takes the plain loops instead.
    constexpr std::size_t kMaxSnapshots = 256;
    if (n > kMaxSnapshots) return PlainTrackSearch(search, snapshots, base, count, end, masks, counts);
    std::uint64_t shared[TrackSearchPlan::kMaxShared][kVariantChunkWords + 1];
    // Each variant's words of the chunk, before they are interleaved.
    constexpr std::size_t kMaxVariants = 32;
    if (variants > kMaxVariants) return PlainTrackSearch(search, snapshots, base, count, end, masks, counts);
    std::uint64_t local[kMaxVariants][kVariantChunkWords];
    const std::size_t sets = variants + 1;
    const std::uint8_t* chunkSnapshots[kMaxSnapshots];
    for (std::size_t from = 0; from < count; from += kVariantChunk) {
        const std::size_t chunk = count - from < kVariantChunk ? count - from : kVariantChunk;
        const std::size_t chunkWords = (chunk + 63) / 64;
        for (std::size_t j = 0; j < n; ++j) chunkSnapshots[j] = snapshots[j] + from;
        // Every offset's bytes up to the widest value's end are readable.
        const std::size_t readable = chunk + search.widest - 1;
        for (std::size_t g = 0; g < search.sharedCount; ++g)
            SharedBits<Ops>(search.shared[g], chunkSnapshots, chunk / 64, readable, shared[g]);
        for (std::size_t v = 0; v < variants; ++v) {
            const TrackPlan& plan = search.plans[v];
            const std::size_t whole = WholeBefore(end, base + from, chunk, plan.size);
            const std::size_t full = whole / 64;
            std::uint64_t* variantCounts = counts ? counts + v * (n + 1) : nullptr;
            std::uint64_t* own = local[v];
            const std::uint64_t kept = KeepPatterns(plan.alignment, base + from).Fill(own, full);
            const int g = search.sharedOf[v];
            if (g >= 0) {
                const std::uint64_t* bits = shared[g];
                const unsigned shift = search.shiftOf[v];
                for (std::size_t word = 0; word < full; ++word) {
                    const std::uint64_t moved =
                        shift == 0 ? bits[word] : bits[word] >> shift | bits[word + 1] << (64 - shift);
                    own[word] &= moved;
                }
            }
            RunWords<Ops>(plan, chunkSnapshots, full, own, variantCounts, kept,
                          g >= 0 ? search.stepsDone[v] : 0);
            const bool counting = plan.counting && variantCounts != nullptr;
            plan.checkRange(plan, chunkSnapshots, base + from, full * 64, whole, own,
                            counting ? variantCounts : nullptr);
            for (std::size_t word = (whole + 63) / 64; word < chunkWords; ++word) own[word] = 0;
        }
        // The first word of each 64 offsets says which variants hold
        // something there; theirs are written only then.
        std::uint64_t* out = masks + (from / 64) * sets;
        for (std::size_t word = 0; word < chunkWords; ++word, out += sets) {
            std::uint64_t any = 0;
            for (std::size_t v = 0; v < variants; ++v) any |= local[v][word];
            out[0] = any;
            if (any == 0) continue;
            for (std::size_t v = 0; v < variants; ++v) out[1 + v] = local[v][word];
        }
    }
}

}  // namespace
}  // namespace quarnel
