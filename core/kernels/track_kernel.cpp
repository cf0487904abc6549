// Planning a tracking search (its filters, the vector steps of its stages
// and its exact checks for each type and byte order), its plain kernel, and
// a search of several types run over one block.
#include "core/kernels/track_kernel.h"

#include <algorithm>
#include <bit>
#include <charconv>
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
    static constexpr bool kText = false;
    using Raw = std::conditional_t<kSize == 3, std::uint32_t, typename RawOf<kSize == 3 ? 4 : kSize>::Type>;

    static Raw Bits(const std::uint8_t* p)
    {
        if constexpr (kSize == 3) {
            // No load of three bytes: assembled in either order.
            if constexpr (kOrder == ByteOrder::Little) return p[0] | p[1] << 8 | std::uint32_t{p[2]} << 16;
            return std::uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
        } else {
            Raw raw;
            std::memcpy(&raw, p, kSize);
            constexpr ByteOrder kNative =
                std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big;
            if constexpr (kOrder != kNative) raw = RawOf<kSize>::Swap(raw);
            return raw;
        }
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

// A text of the plan's size, compared as bytes.
struct TextCodec {
    static constexpr bool kFloat = false;
    static constexpr bool kText = true;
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
bool TestHolds(const TrackPlan& plan, const TrackTest& test, const std::uint8_t* const* snapshots,
               std::size_t i)
{
    const std::uint8_t* at = snapshots[test.snapshot] + i;
    const std::uint8_t* other = IsRelative(test.kind) ? snapshots[test.reference] + i : at;
    if constexpr (C::kText) {
        switch (test.kind) {
        case ConditionKind::Equal: return std::memcmp(at, test.text, plan.size) == 0;
        case ConditionKind::Unchanged: return std::memcmp(at, other, plan.size) == 0;
        case ConditionKind::Changed: return std::memcmp(at, other, plan.size) != 0;
        default: return true;
        }
    } else if constexpr (C::kFloat) {
        return FloatHolds(test, C::Value(at), C::Value(other));
    } else {
        return IntegerHolds(test, C::Key(at), C::Key(other));
    }
}

template <class C>
bool CheckTests(const TrackPlan& plan, const TrackTest* tests, std::size_t testCount,
                const std::uint8_t* const* snapshots, std::size_t i)
{
    for (std::size_t t = 0; t < testCount; ++t) {
        if (!TestHolds<C>(plan, tests[t], snapshots, i)) return false;
    }
    return true;
}

// How many of the first snapshots' conditions offset i meets, in order:
// the number of snapshots when it is a candidate.
template <class C>
std::size_t Depth(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::size_t i)
{
    for (std::size_t t = 0; t < plan.orderedCount; ++t) {
        const TrackTest& test = plan.orderedTests[t];
        if (!TestHolds<C>(plan, test, snapshots, i)) return test.snapshot;
    }
    return plan.query.conditions.size();
}

template <class C>
void CheckRange(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                std::size_t from, std::size_t count, std::uint64_t* masks, std::uint64_t* counts)
{
    const std::size_t snapshotCount = plan.query.conditions.size();
    for (std::size_t word = from; word < count; word += 64) {
        const std::size_t n = std::min<std::size_t>(64, count - word);
        std::uint64_t open = KeepBits(plan.alignment, base + word);
        if (n < 64) open &= (std::uint64_t{1} << n) - 1;
        std::uint64_t bits = 0;
        for (; open != 0; open &= open - 1) {
            const int bit = std::countr_zero(open);
            const std::size_t i = word + static_cast<std::size_t>(bit);
            bool candidate = false;
            if (counts) {
                ++counts[snapshotCount];
                const std::size_t depth = Depth<C>(plan, snapshots, i);
                for (std::size_t k = 0; k < depth; ++k) ++counts[k];
                candidate = depth == snapshotCount;
            } else {
                candidate = CheckTests<C>(plan, plan.tests.data(), plan.tests.size(), snapshots, i);
            }
            if (candidate) bits |= std::uint64_t{1} << bit;
        }
        masks[word / 64] = bits;
    }
}

template <class C>
void PickChecksOf(TrackPlan& plan)
{
    plan.checkRange = CheckRange<C>;
    plan.checkTests = CheckTests<C>;
}

template <ValueType kType>
void PickChecks(ByteOrder order, TrackPlan& plan)
{
    if (order == ByteOrder::Little)
        PickChecksOf<Codec<kType, ByteOrder::Little>>(plan);
    else
        PickChecksOf<Codec<kType, ByteOrder::Big>>(plan);
}

void PickChecks(TrackPlan& plan)
{
    if (plan.query.subject == TrackSubject::Text) return PickChecksOf<TextCodec>(plan);
    const ByteOrder order = plan.query.order;
    switch (plan.query.type) {
    case ValueType::U8: return PickChecks<ValueType::U8>(order, plan);
    case ValueType::S8: return PickChecks<ValueType::S8>(order, plan);
    case ValueType::U16: return PickChecks<ValueType::U16>(order, plan);
    case ValueType::S16: return PickChecks<ValueType::S16>(order, plan);
    case ValueType::U24: return PickChecks<ValueType::U24>(order, plan);
    case ValueType::S24: return PickChecks<ValueType::S24>(order, plan);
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

// A f32's or f64's key (see TrackStep): ordered as the numbers, -0 just below +0.
std::uint64_t FloatKeyOf(ValueType type, std::uint64_t bits)
{
    const std::uint64_t all = ~std::uint64_t{0} >> (64 - 8 * ValueSize(type));
    const std::uint64_t signBit = std::uint64_t{1} << (8 * ValueSize(type) - 1);
    return (bits & signBit) != 0 ? ~bits & all : bits | signBit;
}

TrackTest TestOf(const TrackCondition& condition, ValueType type, std::uint32_t snapshot,
                 const std::uint8_t* text)
{
    TrackTest test;
    test.kind = condition.kind;
    test.snapshot = snapshot;
    test.reference =
        IsRelative(condition.kind) ? static_cast<std::uint32_t>(ReferenceOf(condition, snapshot)) : 0;
    test.text = text;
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
    const auto reference =
        static_cast<std::uint32_t>(IsRelative(condition.kind) ? ReferenceOf(condition, snapshot) : 0);
    TrackFilter change;
    change.kind = TrackFilter::Kind::Change;
    change.snapshot = snapshot;
    change.reference = reference;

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
            difference.reference = reference;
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

// A text's Equal: a byte filter for each of its bytes; a relative kind: a
// change test for Changed (Unchanged has none).
void AddTextFilters(std::vector<ScoredFilter>& out, const TrackCondition& condition, std::uint32_t snapshot)
{
    if (condition.kind == ConditionKind::Equal) {
        for (std::size_t k = 0; k < condition.text.size(); ++k) {
            TrackFilter filter;
            filter.snapshot = snapshot;
            filter.offset = static_cast<std::uint8_t>(k);
            filter.value = static_cast<std::uint8_t>(condition.text[k]);
            out.push_back({filter, ByteScore(0xff, filter.value)});
        }
    } else if (condition.kind == ConditionKind::Changed) {
        TrackFilter change;
        change.kind = TrackFilter::Kind::Change;
        change.snapshot = snapshot;
        change.reference = static_cast<std::uint32_t>(ReferenceOf(condition, snapshot));
        out.push_back({change, kChangeScore});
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

// ---------------------------------------------------------------------------
// The vector steps: what decides each condition on many offsets at once.

TrackStep StepOf(const TrackFilter& filter)
{
    TrackStep step;
    step.kind = filter.kind == TrackFilter::Kind::Byte         ? TrackStep::Kind::Byte
                : filter.kind == TrackFilter::Kind::Difference ? TrackStep::Kind::LowDifference
                                                               : TrackStep::Kind::Change;
    step.snapshot = filter.snapshot;
    step.other = filter.reference;
    step.offset = filter.offset;
    step.mask = filter.mask;
    step.value = filter.value;
    return step;
}

TrackStep Compare(TrackStep::Kind kind, std::uint32_t x, std::uint32_t y)
{
    TrackStep step;
    step.kind = kind;
    step.snapshot = x;
    step.other = y;
    return step;
}

void PutKeyBytes(std::uint8_t (&bytes)[8], std::uint64_t key)
{
    for (std::size_t m = 0; m < 8; ++m) bytes[m] = static_cast<std::uint8_t>(key >> (8 * m));
}

// How one condition is decided: its steps, the cheapest and most selective
// first, and its exact check per offset when the steps are not exact.
struct Decision {
    std::vector<TrackStep> steps;
    bool exact = true;
};

// The filters a condition gives, best first, as steps.
std::vector<TrackStep> FilterSteps(std::vector<ScoredFilter> filters)
{
    std::stable_sort(filters.begin(), filters.end(),
                     [](const ScoredFilter& a, const ScoredFilter& b) { return a.score > b.score; });
    std::vector<TrackStep> steps;
    for (const ScoredFilter& filter : filters) steps.push_back(StepOf(filter.filter));
    return steps;
}

Decision DecisionOf(const TrackQuery& query, const TrackCondition& condition, std::uint32_t j)
{
    Decision decision;
    std::vector<ScoredFilter> filters;
    const auto r = static_cast<std::uint32_t>(IsRelative(condition.kind) ? ReferenceOf(condition, j) : 0);
    using K = TrackStep::Kind;
    if (query.subject == TrackSubject::Text) {
        AddTextFilters(filters, condition, j);
        decision.steps = FilterSteps(filters);
        // A text's Equal is all its bytes; Changed is its change test.
        if (condition.kind == ConditionKind::Unchanged) decision.steps.push_back(Compare(K::Same, j, r));
        return decision;
    }
    const ValueType type = query.type;
    const bool isFloat = IsFloatType(type);
    AddConditionFilters(filters, condition, j, type, query.order);
    switch (condition.kind) {
    case ConditionKind::Any: break;
    case ConditionKind::Equal:
        // An integer's byte filters are every byte of it; a float's is near.
        decision.steps = FilterSteps(filters);
        decision.exact = !isFloat;
        break;
    case ConditionKind::Range: {
        decision.steps = FilterSteps(filters);
        TrackStep within = Compare(K::Within, j, j);
        std::uint64_t low = KeyOf(type, condition.low), high = KeyOf(type, condition.high);
        if (isFloat) {
            // Either zero is within a range that holds zero.
            const auto zeroAt = [&](std::uint64_t bits, bool negative) {
                return FloatValue(type, bits) == 0
                           ? FloatKeyOf(type, negative ? std::uint64_t{1} << (8 * ValueSize(type) - 1) : 0)
                           : FloatKeyOf(type, bits);
            };
            low = zeroAt(condition.low, true);
            high = zeroAt(condition.high, false);
        }
        PutKeyBytes(within.low, low);
        PutKeyBytes(within.high, high);
        decision.steps.push_back(within);
        break;
    }
    case ConditionKind::Unchanged:
        decision.steps.push_back(Compare(isFloat ? K::FloatSame : K::Same, j, r));
        break;
    case ConditionKind::Changed:
        decision.steps.push_back(Compare(K::Change, j, r));
        if (isFloat) decision.steps.push_back(Compare(K::FloatChange, j, r));
        break;
    case ConditionKind::Increased:
    case ConditionKind::Decreased: {
        // x < y is y > x.
        const bool up = condition.kind == ConditionKind::Increased;
        decision.steps.push_back(Compare(K::Change, j, r));
        decision.steps.push_back(Compare(isFloat ? K::FloatGreater : K::Greater, up ? j : r, up ? r : j));
        break;
    }
    case ConditionKind::IncreasedBy:
    case ConditionKind::DecreasedBy: {
        decision.steps = FilterSteps(filters);
        if (isFloat) {
            decision.exact = false;
            break;
        }
        // After the filters (the low byte's difference, and the change test),
        // the whole difference: y - x == K for -K.
        const bool up = condition.kind == ConditionKind::IncreasedBy;
        TrackStep difference = Compare(K::Difference, up ? j : r, up ? r : j);
        PutKeyBytes(difference.amount, condition.amount);
        decision.steps.push_back(difference);
        break;
    }
    }
    return decision;
}

// What the plan's program points at, shared by copies of the plan.
struct Program {
    std::vector<TrackStage> stages;
    std::vector<TrackStep> steps;
    std::vector<TrackTest> stageTests;
    std::vector<TrackTest> orderedTests;
    std::vector<std::string> texts;
};

}  // namespace

TrackPlan MakeTrackPlan(const TrackQuery& query, bool counting)
{
    if (query.subject == TrackSubject::EveryType)
        throw std::invalid_argument("a search of every type is planned per type: MakeTrackSearchPlan");
    if (const std::string error = TrackQueryError(query); !error.empty()) throw std::invalid_argument(error);
    const bool text = query.subject == TrackSubject::Text;
    TrackPlan plan;
    plan.query = query;
    plan.counting = counting;
    plan.size = text ? TextLength(query) : ValueSize(query.type);
    plan.alignment = !query.aligned ? 1 : text ? CodeUnitSize(query.encoding) : plan.size;
    plan.key = text                       ? TrackKey::Unsigned
               : IsFloatType(query.type)  ? TrackKey::Float
               : IsSignedType(query.type) ? TrackKey::Signed
                                          : TrackKey::Unsigned;
    if (!text) {
        for (std::size_t m = 0; m < plan.size; ++m)
            plan.byteAt[m] =
                static_cast<std::uint8_t>(query.order == ByteOrder::Little ? m : plan.size - 1 - m);
    }

    auto program = std::make_shared<Program>();
    const std::size_t count = query.conditions.size();
    // The texts' bytes, which tests point at, are placed before any test is made.
    program->texts.reserve(count);
    for (const TrackCondition& condition : query.conditions) program->texts.push_back(condition.text);
    const auto textOf = [&](std::size_t j) {
        return text ? reinterpret_cast<const std::uint8_t*>(program->texts[j].data()) : nullptr;
    };
    const ValueType type = text ? ValueType::U8 : query.type;

    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t j = 0; j < count; ++j) {
            const TrackCondition& condition = query.conditions[j];
            if (condition.kind == ConditionKind::Any || IsRelative(condition.kind) != (pass == 1)) continue;
            plan.tests.push_back(TestOf(condition, type, static_cast<std::uint32_t>(j), textOf(j)));
        }
    }
    for (std::size_t j = 0; j < count; ++j) {
        if (query.conditions[j].kind != ConditionKind::Any)
            program->orderedTests.push_back(
                TestOf(query.conditions[j], type, static_cast<std::uint32_t>(j), textOf(j)));
    }

    std::vector<ScoredFilter> candidates;
    for (std::size_t j = 0; j < count; ++j) {
        if (text)
            AddTextFilters(candidates, query.conditions[j], static_cast<std::uint32_t>(j));
        else
            AddConditionFilters(candidates, query.conditions[j], static_cast<std::uint32_t>(j), query.type,
                                query.order);
    }
    ChooseFilters(std::move(candidates), plan);

    // The stages: counting, one per condition in the snapshots' order;
    // otherwise one for all, the conditions in the tests' order.
    const auto add = [&](TrackStage& stage, const TrackTest& test) {
        const Decision decision = DecisionOf(query, query.conditions[test.snapshot], test.snapshot);
        program->steps.insert(program->steps.end(), decision.steps.begin(), decision.steps.end());
        stage.stepCount += static_cast<std::uint32_t>(decision.steps.size());
        if (!decision.exact) {
            program->stageTests.push_back(test);
            ++stage.testCount;
        }
    };
    if (counting) {
        for (const TrackTest& test : program->orderedTests) {
            TrackStage stage;
            stage.condition = test.snapshot;
            stage.firstStep = static_cast<std::uint32_t>(program->steps.size());
            stage.firstTest = static_cast<std::uint32_t>(program->stageTests.size());
            add(stage, test);
            if (!program->stages.empty()) program->stages.back().countUntil = stage.condition;
            program->stages.push_back(stage);
        }
        if (!program->stages.empty()) program->stages.back().countUntil = static_cast<std::uint32_t>(count);
    } else if (!plan.tests.empty()) {
        TrackStage stage;
        for (const TrackTest& test : plan.tests) add(stage, test);
        stage.countUntil = static_cast<std::uint32_t>(count);
        program->stages.push_back(stage);
    }

    // What runs over every word first: the first filter, or the first
    // stage's first step; and the one after it.
    std::vector<TrackStep> leading;
    if (!counting && plan.filterCount > 0) {
        for (std::size_t f = 0; f < plan.filterCount; ++f) leading.push_back(StepOf(plan.filters[f]));
    } else if (!program->stages.empty()) {
        const TrackStage& first = program->stages.front();
        leading.assign(program->steps.begin() + first.firstStep,
                       program->steps.begin() + first.firstStep + first.stepCount);
    }
    const auto wholeByte = [](const TrackStep& step) {
        return step.kind == TrackStep::Kind::Byte && step.mask == 0xff;
    };
    if (!leading.empty()) {
        plan.hasFirstStep = true;
        plan.firstStep = leading[0];
        plan.hasSecondStep = leading.size() > 1 && wholeByte(leading[0]) && wholeByte(leading[1]) &&
                             leading[0].snapshot == leading[1].snapshot;
        if (plan.hasSecondStep) plan.secondStep = leading[1];
    }
    plan.stages = program->stages.data();
    plan.stageCount = program->stages.size();
    plan.steps = program->steps.data();
    plan.stageTests = program->stageTests.data();
    plan.orderedTests = program->orderedTests.data();
    plan.orderedCount = program->orderedTests.size();
    plan.program = std::move(program);
    PickChecks(plan);
    return plan;
}

namespace {

std::string Hex(std::uint8_t byte)
{
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string{kHex[byte >> 4], kHex[byte & 15]};
}

// A snapshot's number after `prefix`: "s3", "@1".
std::string Numbered(char prefix, std::uint32_t snapshot)
{
    char text[16] = {prefix};
    return std::string(text, std::to_chars(text + 1, text + sizeof text, std::uint64_t{snapshot} + 1).ptr);
}

std::string Snapshot(std::uint32_t snapshot)
{
    return Numbered('s', snapshot);
}

// "@1" when a filter compares with another snapshot than the one before.
std::string Against(std::uint32_t snapshot, std::uint32_t reference)
{
    return reference + 1 == snapshot ? std::string() : Numbered('@', reference);
}

}  // namespace

std::string DescribeFilters(const TrackPlan& plan)
{
    std::string text;
    for (std::size_t f = 0; f < plan.filterCount; ++f) {
        const TrackFilter& filter = plan.filters[f];
        if (!text.empty()) text += "; ";
        const std::string at = Snapshot(filter.snapshot) + "+" + std::to_string(filter.offset);
        switch (filter.kind) {
        case TrackFilter::Kind::Byte:
            text += "byte " + at + " & " + Hex(filter.mask) + " == " + Hex(filter.value);
            break;
        case TrackFilter::Kind::Difference:
            text +=
                "difference " + at + Against(filter.snapshot, filter.reference) + " == " + Hex(filter.value);
            break;
        case TrackFilter::Kind::Change:
            text += "change " + Snapshot(filter.snapshot) + Against(filter.snapshot, filter.reference);
            break;
        }
    }
    return text.empty() ? "none" : text;
}

std::string DescribeStages(const TrackPlan& plan)
{
    std::string text;
    for (std::size_t s = 0; s < plan.stageCount; ++s) {
        const TrackStage& stage = plan.stages[s];
        if (!text.empty()) text += " | ";
        if (plan.counting) text += Snapshot(stage.condition) + ":";
        for (std::size_t k = 0; k < stage.stepCount; ++k) {
            const TrackStep& step = plan.steps[stage.firstStep + k];
            text += k == 0 ? " " : "; ";
            const std::string x = Snapshot(step.snapshot), y = Snapshot(step.other);
            switch (step.kind) {
            case TrackStep::Kind::Byte:
                text += "byte " + x + "+" + std::to_string(step.offset) + " & " + Hex(step.mask) +
                        " == " + Hex(step.value);
                break;
            case TrackStep::Kind::LowDifference:
                text += "difference " + x + "+" + std::to_string(step.offset) + " " + y +
                        " == " + Hex(step.value);
                break;
            case TrackStep::Kind::Change: text += "change " + x + " " + y; break;
            case TrackStep::Kind::Same: text += "same " + x + " " + y; break;
            case TrackStep::Kind::Greater: text += "greater " + x + " " + y; break;
            case TrackStep::Kind::Within: text += "within " + x; break;
            case TrackStep::Kind::Difference: text += "exact difference " + x + " " + y; break;
            case TrackStep::Kind::FloatSame: text += "float same " + x + " " + y; break;
            case TrackStep::Kind::FloatChange: text += "float change " + x + " " + y; break;
            case TrackStep::Kind::FloatGreater: text += "float greater " + x + " " + y; break;
            }
        }
        if (stage.testCount > 0) text += "; exact";
    }
    return text.empty() ? "none" : text;
}

void PlainTrackKernel(const TrackPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                      std::size_t count, std::uint64_t* masks, std::uint64_t* counts)
{
    plan.checkRange(plan, snapshots, base, 0, count, masks, plan.counting ? counts : nullptr);
}

void AppendCandidateOffsets(const std::uint64_t* masks, std::uint64_t base, std::size_t count,
                            std::vector<std::uint64_t>& offsets)
{
    for (std::size_t word = 0; word < (count + 63) / 64; ++word) {
        for (std::uint64_t bits = masks[word]; bits != 0; bits &= bits - 1)
            offsets.push_back(base + word * 64 + static_cast<std::uint64_t>(std::countr_zero(bits)));
    }
}

TrackSearchPlan MakeTrackSearchPlan(const TrackQuery& query, bool counting)
{
    if (const std::string error = TrackQueryError(query); !error.empty()) throw std::invalid_argument(error);
    TrackSearchPlan search;
    search.counting = counting;
    search.snapshots = SnapshotCount(query);
    search.described = SearchedVariants(query);
    if (query.subject != TrackSubject::EveryType) {
        search.variants.push_back(MakeTrackPlan(query, counting));
    } else {
        for (const ValueVariant& variant : search.described) {
            TrackQuery one;
            one.type = variant.type;
            one.order = variant.order;
            one.aligned = query.aligned;
            for (const TypeConditions& fit : query.types) {
                if (fit.type == variant.type) one.conditions = fit.conditions;
            }
            search.variants.push_back(MakeTrackPlan(one, counting));
        }
    }
    search.widest = 0;
    search.narrowest = ~std::size_t{0};
    for (const TrackPlan& plan : search.variants) {
        search.widest = std::max(search.widest, plan.size);
        search.narrowest = std::min(search.narrowest, plan.size);
    }
    // Variants whose first step is one test of a byte (or two of one
    // snapshot's bytes), or one change test of values as wide, share it: a
    // byte test of a value's byte k is the same test of offset i + k, taken
    // k offsets on.
    for (const TrackPlan& plan : search.variants) {
        int shared = -1;
        std::uint8_t shift = 0, done = 1;
        const TrackStep& step = plan.firstStep;
        const bool byte = step.kind == TrackStep::Kind::Byte && step.mask == 0xff;
        const bool change = step.kind == TrackStep::Kind::Change;
        if (search.variants.size() > 1 && plan.hasFirstStep && (byte || change)) {
            SharedStep wanted;
            wanted.step = step;
            wanted.size = change ? plan.size : 1;
            if (byte) {
                const std::uint8_t second = plan.hasSecondStep ? plan.secondStep.offset : step.offset;
                shift = std::min(step.offset, second);
                wanted.step.offset = static_cast<std::uint8_t>(step.offset - shift);
                if (plan.hasSecondStep) {
                    wanted.pair = true;
                    wanted.apart = static_cast<std::uint8_t>(second - shift);
                    wanted.secondValue = plan.secondStep.value;
                    done = 2;
                }
            }
            for (std::size_t g = 0; g < search.sharedCount && shared < 0; ++g) {
                const SharedStep& have = search.shared[g];
                if (have.step.kind == wanted.step.kind && have.step.snapshot == wanted.step.snapshot &&
                    have.step.other == wanted.step.other && have.step.offset == wanted.step.offset &&
                    have.step.value == wanted.step.value && have.pair == wanted.pair &&
                    have.apart == wanted.apart && have.secondValue == wanted.secondValue &&
                    have.size == wanted.size)
                    shared = static_cast<int>(g);
            }
            if (shared < 0 && search.sharedCount < TrackSearchPlan::kMaxShared) {
                search.shared[search.sharedCount] = wanted;
                shared = static_cast<int>(search.sharedCount++);
            }
        }
        search.sharedOfStore.push_back(shared);
        search.shiftOfStore.push_back(shared >= 0 ? shift : 0);
        search.stepsDoneStore.push_back(shared >= 0 ? done : 0);
    }
    search.plans = search.variants.data();
    search.planCount = search.variants.size();
    search.sharedOf = search.sharedOfStore.data();
    search.shiftOf = search.shiftOfStore.data();
    search.stepsDone = search.stepsDoneStore.data();
    return search;
}

void PlainTrackSearch(const TrackSearchPlan& plan, const std::uint8_t* const* snapshots, std::uint64_t base,
                      std::size_t count, std::uint64_t end, std::uint64_t* masks, std::uint64_t* counts)
{
    const std::size_t variants = plan.variants.size();
    const std::size_t n = plan.snapshots;
    const std::size_t words = (count + 63) / 64;
    if (variants == 1) {
        const std::size_t whole = WholeBefore(end, base, count, plan.variants[0].size);
        PlainTrackKernel(plan.variants[0], snapshots, base, whole, masks, counts);
        std::fill(masks + (whole + 63) / 64, masks + words, std::uint64_t{0});
        return;
    }
    std::vector<std::uint64_t> local(words * variants);
    for (std::size_t v = 0; v < variants; ++v) {
        const TrackPlan& variant = plan.variants[v];
        const std::size_t whole = WholeBefore(end, base, count, variant.size);
        std::uint64_t* own = local.data() + v * words;
        PlainTrackKernel(variant, snapshots, base, whole, own, counts ? counts + v * (n + 1) : nullptr);
        std::fill(own + (whole + 63) / 64, own + words, std::uint64_t{0});
    }
    // The first word of each 64 offsets says which of the others hold something.
    const std::size_t sets = variants + 1;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t any = 0;
        for (std::size_t v = 0; v < variants; ++v) any |= local[v * words + w];
        masks[w * sets] = any;
        if (any == 0) continue;
        for (std::size_t v = 0; v < variants; ++v) masks[w * sets + 1 + v] = local[v * words + w];
    }
}

}  // namespace quarnel
