// Tracking values across N snapshots, a block at a time: a search is planned
// once (its conditions in the form they are compared: cheap byte tests that
// pass over most offsets without reading a value, vector steps that decide a
// condition on many offsets at once, and an exact check per offset where no
// step is exact), then a kernel turns each block of the N snapshots into one
// bit per offset and, when asked, counts how many offsets meet the
// conditions of snapshots 1 to k for each k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/track_condition.h"
#include "core/values/track_query.h"
#include "core/values/track_value.h"

namespace quarnel {

// A test on bytes that every candidate passes and most other offsets fail,
// run on many offsets at once by the vector kernels. j is `snapshot`, r is
// `reference` (the snapshot the condition compares with), d is `offset`
// (0 .. size - 1) and s[j][i] the byte at offset i of snapshot j.
struct TrackFilter {
    enum class Kind : std::uint8_t {
        Byte,        // (s[j][i + d] & mask) == value
        Difference,  // s[j][i + d] - s[r][i + d] == value, modulo 256
        Change       // s[j][i + k] != s[r][i + k] for some k < size (d is 0)
    };
    Kind kind = Kind::Byte;
    std::uint32_t snapshot = 0;
    std::uint8_t offset = 0;
    std::uint8_t mask = 0xff;
    std::uint8_t value = 0;
    std::uint32_t reference = 0;
};

// One condition in the form the exact check compares. Integers compare as
// keys: the bits, with a signed type's sign bit flipped, which orders them as
// their numbers and keeps their differences. f32 and f64 compare as doubles.
// A text compares its `size` bytes.
struct TrackTest {
    ConditionKind kind = ConditionKind::Any;
    std::uint32_t snapshot = 0;
    std::uint64_t low = 0, high = 0;  // integer Equal and Range, as keys
    std::uint64_t amount = 0;         // integer K
    double floatLow = 0, floatHigh = 0, floatAmount = 0;
    std::uint32_t reference = 0;         // relative kinds: the snapshot compared with
    const std::uint8_t* text = nullptr;  // a text's Equal: its bytes (the plan's program holds them)
};

// One vector step of the kernels' program: the bits of the offsets that pass
// it, for 64 offsets at a time. x is snapshot `snapshot`'s value, y snapshot
// `other`'s; a key is a value's bytes read as an unsigned number, with a
// signed type's sign bit flipped and, for f32 and f64, a negative number's
// bits all flipped and a positive one's sign bit set, so that keys are
// ordered as the numbers are.
struct TrackStep {
    enum class Kind : std::uint8_t {
        Byte,           // (x's byte at `offset` & mask) == value
        LowDifference,  // x's byte at `offset` - y's == value, modulo 256
        Change,         // some of the value's bytes differ between x and y
        Same,           // every byte is the same
        Greater,        // key(x) > key(y)
        Within,         // low <= key(x) <= high, constant keys
        Difference,     // key(x) - key(y) == amount, with key(x) >= key(y)
        FloatSame,      // x == y as f32 or f64 numbers (-0 equals +0; a NaN equals nothing)
        FloatChange,    // x != y, neither of them a NaN
        FloatGreater    // x > y, neither a NaN
    };
    Kind kind = Kind::Byte;
    std::uint32_t snapshot = 0;
    std::uint32_t other = 0;
    std::uint8_t offset = 0, mask = 0xff, value = 0;
    // Within and Difference: the constants' key bytes, the least significant first.
    std::uint8_t low[8] = {}, high[8] = {}, amount[8] = {};
};

// A run of steps, then the exact check of `tests` on the offsets they pass.
// A counting plan has one stage per condition but Any, in snapshot order;
// the offsets still candidates after it are counted for snapshots
// `condition` to `countUntil` - 1 (the conditions up to the next stage's).
struct TrackStage {
    std::uint32_t condition = 0;
    std::uint32_t countUntil = 0;
    std::uint32_t firstStep = 0, stepCount = 0;
    std::uint32_t firstTest = 0, testCount = 0;
};

// How a key is made of a value's bytes (see TrackStep).
enum class TrackKey : std::uint8_t { Unsigned, Signed, Float };

struct TrackPlan;

// The kernels' contract. `snapshots` holds N pointers (N = the number of
// conditions), each to the bytes of its snapshot at offsets base .. base +
// count - 1 and readable for count + size - 1 bytes, so that a value starting
// at the last offset is whole (blocks overlap by size - 1 bytes). Sets bit
// (i % 64) of masks[i / 64] when offset base + i is a candidate, for every
// i < count; bits at and past count are clear, and masks[(count + 63) / 64]
// and later words are not touched. `base` only places the aligned offsets.
// When the plan counts and `counts` is given, adds to counts[k] (k < N) the
// offsets of the block that meet the conditions of snapshots 1 to k + 1, and
// to counts[N] those it looked at (every offset, or every aligned one).
//
// Bits rather than a list of offsets: the filters make one mask word per 64
// offsets anyway, a word costs 1/64 of a store per offset, and a search whose
// every offset is a candidate still writes one bit each, not eight bytes.
struct TrackKernel {
    using Function = void (*)(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                              std::size_t count, std::uint64_t* masks, std::uint64_t* counts);
    Function function = nullptr;

