// Tracking one value across N snapshots, a block at a time: a search is
// planned once (its conditions in the form they are compared, and cheap byte
// tests that pass over most offsets without reading a value), then a kernel
// turns each block of the N snapshots into one bit per offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/values/track_condition.h"
#include "core/values/track_spec.h"
#include "core/values/track_value.h"

namespace quarnel {

// A test on bytes that every candidate passes and most other offsets fail,
// run on many offsets at once by the vector kernels. j is `snapshot`, d is
// `offset` (0 .. size - 1) and s[j][i] the byte at offset i of snapshot j.
struct TrackFilter {
    enum class Kind : std::uint8_t {
        Byte,        // (s[j][i + d] & mask) == value
        Difference,  // s[j][i + d] - s[j - 1][i + d] == value, modulo 256
        Change       // s[j][i + k] != s[j - 1][i + k] for some k < size (d is 0)
    };
    Kind kind = Kind::Byte;
    std::uint32_t snapshot = 0;
    std::uint8_t offset = 0;
    std::uint8_t mask = 0xff;
    std::uint8_t value = 0;
};

// One condition in the form the exact check compares. Integers compare as
// keys: the bits, with a signed type's sign bit flipped, which orders them as
// their numbers and keeps their differences. f32 and f64 compare as doubles.
struct TrackTest {
    ConditionKind kind = ConditionKind::Any;
    std::uint32_t snapshot = 0;
    std::uint64_t low = 0, high = 0;  // integer Equal and Range, as keys
    std::uint64_t amount = 0;         // integer K
    double floatLow = 0, floatHigh = 0, floatAmount = 0;
};

struct TrackPlan;

// The kernels' contract. `snapshots` holds N pointers (N = the number of
// conditions), each to the bytes of its snapshot at offsets base .. base +
// count - 1 and readable for count + size - 1 bytes, so that a value starting
// at the last offset is whole (blocks overlap by size - 1 bytes). Sets bit
// (i % 64) of masks[i / 64] when offset base + i is a candidate, for every
// i < count; bits at and past count are clear, and masks[(count + 63) / 64]
// and later words are not touched. `base` only places the aligned offsets.
//
// Bits rather than a list of offsets: the filters make one mask word per 64
// offsets anyway, a word costs 1/64 of a store per offset, and a search whose
// every offset is a candidate still writes one bit each, not eight bytes.
using TrackKernel = void (*)(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                             std::size_t count, std::uint64_t* masks);

// The exact check of the offsets from `from` (a multiple of 64) to `count`,
// with the kernels' contract; picked for the plan's type and byte order.
using TrackRangeCheck = void (*)(const TrackPlan& plan, const std::uint8_t* const* snapshots,
                                 std::uint64_t base, std::size_t from, std::size_t count,
                                 std::uint64_t* masks);
// The exact check of one offset i (< count) of a block.
using TrackOffsetCheck = bool (*)(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::size_t i);

// A search made ready for the kernels. Built by MakeTrackPlan; read-only after.
struct TrackPlan {
    TrackSpec spec;
    std::size_t size = 1;  // the type's size
    // Every condition but Any: those on one snapshot first (the cheapest to
    // check), then those that compare with the previous one.
    std::vector<TrackTest> tests;
    // The most selective first; none when no condition gives a selective
    // one, and the kernels then check every offset. A plain array: the AVX2
    // kernel must not instantiate library templates (see track_simd.h).
    static constexpr std::size_t kMaxFilters = 3;
    TrackFilter filters[kMaxFilters] = {};
    std::size_t filterCount = 0;
    TrackRangeCheck checkRange = nullptr;
    TrackOffsetCheck checkOffset = nullptr;
};

// The plan of `spec`. Throws std::invalid_argument when TrackSpecError(spec) is
// not empty: a caller checks first.
[[nodiscard]] TrackPlan MakeTrackPlan(const TrackSpec& spec);

// The filters of a plan in words, e.g. "byte s1+0 & ff == b0; change s2", for
// benchmarks and tests.
[[nodiscard]] std::string DescribeFilters(const TrackPlan& plan);

// Appends the offsets (base + i) whose bits are set in the masks of a block of
// `count` offsets, in increasing order.
void AppendCandidateOffsets(const std::uint64_t* masks, std::uint64_t base, std::size_t count,
                            std::vector<std::uint64_t>& offsets);

}  // namespace quarnel
