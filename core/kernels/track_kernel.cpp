// Planning a tracking search, its exact check for each type and byte order,
// and its plain kernel.
#include "core/kernels/track_kernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/kernels/instruction_sets.h"
#include "core/kernels/track_kernel_simd.h"

namespace quarnel {
namespace {

// ---------------------------------------------------------------------------
// The exact check, compiled once per type and byte order so that reading a
// value is a load and at most a byte swap.

template <std::size_t kSize>
struct RawOf;
template <>
struct RawOf<1> {
    using Type = std::uint8_t;
    static Type Swap(Type x) { return x; }
};
template <>
struct RawOf<2> {
    using Type = std::uint16_t;
    static Type Swap(Type x) { return __builtin_bswap16(x); }
};
template <>
struct RawOf<4> {
    using Type = std::uint32_t;
    static Type Swap(Type x) { return __builtin_bswap32(x); }
};
template <>
struct RawOf<8> {
    using Type = std::uint64_t;
    static Type Swap(Type x) { return __builtin_bswap64(x); }
};

template <ValueType kType, ByteOrder kOrder>
struct Codec {
    static constexpr std::size_t kSize = ValueSize(kType);
    static constexpr bool kFloat = IsFloatType(kType);
    using Raw = typename RawOf<kSize>::Type;