    void operator()(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                    std::size_t count, std::uint64_t* masks, std::uint64_t* counts = nullptr) const
    {
        function(plan, snapshots, base, count, masks, counts);
    }
};

// The exact check of the offsets from `from` (a multiple of 64) to `count`,
// with the kernels' contract (counting too); picked for the plan's type and
// byte order.
using TrackRangeCheck = void (*)(const TrackPlan& plan, const std::uint8_t* const* snapshots,
                                 std::uint64_t base, std::size_t from, std::size_t count,
                                 std::uint64_t* masks, std::uint64_t* counts);
// The exact check of one offset i (< count) of a block against `tests`.
using TrackTestsCheck = bool (*)(const TrackPlan& plan, const TrackTest* tests, std::size_t testCount,
                                 const std::uint8_t* const* snapshots, std::size_t i);

// A search of one type in one byte order (or of a text) made ready for the
// kernels. Built by MakeTrackPlan; read-only after, and shared by threads.
struct TrackPlan {
    TrackQuery query;      // OneType or Text
    std::size_t size = 1;  // the type's size, or the text's length
    // Every condition but Any: those on one snapshot first (the cheapest to
    // check), then those that compare with another.
    std::vector<TrackTest> tests;
    // The most selective first; none when no condition gives a selective
    // one. A plain array: the AVX2 kernel must not instantiate library
    // templates (see track_kernel_simd.h).
    static constexpr std::size_t kMaxFilters = 3;
    TrackFilter filters[kMaxFilters] = {};
    std::size_t filterCount = 0;

    // Whether the plan counts: its stages then follow the snapshots' order,
    // one per condition but Any, instead of one after the filters.
    bool counting = false;
    // Offsets kept are multiples of this (1: every offset).
    std::size_t alignment = 1;
    TrackKey key = TrackKey::Unsigned;
    // The byte of each significance within a value, the least significant first.
    std::uint8_t byteAt[8] = {};
    // The vector kernels' program, as plain pointers into `program`, which
    // copies of the plan share.
    const TrackStage* stages = nullptr;
    std::size_t stageCount = 0;
    const TrackStep* steps = nullptr;
    const TrackTest* stageTests = nullptr;
    // Every condition but Any in snapshot order, for counting offset by offset.
    const TrackTest* orderedTests = nullptr;
    std::size_t orderedCount = 0;
    // The step that runs over every word of a block first: the first filter
    // without counting, else the first stage's first step. None when the
    // plan has no step. And the one after it, when it is another full-byte
    // test of the same snapshot, which a search of every type may run
    // together with it.
    bool hasFirstStep = false;
    TrackStep firstStep;
    bool hasSecondStep = false;
    TrackStep secondStep;
    std::shared_ptr<const void> program;

    TrackRangeCheck checkRange = nullptr;
    TrackTestsCheck checkTests = nullptr;
};

// The plan of a OneType or Text `query`, counting or not. Throws
// std::invalid_argument when TrackQueryError(query) is not empty (a caller
// checks first) or for a search of every type (see TrackSearchPlan).
[[nodiscard]] TrackPlan MakeTrackPlan(const TrackQuery& query, bool counting = false);

// The filters of a plan in words, e.g. "byte s1+0 & ff == b0; change s2", for
// benchmarks and tests; a comparison with another snapshot than the previous
// names it ("change s3@1").
[[nodiscard]] std::string DescribeFilters(const TrackPlan& plan);
// The same of the vector steps of each stage, e.g. "s2: change s2; greater s2 s1".
[[nodiscard]] std::string DescribeStages(const TrackPlan& plan);

// Appends the offsets (base + i) whose bits are set in the masks of a block of
// `count` offsets, in increasing order.
void AppendCandidateOffsets(const std::uint64_t* masks, std::uint64_t base, std::size_t count,
                            std::vector<std::uint64_t>& offsets);

// The first steps that several variants of a search of every type share:
// run once over a chunk of the block, and taken by each of them moved on by
// its own shift (a byte test of a value's byte k is the same test of offset
// i + k): a byte test, two byte tests of one snapshot together (`pair`, the
// second `apart` bytes on), or a change test of values as wide.
struct SharedStep {
    TrackStep step;  // Byte (its offset 0) or Change
    bool pair = false;
    std::uint8_t apart = 0, secondValue = 0;
    std::size_t size = 1;  // Change: the values' size
};

// A whole search: one plan per type and byte order it reads (one for a
// OneType or Text query), in SearchedVariants' order. Moved, never copied:
// the plain pointers below point into its own vectors.
struct TrackSearchPlan {
    std::vector<TrackPlan> variants;
    std::vector<ValueVariant> described;  // what each variant reads
    std::size_t snapshots = 0;
    std::size_t widest = 1, narrowest = 1;  // the largest and smallest value size
    bool counting = false;

    // For the vector kernels, in plain arrays: the variants' plans, the
    // first steps they share, and for each variant the one it takes (-1 for
    // none) and how far on.
    static constexpr std::size_t kMaxShared = 12;
    SharedStep shared[kMaxShared] = {};
    std::size_t sharedCount = 0;
    const TrackPlan* plans = nullptr;
    std::size_t planCount = 0;
    const int* sharedOf = nullptr;
    const std::uint8_t* shiftOf = nullptr;
    const std::uint8_t* stepsDone = nullptr;  // the variant's leading steps the shared one does: 1 or 2
    std::vector<int> sharedOfStore;
    std::vector<std::uint8_t> shiftOfStore, stepsDoneStore;

    TrackSearchPlan() = default;
    TrackSearchPlan(TrackSearchPlan&&) = default;
    TrackSearchPlan& operator=(TrackSearchPlan&&) = default;
    TrackSearchPlan(const TrackSearchPlan&) = delete;
    TrackSearchPlan& operator=(const TrackSearchPlan&) = delete;
};

[[nodiscard]] TrackSearchPlan MakeTrackSearchPlan(const TrackQuery& query, bool counting);

// A search's kernel: runs every variant of `plan` over a block as the
// kernels' contract has it (the snapshots readable for count + widest - 1
// bytes). One variant's masks are the kernels'; V variants' interleave
// V + 1 words per 64 offsets: bit i % 64 of masks[(i / 64) * (V + 1)] for
// offset base + i when any variant is a candidate there, and of
// masks[(i / 64) * (V + 1) + 1 + v] when variant v is, written only where
// the first is not zero (most words hold nothing, and are not touched). An
// offset where a variant's value would run past `end` (where the shortest
// snapshot ends; ~0 for no end) is no candidate of it. Counting plans add to
// counts[v * (N + 1) + k] (N snapshots) as the kernels do.
using TrackSearchKernel = void (*)(const TrackSearchPlan& plan, const std::uint8_t* const* snapshots,
                                   std::uint64_t base, std::size_t count, std::uint64_t end,
                                   std::uint64_t* masks, std::uint64_t* counts);

}  // namespace quarnel