    static Raw Bits(const std::uint8_t* p)
    {
        Raw raw;
        std::memcpy(&raw, p, kSize);
        constexpr ByteOrder kNative =
            std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big;
        if constexpr (kOrder != kNative) raw = RawOf<kSize>::Swap(raw);
        return raw;
    }
    static std::uint64_t Key(const std::uint8_t* p)
    {
        std::uint64_t bits = Bits(p);
        if constexpr (IsSignedType(kType)) bits ^= std::uint64_t{1} << (8 * kSize - 1);
        return bits;
    }
    static double Value(const std::uint8_t* p)
    {
        if constexpr (kType == ValueType::F32)
            return std::bit_cast<float>(static_cast<std::uint32_t>(Bits(p)));
        else
            return std::bit_cast<double>(static_cast<std::uint64_t>(Bits(p)));
    }
};

bool IntegerHolds(const TrackTest& test, std::uint64_t x, std::uint64_t y)
{
    switch (test.kind) {
    case ConditionKind::Any: return true;
    case ConditionKind::Equal: return x == test.low;
    case ConditionKind::Range: return x >= test.low && x <= test.high;
    case ConditionKind::Unchanged: return x == y;
    case ConditionKind::Changed: return x != y;
    case ConditionKind::Increased: return x > y;
    case ConditionKind::Decreased: return x < y;
    // Keys keep differences, and x > y keeps x - y from wrapping.
    case ConditionKind::IncreasedBy: return x > y && x - y == test.amount;
    case ConditionKind::DecreasedBy: return x < y && y - x == test.amount;
    }
    return false;
}

bool Near(double x, double target)
{
    return std::isfinite(x) && std::isfinite(target) &&
           std::fabs(x - target) <= kFloatTolerance * std::max(std::fabs(x), std::fabs(target));
}

bool FloatHolds(const TrackTest& test, double x, double y)
{
    switch (test.kind) {
    case ConditionKind::Any: return true;
    case ConditionKind::Equal: return Near(x, test.floatLow);
    // Comparisons with a NaN are false, as a NaN should fail.
    case ConditionKind::Range: return x >= test.floatLow && x <= test.floatHigh;
    case ConditionKind::Unchanged: return x == y;
    case ConditionKind::Changed: return x != y && !std::isnan(x) && !std::isnan(y);
    case ConditionKind::Increased: return x > y;
    case ConditionKind::Decreased: return x < y;
    case ConditionKind::IncreasedBy: return x > y && std::isfinite(y) && Near(x, y + test.floatAmount);
    case ConditionKind::DecreasedBy: return x < y && std::isfinite(y) && Near(x, y - test.floatAmount);
    }
    return false;
}

template <class C>
bool CheckOffset(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::size_t i)
{
    for (const TrackTest& test : plan.tests) {
        const std::uint8_t* at = snapshots[test.snapshot] + i;
        const std::uint8_t* previous = IsRelative(test.kind) ? snapshots[test.snapshot - 1] + i : at;
        if constexpr (C::kFloat) {
            if (!FloatHolds(test, C::Value(at), C::Value(previous))) return false;
        } else {
            if (!IntegerHolds(test, C::Key(at), C::Key(previous))) return false;
        }
    }
    return true;
}

template <class C>
void CheckRange(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                std::size_t from, std::size_t count, std::uint64_t* masks)
{
    const std::uint64_t aligned = plan.spec.aligned ? AlignedOffsets(C::kSize, base) : ~std::uint64_t{0};
    for (std::size_t word = from; word < count; word += 64) {
        const std::size_t n = std::min<std::size_t>(64, count - word);
        std::uint64_t open = n == 64 ? aligned : aligned & ((std::uint64_t{1} << n) - 1);
        std::uint64_t bits = 0;
        for (; open != 0; open &= open - 1) {
            const int bit = std::countr_zero(open);
            if (CheckOffset<C>(plan, snapshots, word + static_cast<std::size_t>(bit)))
                bits |= std::uint64_t{1} << bit;
        }
        masks[word / 64] = bits;
    }
}

template <ValueType kType>
void PickChecks(ByteOrder order, TrackPlan& plan)
{
    if (order == ByteOrder::Little) {
        plan.checkRange = CheckRange<Codec<kType, ByteOrder::Little>>;
        plan.checkOffset = CheckOffset<Codec<kType, ByteOrder::Little>>;
    } else {
        plan.checkRange = CheckRange<Codec<kType, ByteOrder::Big>>;
        plan.checkOffset = CheckOffset<Codec<kType, ByteOrder::Big>>;
    }
}

void PickChecks(TrackPlan& plan)
{
    const ByteOrder order = plan.spec.order;
    switch (plan.spec.type) {
    case ValueType::U8: return PickChecks<ValueType::U8>(order, plan);
    case ValueType::S8: return PickChecks<ValueType::S8>(order, plan);
    case ValueType::U16: return PickChecks<ValueType::U16>(order, plan);
    case ValueType::S16: return PickChecks<ValueType::S16>(order, plan);
    case ValueType::U32: return PickChecks<ValueType::U32>(order, plan);
    case ValueType::S32: return PickChecks<ValueType::S32>(order, plan);
    case ValueType::U64: return PickChecks<ValueType::U64>(order, plan);
    case ValueType::S64: return PickChecks<ValueType::S64>(order, plan);
    case ValueType::F32: return PickChecks<ValueType::F32>(order, plan);
    case ValueType::F64: return PickChecks<ValueType::F64>(order, plan);
    }
}

// ---------------------------------------------------------------------------
// The conditions as tests.

std::uint64_t KeyOf(ValueType type, std::uint64_t bits)
{
    return IsSignedType(type) ? bits ^ (std::uint64_t{1} << (8 * ValueSize(type) - 1)) : bits;
}

TrackTest TestOf(const TrackCondition& condition, ValueType type, std::uint32_t snapshot)
{
    TrackTest test;
    test.kind = condition.kind;
    test.snapshot = snapshot;
    if (IsFloatType(type)) {
        test.floatLow = FloatValue(type, condition.low);
        test.floatHigh = FloatValue(type, condition.high);
        test.floatAmount = std::bit_cast<double>(condition.amount);
    } else {
        test.low = KeyOf(type, condition.low);
        test.high = KeyOf(type, condition.high);
        test.amount = condition.amount;
    }
    return test;
}

// ---------------------------------------------------------------------------
// The filters. Each candidate filter gets a score for how many offsets it is
// expected to pass over; the plan keeps the best few.

struct ScoredFilter {
    TrackFilter filter;
    int score;
};

// A test of fewer bits passes more offsets. Bytes 0x00 and 0xff are
// everywhere in real files, bytes near them often: they count for less.
int ByteScore(std::uint8_t mask, std::uint8_t value)
{
    if (mask != 0xff) return std::popcount(mask);
    if (value == 0x00 || value == 0xff) return 8;
    return value < 0x10 || value >= 0xf0 ? 12 : 16;
}

constexpr int kChangeScore = 10;        // most bytes stay as they were between snapshots
constexpr int kDifferenceScore = 14;    // a given change of the low byte is rarer still
constexpr int kUnchangedLowScore = 4;   // K a multiple of 256: the low byte stays
constexpr int kSelectiveScore = 8;      // the best filter must reach this to be worth running
constexpr int kOtherSnapshotBonus = 2;  // tests on different snapshots fail more independently

// Adds a byte filter for every byte in which `mask` has bits, the least
// significant byte first: it varies most among values.
void AddMaskFilters(std::vector<ScoredFilter>& out, std::uint32_t snapshot, ValueType type, ByteOrder order,
                    std::uint64_t mask, std::uint64_t value)
{
    const std::size_t size = ValueSize(type);
    for (std::size_t k = 0; k < size; ++k) {
        const auto byteMask = static_cast<std::uint8_t>(mask >> (8 * k));
        if (byteMask == 0) continue;
        TrackFilter filter;
        filter.kind = TrackFilter::Kind::Byte;
        filter.snapshot = snapshot;
        filter.offset = static_cast<std::uint8_t>(order == ByteOrder::Little ? k : size - 1 - k);
        filter.mask = byteMask;
        filter.value = static_cast<std::uint8_t>(value >> (8 * k)) & byteMask;
        out.push_back({filter, ByteScore(filter.mask, filter.value)});
    }
}

// Filters for bits from `low` to `high` (as unsigned numbers): every value in
// between shares the bits above the highest one in which the two differ.
void AddIntervalFilters(std::vector<ScoredFilter>& out, std::uint32_t snapshot, ValueType type,
                        ByteOrder order, std::uint64_t low, std::uint64_t high)
{
    const int differing = std::bit_width(low ^ high);
    const std::uint64_t typeMask = ~std::uint64_t{0} >> (64 - 8 * ValueSize(type));
    const std::uint64_t mask = differing == 64 ? 0 : (~std::uint64_t{0} << differing) & typeMask;
    AddMaskFilters(out, snapshot, type, order, mask, low & mask);
}

// The bits of a f32 or f64 magnitude rounded to the type, then moved one
// step further toward zero (`down`) or away from it: the range only widens.
std::uint64_t MagnitudeBits(ValueType type, double magnitude, bool down)
{
    const double toward = down ? 0.0 : std::numeric_limits<double>::infinity();
    if (type == ValueType::F32) {
        const float rounded = std::nextafter(static_cast<float>(magnitude), static_cast<float>(toward));
        return std::bit_cast<std::uint32_t>(rounded);
    }
    return std::bit_cast<std::uint64_t>(std::nextafter(magnitude, toward));
}

void AddConditionFilters(std::vector<ScoredFilter>& out, const TrackCondition& condition,
                         std::uint32_t snapshot, ValueType type, ByteOrder order)
{
    const bool isFloat = IsFloatType(type);
    const std::uint64_t signBit = std::uint64_t{1} << (8 * ValueSize(type) - 1);
    const std::size_t size = ValueSize(type);
    TrackFilter change;
    change.kind = TrackFilter::Kind::Change;
    change.snapshot = snapshot;

    switch (condition.kind) {
    case ConditionKind::Any:
    case ConditionKind::Unchanged: return;
    case ConditionKind::Equal:
        if (!isFloat) return AddMaskFilters(out, snapshot, type, order, ~std::uint64_t{0}, condition.low);
        // +0 and -0 differ in the sign bit only.
        if (FloatValue(type, condition.low) == 0)
            return AddMaskFilters(out, snapshot, type, order, (signBit << 1) - 1 - signBit, 0);
        {
            // Every match lies well within twice the tolerance of the target;
            // the bits of same-signed floats are ordered as their magnitudes.
            const double magnitude = std::fabs(FloatValue(type, condition.low));
            const std::uint64_t sign = condition.low & signBit;
            return AddIntervalFilters(
                out, snapshot, type, order,
                MagnitudeBits(type, magnitude * (1 - 2 * kFloatTolerance), true) | sign,
                MagnitudeBits(type, magnitude * (1 + 2 * kFloatTolerance), false) | sign);
        }
    case ConditionKind::Range:
        if (isFloat) {
            const double low = FloatValue(type, condition.low), high = FloatValue(type, condition.high);
            // A range holding zero holds both zeros, whose bits share nothing useful.
            if (low <= 0 && high >= 0) return;
            return AddIntervalFilters(out, snapshot, type, order, std::min(condition.low, condition.high),
                                      std::max(condition.low, condition.high));
        }
        // Signed bits are ordered as their numbers only within one sign.
        if (IsSignedType(type) && (condition.low & signBit) != (condition.high & signBit)) return;
        return AddIntervalFilters(out, snapshot, type, order, condition.low, condition.high);
    case ConditionKind::IncreasedBy:
    case ConditionKind::DecreasedBy:
        if (!isFloat) {
            // x - y == K implies the same of the low bytes, modulo 256.
            const std::uint64_t change8 = condition.kind == ConditionKind::IncreasedBy
                                              ? condition.amount
                                              : std::uint64_t{0} - condition.amount;
            TrackFilter difference;
            difference.kind = TrackFilter::Kind::Difference;
            difference.snapshot = snapshot;
            difference.offset = static_cast<std::uint8_t>(order == ByteOrder::Little ? 0 : size - 1);
            difference.value = static_cast<std::uint8_t>(change8);
            // A low byte that must change says more than a change test would.
            if (difference.value != 0) return out.push_back({difference, kDifferenceScore});
            out.push_back({difference, kUnchangedLowScore});
        }
        [[fallthrough]];
    case ConditionKind::Changed:
    case ConditionKind::Increased:
    case ConditionKind::Decreased:
        // A number that changed changed some byte (a NaN, which could stay
        // the same bits, fails these anyway).
        out.push_back({change, kChangeScore});
        return;
    }
}

void ChooseFilters(std::vector<ScoredFilter> candidates, TrackPlan& plan)
{
    std::vector<std::uint32_t> covered;
    // A byte test like one already chosen, on another snapshot, passes
    // nearly the same offsets where the snapshots are alike (1200 and 1150
    // share their second byte, 3.5 and 2.25 as f32 their first).
    const auto repeats = [&](const TrackFilter& f) {
        for (std::size_t i = 0; i < plan.filterCount; ++i) {
            const TrackFilter& chosen = plan.filters[i];
            if (f.kind == TrackFilter::Kind::Byte && chosen.kind == TrackFilter::Kind::Byte &&
                f.offset == chosen.offset && ((f.value ^ chosen.value) & f.mask & chosen.mask) == 0)
                return true;
        }
        return false;
    };
    while (plan.filterCount < TrackPlan::kMaxFilters && !candidates.empty()) {
        const auto worth = [&](const ScoredFilter& f) {
            if (repeats(f.filter)) return 1;
            const bool other = std::find(covered.begin(), covered.end(), f.filter.snapshot) == covered.end();
            return f.score + (other ? kOtherSnapshotBonus : 0);
        };
        // The first of the best, so that ties go to the earlier snapshot and
        // the less significant byte.
        auto best = candidates.begin();
        for (auto it = candidates.begin(); it != candidates.end(); ++it) {
            if (worth(*it) > worth(*best)) best = it;
        }
        if (plan.filterCount == 0 && best->score < kSelectiveScore) break;
        if (best->score <= 0) break;
        plan.filters[plan.filterCount++] = best->filter;
        covered.push_back(best->filter.snapshot);
        candidates.erase(best);
    }
}

}  // namespace

TrackPlan MakeTrackPlan(const TrackSpec& spec)
{
    if (const std::string error = TrackSpecError(spec); !error.empty()) throw std::invalid_argument(error);
    TrackPlan plan;
    plan.spec = spec;
    plan.size = ValueSize(spec.type);
    std::vector<ScoredFilter> candidates;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t j = 0; j < spec.conditions.size(); ++j) {
            const TrackCondition& condition = spec.conditions[j];
            if (condition.kind == ConditionKind::Any || IsRelative(condition.kind) != (pass == 1)) continue;
            plan.tests.push_back(TestOf(condition, spec.type, static_cast<std::uint32_t>(j)));
        }
    }
    for (std::size_t j = 0; j < spec.conditions.size(); ++j)
        AddConditionFilters(candidates, spec.conditions[j], static_cast<std::uint32_t>(j), spec.type,
                            spec.order);
    ChooseFilters(std::move(candidates), plan);
    PickChecks(plan);
    return plan;
}

std::string DescribeFilters(const TrackPlan& plan)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto hex = [](std::uint8_t byte) { return std::string{kHex[byte >> 4], kHex[byte & 15]}; };
    std::string text;
    for (std::size_t f = 0; f < plan.filterCount; ++f) {
        const TrackFilter& filter = plan.filters[f];
        if (!text.empty()) text += "; ";
        std::string at = "s";
        at += std::to_string(filter.snapshot + 1);
        at += "+";
        at += std::to_string(filter.offset);
        switch (filter.kind) {
        case TrackFilter::Kind::Byte:
            text += "byte " + at + " & " + hex(filter.mask) + " == " + hex(filter.value);
            break;
        case TrackFilter::Kind::Difference: text += "difference " + at + " == " + hex(filter.value); break;
        case TrackFilter::Kind::Change:
            text += "change s";
            text += std::to_string(filter.snapshot + 1);
            break;
        }
    }
    return text.empty() ? "none" : text;
}

void PlainTrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                      std::size_t count, std::uint64_t* masks)
{
    plan.checkRange(plan, snapshots, base, 0, count, masks);
}

void AppendCandidateOffsets(const std::uint64_t* masks, std::uint64_t base, std::size_t count,
                            std::vector<std::uint64_t>& offsets)
{
    for (std::size_t word = 0; word < (count + 63) / 64; ++word) {
        for (std::uint64_t bits = masks[word]; bits != 0; bits &= bits - 1)
            offsets.push_back(base + word * 64 + static_cast<std::uint64_t>(std::countr_zero(bits)));
    }
}

}  // namespace quarnel
