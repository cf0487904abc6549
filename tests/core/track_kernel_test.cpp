// Every tracking kernel against the brute-force reference of
// track_reference.h, over every type and byte order, aligned or not, on
// snapshots full of values at each type's limits and their neighbours, cut
// into blocks whose edges fall around each mask word and vector width and at
// the data's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/kernels/kernel_set.h"
#include "core/kernels/track_kernel.h"
#include "core/values/track_condition.h"
#include "core/values/track_query.h"
#include "core/values/track_value.h"
#include "tests/core/track_reference.h"

namespace quarnel {
namespace {

using namespace track_reference;

// The numbers a type's snapshots are built from: its limits and their
// neighbours, zero and small numbers, for floats also signed zeros,
// infinities, NaNs and subnormals.
std::vector<Real> FloatPalette(const TypeInfo& t)
{
    const bool single = t.size == 4;
    const Real max = single ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
    const Real tiny =
        single ? std::numeric_limits<float>::denorm_min() : std::numeric_limits<double>::denorm_min();
    return {0.0L, -0.0L, 1.0L, -1.0L, 3.5L, -2.25L, 1200.0L, 0.1L, max, -max, tiny, INFINITY, -INFINITY, NAN};
}

std::vector<Int> IntegerPalette(const TypeInfo& t)
{
    std::vector<Int> values = {MinOf(t), MinOf(t) + 1, MaxOf(t), MaxOf(t) - 1, 0, 1, 2, 100};
    if (t.isSigned) values.insert(values.end(), {-1, -2, -100});
    if (t.size >= 2) values.insert(values.end(), {1200, 1150, 256, 255});
    return values;
}

// Snapshots of `length` bytes: the first has palette values at short,
// irregular gaps (so values start at every alignment and straddle each
// other); each later one changes each value by a small step, by a step that
// wraps the type, to another palette value, or leaves it.
struct Slot {
    std::size_t offset;
};

struct Fixture {
    std::vector<Bytes> snapshots;
    std::vector<Slot> slots;
};

Fixture MakeFixture(const TypeInfo& t, bool big, std::size_t count, std::size_t length, std::mt19937& random)
{
    Fixture fixture;
    Bytes first(length);
    for (std::uint8_t& byte : first) byte = static_cast<std::uint8_t>(random());
    const std::vector<Int> integers = IntegerPalette(t);
    const std::vector<Real> floats = FloatPalette(t);
    const std::size_t paletteSize = t.isFloat ? floats.size() : integers.size();
    for (std::size_t at = random() % 3; at + t.size <= length; at += t.size + random() % 3) {
        const std::size_t pick = random() % paletteSize;
        if (t.isFloat)
            PutRaw(t, big, FloatRaw(t, floats[pick]), first.data() + at);
        else
            PutInteger(t, big, integers[pick], first.data() + at);
        fixture.slots.push_back({at});
    }
    fixture.snapshots.push_back(first);
    for (std::size_t j = 1; j < count; ++j) {
        Bytes next = fixture.snapshots.back();
        for (const Slot& slot : fixture.slots) {
            std::uint8_t* p = next.data() + slot.offset;
            const int step = static_cast<int>(random() % 8);
            if (t.isFloat) {
                const Real x = FloatAt(t, big, p);
                const Real steps[] = {x,
                                      x + 1,
                                      x - 1,
                                      x + 0.5L,
                                      x * (1 + 0.4e-6L),
                                      x * (1 + 2.5e-6L),
                                      floats[random() % floats.size()],
                                      -x};
                PutRaw(t, big, FloatRaw(t, steps[step]), p);
            } else {
                const Int x = IntegerAt(t, big, p);
                // Written modulo the type's range: steps past a limit wrap.
                const Int steps[] = {x,
                                     x + 1,
                                     x - 1,
                                     x + 5,
                                     x - 5,
                                     x + MaxOf(t) - MinOf(t),
                                     integers[random() % integers.size()],
                                     x};
                PutInteger(t, big, steps[step], p);
            }
        }
        fixture.snapshots.push_back(next);
    }
    return fixture;
}

// A condition for snapshot j that often holds there: a number taken from the
// value of some slot, or a relative kind.
struct MadeCondition {
    std::string text;
    RefCondition ref;
};

MadeCondition MakeCondition(const TypeInfo& t, bool big, const Fixture& fixture, std::size_t j,
                            std::mt19937& random)
{
    const std::uint8_t* p =
        fixture.snapshots[j].data() + fixture.slots[random() % fixture.slots.size()].offset;
    const int kind = static_cast<int>(random() % (j == 0 ? 4 : 12));
    MadeCondition made;
    if (kind == 0) return {"*", {"*"}};
    if (t.isFloat) {
        Real v = FloatAt(t, big, p);
        if (!std::isfinite(v)) v = 3.5L;
        const bool single = t.size == 4;
        const auto rounded = [&](Real x) { return single ? static_cast<Real>(static_cast<float>(x)) : x; };
        const Real largest = single ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
        switch (kind) {
        case 1: return {"=" + RealText(v), {"=", 0, 0, rounded(v)}};
        case 2: {
            // A target a little off the value, on either side, within the tolerance.
            const Real off = v * (random() % 2 == 0 ? 1 + 0.5e-6L : 1 - 0.5e-6L);
            const double target = static_cast<double>(std::clamp(off, -largest, largest));
            return {"=" + RealText(target), {"=", 0, 0, rounded(target)}};
        }
        case 3: {
            // Doubles, so the text and the reference round the same number.
            double low = static_cast<double>(std::max(-largest, v - std::fabs(v) * 0.001L - 1));
            double high = static_cast<double>(std::min(largest, v + 2));
            // Or a range that ends at zero, which holds both zeros.
            if (random() % 3 == 0) {
                low = v < 0 ? static_cast<double>(v) : 0.0;
                high = v < 0 ? 0.0 : static_cast<double>(v);
            }
            return {RealText(low) + ".." + RealText(high), {"..", 0, 0, rounded(low), rounded(high)}};
        }
        case 4: return {"==", {"=="}};
        case 5: return {"!=", {"!="}};
        case 6: return {">", {">"}};
        case 7: return {"<", {"<"}};
        case 8: return {"+1", {"+", 0, 0, 1}};
        case 9: return {"-1", {"-", 0, 0, 1}};
        case 10: return {"+0.5", {"+", 0, 0, 0.5L}};
        default: return {"-0.5", {"-", 0, 0, 0.5L}};
        }
    }
    const Int v = IntegerAt(t, big, p);
    const Int largestChange = MaxOf(t) - MinOf(t);
    switch (kind) {
    case 1: return {"=" + IntegerText(v, false), {"=", v}};
    case 2: return {"=" + IntegerText(v, true), {"=", v}};
    case 3: {
        const Int low = std::max(MinOf(t), v - 3),
                  high = std::min(MaxOf(t), v + static_cast<Int>(random() % 300));
        return {IntegerText(low, false) + ".." + IntegerText(high, random() % 2 == 0), {"..", low, high}};
    }
    case 4: return {"==", {"=="}};
    case 5: return {"!=", {"!="}};
    case 6: return {">", {">"}};
    case 7: return {"<", {"<"}};
    case 8: return {"+1", {"+", 1}};
    case 9: return {"-1", {"-", 1}};
    case 10: return {"+5", {"+", 5}};
    default: return {"-" + IntegerText(largestChange, false), {"-", largestChange}};
    }
}

// ---------------------------------------------------------------------------

struct KernelRun {
    std::size_t start, count;
};

// Blocks at various starting offsets (pointers off any alignment, bases
// at every remainder of 8) and with counts around 16, 32 and 64 offsets.
std::vector<KernelRun> Runs(std::size_t offsets)
{
    std::vector<KernelRun> runs;
    for (std::size_t start : {0, 1, 3, 5, 7, 13, 64}) {
        for (std::size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200}) {
            if (start + count <= offsets) runs.push_back({start, count});
        }
        // The block that ends at the last whole value.
        if (start <= offsets) runs.push_back({start, offsets - start});
    }
    return runs;
}

// Runs `kernel` over every block of `runs` and checks its bits against
// `expected` (one flag per offset), and that it writes nothing past its words.
void CheckKernel(const KernelSet& kernel, const TrackPlan& plan, const std::vector<Bytes>& snapshots,
                 const std::vector<bool>& expected)
{
    for (const KernelRun& run : Runs(expected.size())) {
        SCOPED_TRACE(::testing::Message() << kernel.name << " start " << run.start << " count " << run.count);
        std::vector<const std::uint8_t*> pointers;
        for (const Bytes& s : snapshots) pointers.push_back(s.data() + run.start);
        const std::size_t words = (run.count + 63) / 64;
        std::vector<std::uint64_t> masks(words + 1, 0xDEADBEEFu);
        kernel.track(plan, pointers.data(), run.start, run.count, masks.data());
        for (std::size_t i = 0; i < run.count; ++i) {
            const bool got = ((masks[i / 64] >> (i % 64)) & 1) != 0;
            ASSERT_EQ(got, expected[run.start + i]) << "offset " << run.start + i;
        }
        if (run.count % 64 != 0) {
            EXPECT_EQ(masks[words - 1] >> (run.count % 64), 0u) << "bits past the end";
        }
        EXPECT_EQ(masks[words], 0xDEADBEEFu) << "a word past the block";
    }
}

struct TypeOrder {
    ValueType type;
    ByteOrder order;
};

std::string CaseName(const ::testing::TestParamInfo<TypeOrder>& info)
{
    return std::string(ValueTypeName(info.param.type)) +
           (info.param.order == ByteOrder::Big ? "Big" : "Little");
}

class TrackKernelTest : public ::testing::TestWithParam<TypeOrder> {};

std::vector<TypeOrder> AllTypesAndOrders()
{
    std::vector<TypeOrder> cases;
    for (ValueType type : kValueTypes) {
        cases.push_back({type, ByteOrder::Little});
        cases.push_back({type, ByteOrder::Big});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, TrackKernelTest, ::testing::ValuesIn(AllTypesAndOrders()), CaseName);

TEST_P(TrackKernelTest, EveryKernelAgreesWithTheReference)
{
    const TypeInfo t = Info(GetParam().type);
    const bool big = GetParam().order == ByteOrder::Big;
    std::mt19937 random(20240611u + static_cast<unsigned>(GetParam().type) * 2 + (big ? 1 : 0));
    const std::span<const KernelSet> kernels = AvailableKernelSets();
    constexpr std::size_t kOffsets = 300;
    const std::size_t length = kOffsets + t.size - 1;

    std::size_t candidates = 0, filtered = 0, unfiltered = 0;
    bool filterKinds[3] = {};
    for (int round = 0; round < 150; ++round) {
        const std::size_t count = 1 + round % 4;
        const Fixture fixture = MakeFixture(t, big, count, length, random);
        TrackQuery query;
        query.type = t.type;
        query.order = GetParam().order;
        query.aligned = round % 3 == 0;
        std::vector<RefCondition> refs;
        std::string texts;
        for (std::size_t j = 0; j < count; ++j) {
            const MadeCondition made = MakeCondition(t, big, fixture, j, random);
            const ConditionParse parse = ParseCondition(made.text, t.type, j == 0);
            ASSERT_TRUE(parse.Ok()) << made.text << ": " << parse.error;
            query.conditions.push_back(parse.condition);
            refs.push_back(made.ref);
            texts += made.text + " ";
        }
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << (query.aligned ? " aligned " : " ") << texts);
        const TrackPlan plan = MakeTrackPlan(query);
        SCOPED_TRACE(DescribeFilters(plan));
        (plan.filterCount > 0 ? filtered : unfiltered) += 1;
        for (std::size_t f = 0; f < plan.filterCount; ++f)
            filterKinds[static_cast<int>(plan.filters[f].kind)] = true;

        // Each snapshot exactly as long as the offsets need, so a read past
        // the last whole value runs off the allocation.
        std::vector<bool> expected(kOffsets);
        for (std::size_t i = 0; i < kOffsets; ++i) {
            expected[i] = RefCandidate(t, big, query.aligned, fixture.snapshots, refs, i);
            candidates += expected[i] ? 1 : 0;
        }
        for (const KernelSet& kernel : kernels) {
            CheckKernel(kernel, plan, fixture.snapshots, expected);
            if (HasFatalFailure()) return;
        }
    }
    // The fixtures must reach both paths of the vector kernels and find
    // candidates, or the agreement above says little.
    EXPECT_GT(candidates, 1000u);
    EXPECT_GT(filtered, 20u);
    EXPECT_GT(unfiltered, 5u);
    EXPECT_TRUE(filterKinds[static_cast<int>(TrackFilter::Kind::Byte)]);
    EXPECT_TRUE(filterKinds[static_cast<int>(TrackFilter::Kind::Change)]);
    if (!t.isFloat) {
        EXPECT_TRUE(filterKinds[static_cast<int>(TrackFilter::Kind::Difference)]);
    }
}

// Whether the reference's op compares with another snapshot.
bool IsRelativeOp(const std::string& op)
{
    return op == "==" || op == "!=" || op == ">" || op == "<" || op == "+" || op == "-";
}

// Runs `kernel` counting over every block of `runs` and checks its bits and
// its counts against the depths the reference gives each offset (-1 for an
// offset not looked at).
void CheckCountingKernel(const KernelSet& kernel, const TrackPlan& plan, const std::vector<Bytes>& snapshots,
                         const std::vector<int>& depths)
{
    const std::size_t n = snapshots.size();
    for (const KernelRun& run : Runs(depths.size())) {
        SCOPED_TRACE(::testing::Message() << kernel.name << " start " << run.start << " count " << run.count);
        std::vector<const std::uint8_t*> pointers;
        for (const Bytes& s : snapshots) pointers.push_back(s.data() + run.start);
        std::vector<std::uint64_t> masks((run.count + 63) / 64 + 1, 0xDEADBEEFu);
        std::vector<std::uint64_t> counts(n + 1, 0);
        kernel.track(plan, pointers.data(), run.start, run.count, masks.data(), counts.data());
        std::vector<std::size_t> looked;
        for (std::size_t i = 0; i < run.count; ++i) {
            const int depth = depths[run.start + i];
            if (depth >= 0) looked.push_back(static_cast<std::size_t>(depth));
            const bool got = ((masks[i / 64] >> (i % 64)) & 1) != 0;
            ASSERT_EQ(got, depth == static_cast<int>(n)) << "offset " << run.start + i;
        }
        EXPECT_EQ(masks[(run.count + 63) / 64], 0xDEADBEEFu) << "a word past the block";
        EXPECT_EQ(counts, RefCounts(looked, n));
    }
}

// Counting plans (the conditions in the snapshots' order) and conditions
// that compare with an earlier snapshot than the one before (@k), on every
// kernel: the candidates, and for each snapshot how many offsets met the
// conditions up to it.
TEST_P(TrackKernelTest, CountsAndReferencesAgreeWithTheReference)
{
    const TypeInfo t = Info(GetParam().type);
    const bool big = GetParam().order == ByteOrder::Big;
    std::mt19937 random(977u + static_cast<unsigned>(GetParam().type) * 2 + (big ? 1 : 0));
    constexpr std::size_t kOffsets = 300;
    const std::size_t length = kOffsets + t.size - 1;
    std::size_t references = 0, candidates = 0;
    for (int round = 0; round < 60; ++round) {
        const std::size_t count = 2 + round % 4;
        const Fixture fixture = MakeFixture(t, big, count, length, random);
        TrackQuery query;
        query.type = t.type;
        query.order = GetParam().order;
        query.aligned = round % 3 == 0;
        std::vector<RefCondition> refs;
        std::string texts;
        for (std::size_t j = 0; j < count; ++j) {
            MadeCondition made = MakeCondition(t, big, fixture, j, random);
            if (j >= 2 && IsRelativeOp(made.ref.op) && random() % 2 == 0) {
                const auto r = static_cast<int>(random() % (j - 1));  // one before the previous
                made.text += "@" + std::to_string(r + 1);
                made.ref.reference = r;
                ++references;
            }
            const ConditionParse parse = ParseSnapshotCondition(made.text, t.type, j);
            ASSERT_TRUE(parse.Ok()) << made.text << ": " << parse.error;
            query.conditions.push_back(parse.condition);
            refs.push_back(made.ref);
            texts += made.text + " ";
        }
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << (query.aligned ? " aligned " : " ") << texts);
        std::vector<int> depths(kOffsets);
        for (std::size_t i = 0; i < kOffsets; ++i) {
            const bool looked = !query.aligned || i % static_cast<std::size_t>(t.size) == 0;
            depths[i] = looked ? static_cast<int>(RefDepth(t, big, fixture.snapshots, refs, i)) : -1;
            candidates += depths[i] == static_cast<int>(count) ? 1 : 0;
        }
        std::vector<bool> expected(kOffsets);
        for (std::size_t i = 0; i < kOffsets; ++i) expected[i] = depths[i] == static_cast<int>(count);
        const TrackPlan selective = MakeTrackPlan(query);
        const TrackPlan counting = MakeTrackPlan(query, true);
        SCOPED_TRACE(DescribeStages(counting));
        for (const KernelSet& kernel : AvailableKernelSets()) {
            CheckKernel(kernel, selective, fixture.snapshots, expected);
            CheckCountingKernel(kernel, counting, fixture.snapshots, depths);
            if (HasFatalFailure()) return;
        }
    }
    // Fixtures that reach references and leave candidates, or the agreement says little.
    EXPECT_GT(references, 20u);
    EXPECT_GT(candidates, 30u);
}

// A text's kernels: its bytes at every offset (or at every code unit),
// against the reference, counting, with references.
TEST(TrackKernelText, EveryKernelAgreesWithTheReference)
{
    std::mt19937 random(31);
    constexpr std::size_t kOffsets = 300;
    std::size_t candidates = 0;
    for (int round = 0; round < 80; ++round) {
        const bool utf16 = round % 2 == 1;
        const std::string ascii = std::string("abcab").substr(0, 1 + round % 5);
        std::string text;
        for (const char c : ascii) text += utf16 ? std::string{c, '\0'} : std::string{c};
        const std::size_t length = text.size();
        const std::size_t count = 1 + round % 4;
        // Few letters, so that texts repeat and change a little.
        std::vector<Bytes> snapshots(count, Bytes(kOffsets + length - 1));
        for (std::uint8_t& byte : snapshots[0]) byte = static_cast<std::uint8_t>("ab\0"[random() % 3]);
        for (std::size_t at = random() % 7; at + length <= snapshots[0].size(); at += length + random() % 9)
            std::copy(text.begin(), text.end(), snapshots[0].begin() + static_cast<std::ptrdiff_t>(at));
        for (std::size_t j = 1; j < count; ++j) {
            snapshots[j] = snapshots[j - 1];
            for (std::size_t at = random() % 5; at < snapshots[j].size(); at += 3 + random() % 11)
                snapshots[j][at] = static_cast<std::uint8_t>("ab\0"[random() % 3]);
        }
        TrackQuery query;
        query.subject = TrackSubject::Text;
        query.encoding = utf16 ? TextEncoding::Utf16Le : TextEncoding::Utf8;
        query.aligned = round % 3 == 0;
        std::vector<RefCondition> refs;
        std::vector<std::string> typed;
        for (std::size_t j = 0; j < count; ++j) {
            const int kind = static_cast<int>(random() % (j == 0 ? 1 : 4));
            std::string condition = kind == 0   ? "=\"" + ascii + "\""
                                    : kind == 1 ? "*"
                                    : kind == 2 ? "=="
                                                : "!=";
            RefCondition ref{kind == 0 ? "=" : condition};
            ref.text = text;
            if (kind >= 2 && j >= 2 && random() % 2 == 0) {
                ref.reference = static_cast<int>(random() % (j - 1));
                condition += "@" + std::to_string(ref.reference + 1);
            }
            refs.push_back(ref);
            typed.push_back(condition);
        }
        const ConditionsRead read = ReadConditions(query, typed);
        ASSERT_TRUE(read.Ok()) << read.error;
        const std::size_t unit = utf16 ? 2 : 1;
        std::vector<int> depths(kOffsets);
        std::vector<bool> expected(kOffsets);
        for (std::size_t i = 0; i < kOffsets; ++i) {
            depths[i] = !query.aligned || i % unit == 0
                            ? static_cast<int>(RefTextDepth(length, snapshots, refs, i))
                            : -1;
            expected[i] = depths[i] == static_cast<int>(count);
            candidates += expected[i] ? 1 : 0;
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << " " << ascii << (utf16 ? " utf-16" : ""));
        const TrackPlan selective = MakeTrackPlan(query);
        const TrackPlan counting = MakeTrackPlan(query, true);
        for (const KernelSet& kernel : AvailableKernelSets()) {
            CheckKernel(kernel, selective, snapshots, expected);
            CheckCountingKernel(kernel, counting, snapshots, depths);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(candidates, 500u);
}

// A search of every type over one block: a word of the offsets where any
// variant is a candidate, then the variants' words, interleaved; each
// variant's offsets only where its value ends by the data's end, and each
// one's counts.
TEST(TrackSearchPlan, EveryTypeInterleavesTheTypesAndStopsEachAtTheEnd)
{
    std::mt19937 random(5);
    Bytes first(160), second(160);
    for (std::uint8_t& byte : first) byte = static_cast<std::uint8_t>(random() % 4);
    // 1200 in each type's bytes here and there, little- and big-endian, and
    // 1150 after; near the very end too.
    for (const std::size_t at : {3u, 40u, 77u, 150u, 155u, 157u}) {
        first[at] = 0xb0, first[at + 1] = 0x04;
    }
    second = first;
    for (const std::size_t at : {3u, 77u, 155u}) second[at] = 0x7e;
    for (const std::size_t at : {20u, 101u, 158u})
        first[at] = 0x04, first[at + 1] = 0xb0, second[at] = 0x04, second[at + 1] = 0x7e;
    const std::vector<Bytes> snapshots = {first, second, first};
    TrackQuery query;
    query.subject = TrackSubject::EveryType;
    const std::vector<std::string> typed = {"=1200", "<", "==@1"};
    for (const bool aligned : {false, true}) {
        query.aligned = aligned;
        ASSERT_TRUE(ReadConditions(query, typed).Ok());
        const TrackSearchPlan plan = MakeTrackSearchPlan(query, true);
        ASSERT_EQ(plan.variants.size(), 20u) << "u8 and s8 cannot hold 1200";
        EXPECT_EQ(plan.widest, 8u);
        EXPECT_EQ(plan.narrowest, 2u);
        const std::size_t variants = plan.variants.size();
        for (const std::uint64_t end : {std::uint64_t{160}, std::uint64_t{158}, std::uint64_t{152}}) {
            // The block holds the widest value at every offset: pad with zeros.
            std::vector<Bytes> padded = snapshots;
            for (Bytes& s : padded) s.resize(160 + 7, 0);
            const std::size_t count = static_cast<std::size_t>(end) - plan.narrowest + 1;
            std::vector<const std::uint8_t*> pointers;
            for (const Bytes& s : padded) pointers.push_back(s.data());
            for (const KernelSet& kernel : AvailableKernelSets()) {
                SCOPED_TRACE(::testing::Message()
                             << kernel.name << " end " << end << (aligned ? " aligned" : ""));
                const std::size_t sets = variants + 1;
                std::vector<std::uint64_t> masks((count + 63) / 64 * sets, 0xDEADBEEFu);
                std::vector<std::uint64_t> counts(variants * 4, 0);
                kernel.trackSearch(plan, pointers.data(), 0, count, end, masks.data(), counts.data());
                for (std::size_t word = 0; word < (count + 63) / 64; ++word) {
                    std::uint64_t any = 0;
                    for (std::size_t v = 0; v < variants; ++v) any |= masks[word * sets + 1 + v];
                    if (masks[word * sets] != 0) {
                        EXPECT_EQ(masks[word * sets], any) << "word " << word;
                    }
                }
                for (std::size_t v = 0; v < variants; ++v) {
                    const ValueVariant& variant = plan.described[v];
                    const TypeInfo t = Info(variant.type);
                    const bool big = variant.order == ByteOrder::Big;
                    std::vector<RefCondition> refs = {{"="}, {"<"}, {"=="}};
                    refs[0].a = 1200;
                    refs[0].fa = 1200;
                    refs[2].reference = 0;
                    std::vector<std::size_t> looked;
                    for (std::size_t i = 0; i < count; ++i) {
                        const bool fits = i + static_cast<std::size_t>(t.size) <= end &&
                                          (!aligned || i % static_cast<std::size_t>(t.size) == 0);
                        const std::size_t depth = fits ? RefDepth(t, big, snapshots, refs, i) : 0;
                        if (fits) looked.push_back(depth);
                        // A variant's word is there only where the first word says something is.
                        const std::uint64_t any = masks[(i / 64) * sets];
                        const bool got = (any >> (i % 64) & 1) != 0 &&
                                         (masks[(i / 64) * sets + 1 + v] >> (i % 64) & 1) != 0;
                        if (fits && depth == 3) {
                            EXPECT_NE(any >> (i % 64) & 1, 0u) << "the first word lacks offset " << i;
                        }
                        ASSERT_EQ(got, fits && depth == 3)
                            << ValueTypeName(variant.type) << (big ? " be" : " le") << " offset " << i;
                    }
                    EXPECT_EQ(
                        std::vector<std::uint64_t>(counts.begin() + static_cast<std::ptrdiff_t>(v * 4),
                                                   counts.begin() + static_cast<std::ptrdiff_t>(v * 4 + 4)),
                        RefCounts(looked, 3))
                        << ValueTypeName(variant.type) << (big ? " be" : " le");
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The edges the rules name, spelled out: the expected offsets are written by
// hand, not computed.

struct EdgeCase {
    const char* name;
    ValueType type;
    ByteOrder order;
    std::vector<Bytes> snapshots;
    std::vector<const char*> conditions;
    std::vector<std::uint64_t> expected;  // candidate offsets
    bool aligned = false;
};

const std::vector<EdgeCase> kEdgeCases = {
    {"U8PlusOneDoesNotWrap", ValueType::U8, ByteOrder::Little, {{255, 254}, {0, 255}}, {"*", "+1"}, {1}},
    {"U8MinusLargestChange", ValueType::U8, ByteOrder::Little, {{255, 254}, {0, 255}}, {"*", "-255"}, {0}},
    {"S8MaxToMinIsADecrease",
     ValueType::S8,
     ByteOrder::Little,
     {{0x7f, 0x80}, {0x80, 0x7f}},
     {"*", "<"},
     {0}},
    {"S8MinToMaxIsPlus255",
     ValueType::S8,
     ByteOrder::Little,
     {{0x7f, 0x80}, {0x80, 0x7f}},
     {"*", "+255"},
     {1}},
    {"U64MaxPlusOneDoesNotWrap",
     ValueType::U64,
     ByteOrder::Little,
     {Bytes(8, 0xff), Bytes(8, 0x00)},
     {"=18446744073709551615", "+1"},
     {}},
    {"U64MaxToZero",
     ValueType::U64,
     ByteOrder::Big,
     {Bytes(8, 0xff), Bytes(8, 0x00)},
     {"=0xffffffffffffffff", "-18446744073709551615"},
     {0}},
    {"S64MinToMax",
     ValueType::S64,
     ByteOrder::Big,
     {{0x80, 0, 0, 0, 0, 0, 0, 0}, {0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
     {"=-9223372036854775808", "+18446744073709551615"},
     {0}},
    {"S16NegativeRange", ValueType::S16, ByteOrder::Little, {{0xfe, 0xff, 0xfd, 0xff}}, {"-3..-2"}, {0, 2}},
    {"U16ByteOrder", ValueType::U16, ByteOrder::Big, {{0x04, 0xb0, 0x04}}, {"=1200"}, {0}},
    {"U16LittleReadsTheOtherWay", ValueType::U16, ByteOrder::Little, {{0x04, 0xb0, 0x04}}, {"=1200"}, {1}},
    {"U32ValueAtTheVeryEnd", ValueType::U32, ByteOrder::Little, {{0, 0, 0xb0, 0x04, 0, 0}}, {"=1200"}, {2}},
    // f32 1.0 is 3f800000; a NaN (7fc00000) unchanged is neither == nor !=.
    {"F32NaNFailsAllButAny",
     ValueType::F32,
     ByteOrder::Big,
     {{0x7f, 0xc0, 0, 0, 0x3f, 0x80, 0, 0}, {0x7f, 0xc0, 0, 0, 0x3f, 0x80, 0, 0}},
     {"*", "=="},
     {4},
     true},
    {"F32NaNIsNotChanged",
     ValueType::F32,
     ByteOrder::Big,
     {{0x7f, 0xc0, 0, 0, 0x3f, 0x80, 0, 0}, {0x7f, 0xc0, 0, 0, 0x40, 0, 0, 0}},
     {"*", "!="},
     {4},
     true},
    {"F32ZerosAreEqual",
     ValueType::F32,
     ByteOrder::Little,
     {{0, 0, 0, 0x80}, {0, 0, 0, 0}},
     {"=0", "=="},
     {0}},
    {"F32NegativeZeroMatchesZero", ValueType::F32, ByteOrder::Little, {{0, 0, 0, 0x80}}, {"=0"}, {0}},
    {"F32RangeFromZeroHoldsNegativeZero",
     ValueType::F32,
     ByteOrder::Little,
     {{0, 0, 0, 0x80}},
     {"0..1"},
     {0}},
    {"F32RangeToZeroHoldsPositiveZero", ValueType::F32, ByteOrder::Little, {{0, 0, 0, 0}}, {"-1..-0"}, {0}},
    // 7f7fffff is the largest f32, 7f800000 infinity.
    {"F32InfinityIsNoLargeNumber",
     ValueType::F32,
     ByteOrder::Big,
     {{0x7f, 0x80, 0, 0, 0x7f, 0x7f, 0xff, 0xff}},
     {"=3.4028235e38"},
     {4}},
    {"F32InfinityIsAnIncrease",
     ValueType::F32,
     ByteOrder::Big,
     {{0x7f, 0x7f, 0xff, 0xff}, {0x7f, 0x80, 0, 0}},
     {"*", ">"},
     {0}},
    // 3.5 is 40600000, its last place 2^-22: 4060000f is 15 of them above
    // (1.02e-6 relative), 4060000e 14 (0.95e-6).
    {"F32ToleranceIsOneMillionth",
     ValueType::F32,
     ByteOrder::Big,
     {{0x40, 0x60, 0, 0x0f, 0x40, 0x60, 0, 0x0e}},
     {"=3.5"},
     {4}},
    // 1.5 (3ff8...) to 2.5 (4004...) in f64 is +1.
    {"F64PlusOne",
     ValueType::F64,
     ByteOrder::Big,
     {{0x3f, 0xf8, 0, 0, 0, 0, 0, 0}, {0x40, 0x04, 0, 0, 0, 0, 0, 0}},
     {"=1.5", "+1"},
     {0}},
};

// Each fixture alone, in a block that ends at its last whole value (fewer
// than 64 offsets: the exact check alone), and inside a block of 128 offsets
// at offset 8, where the vector kernels run their filters over it; there only
// the fixture's own offsets count.
TEST(TrackKernelEdges, EveryKernelFindsWhatTheRulesSay)
{
    constexpr std::size_t kAt = 8, kBlock = 128;
    for (const EdgeCase& edge : kEdgeCases) {
        TrackQuery query;
        query.type = edge.type;
        query.order = edge.order;
        query.aligned = edge.aligned;
        for (std::size_t j = 0; j < edge.conditions.size(); ++j) {
            const ConditionParse parse = ParseCondition(edge.conditions[j], edge.type, j == 0);
            ASSERT_TRUE(parse.Ok()) << edge.name << ": " << parse.error;
            query.conditions.push_back(parse.condition);
        }
        const TrackPlan plan = MakeTrackPlan(query);
        const std::size_t size = ValueSize(edge.type);
        const std::size_t count = edge.snapshots[0].size() - size + 1;
        for (const KernelSet& kernel : AvailableKernelSets()) {
            for (bool embedded : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << edge.name << " " << kernel.name << (embedded ? " embedded" : ""));
                std::vector<Bytes> snapshots = edge.snapshots;
                if (embedded) {
                    for (Bytes& s : snapshots) {
                        Bytes padded(kBlock + size - 1, 0x5a);
                        std::copy(s.begin(), s.end(), padded.begin() + kAt);
                        s = padded;
                    }
                }
                std::vector<const std::uint8_t*> pointers;
                for (const Bytes& s : snapshots) pointers.push_back(s.data());
                const std::size_t blockCount = embedded ? kBlock : count;
                std::vector<std::uint64_t> masks((blockCount + 63) / 64);
                kernel.track(plan, pointers.data(), 0, blockCount, masks.data());
                std::vector<std::uint64_t> all, offsets;
                AppendCandidateOffsets(masks.data(), 0, blockCount, all);
                const std::size_t from = embedded ? kAt : 0;
                for (std::uint64_t offset : all) {
                    if (offset >= from && offset < from + count) offsets.push_back(offset - from);
                }
                EXPECT_EQ(offsets, edge.expected);
            }
        }
    }
}

// Far into a long block, past many words the filters pass over, candidates
// keep the absolute offsets and alignment that the block's base gives them.
TEST(TrackKernelEdges, CandidatesDeepInABlockKeepTheirAbsoluteOffsets)
{
    for (const KernelSet& kernel : AvailableKernelSets()) {
        for (bool aligned : {false, true}) {
            SCOPED_TRACE(::testing::Message() << kernel.name << (aligned ? " aligned" : ""));
            Bytes a(5000 + 3, 0x11), b(5000 + 3, 0x11);
            // u32 1200 then 1150, little-endian, at block index 4097 and 4106:
            // absolute offsets 4099 and 4108 with the block based at 2.
            for (std::size_t at : {4097, 4106}) {
                std::memcpy(a.data() + at, "\xb0\x04\x00\x00", 4);
                std::memcpy(b.data() + at, "\x7e\x04\x00\x00", 4);
            }
            TrackQuery query;
            query.type = ValueType::U32;
            query.aligned = aligned;
            query.conditions = {ParseCondition("=1200", ValueType::U32, true).condition,
                                ParseCondition("-50", ValueType::U32, false).condition};
            const TrackPlan plan = MakeTrackPlan(query);
            ASSERT_GT(plan.filterCount, 0u);
            const std::uint8_t* pointers[] = {a.data(), b.data()};
            std::vector<std::uint64_t> masks((5000 + 63) / 64);
            kernel.track(plan, pointers, 2, 5000, masks.data());
            std::vector<std::uint64_t> offsets;
            AppendCandidateOffsets(masks.data(), 2, 5000, offsets);
            const std::vector<std::uint64_t> expected =
                aligned ? std::vector<std::uint64_t>{4108} : std::vector<std::uint64_t>{4099, 4108};
            EXPECT_EQ(offsets, expected);
        }
    }
}

// A word's values reach size - 1 bytes into the next word: a change there
// alone still changes them.
TEST(TrackKernelEdges, AChangeJustPastAWordCountsForTheValuesThatReachIt)
{
    for (const KernelSet& kernel : AvailableKernelSets()) {
        SCOPED_TRACE(kernel.name);
        Bytes a(128 + 3, 0x11), b(128 + 3, 0x11);
        b[64] = 0x12;
        TrackQuery query;
        query.type = ValueType::U32;
        query.conditions = {ParseCondition("*", ValueType::U32, true).condition,
                            ParseCondition("!=", ValueType::U32, false).condition};
        const TrackPlan plan = MakeTrackPlan(query);
        ASSERT_EQ(DescribeFilters(plan), "change s2");
        const std::uint8_t* pointers[] = {a.data(), b.data()};
        std::uint64_t masks[2] = {};
        kernel.track(plan, pointers, 0, 128, masks);
        std::vector<std::uint64_t> offsets;
        AppendCandidateOffsets(masks, 0, 128, offsets);
        EXPECT_EQ(offsets, (std::vector<std::uint64_t>{61, 62, 63, 64}));
    }
}

TEST(TrackPlan, RefusesAQueryWithoutSnapshotsOrWithARelativeFirstCondition)
{
    TrackQuery query;
    EXPECT_EQ(TrackQueryError(query), "no snapshot to search");
    EXPECT_THROW(std::ignore = MakeTrackPlan(query), std::invalid_argument);
    query.conditions.push_back({ConditionKind::Increased});
    EXPECT_EQ(TrackQueryError(query),
              "the first snapshot's condition compares with a previous snapshot, and there is none");
    EXPECT_THROW(std::ignore = MakeTrackPlan(query), std::invalid_argument);
}

// What the plan runs before any exact check, for searches the speed goal
// names: a rare byte of each number, and the low byte's change for +K.
TEST(TrackPlan, FiltersOnTheMostSelectiveBytes)
{
    struct FilterCase {
        ValueType type;
        ByteOrder order;
        std::vector<const char*> conditions;
        const char* filters;
    };
    const FilterCase cases[] = {
        {ValueType::U32,
         ByteOrder::Little,
         {"=1200", "=1150", "==", ">"},
         "byte s1+0 & ff == b0; byte s2+0 & ff == 7e; byte s1+1 & ff == 04"},
        {ValueType::U32,
         ByteOrder::Big,
         {"=1200"},
         "byte s1+3 & ff == b0; byte s1+2 & ff == 04; byte s1+1 & ff == 00"},
        {ValueType::U8, ByteOrder::Little, {"*", "+1"}, "difference s2+0 == 01"},
        {ValueType::U16, ByteOrder::Little, {"*", "-1"}, "difference s2+0 == ff"},
        {ValueType::U16, ByteOrder::Little, {"*", "+256"}, "change s2; difference s2+0 == 00"},
        {ValueType::U32, ByteOrder::Little, {"*", "!="}, "change s2"},
        {ValueType::U32, ByteOrder::Little, {"*", "=="}, "none"},
        {ValueType::U32, ByteOrder::Little, {"0..4294967295"}, "none"},
        // 1000..1100 is 3e8..44c: the two high bytes are 0, and so are the
        // top five bits of the next.
        {ValueType::U32,
         ByteOrder::Little,
         {"1000..1100"},
         "byte s1+2 & ff == 00; byte s1+3 & ff == 00; byte s1+1 & f8 == 00"},
        {ValueType::S16, ByteOrder::Little, {"-5..5"}, "none"},
        // 3.5 is 40600000, its last place 2^-22; 2e-6 of it (29.4 places) and
        // one more place either way run from 405fffe2 to 4060001e.
        {ValueType::F32, ByteOrder::Little, {"=3.5"}, "byte s1+3 & ff == 40; byte s1+2 & c0 == 40"},
        {ValueType::F32,
         ByteOrder::Little,
         {"=0"},
         "byte s1+0 & ff == 00; byte s1+1 & ff == 00; byte s1+2 & ff == 00"},
        // 3.5 and 2.25 are 40600000 and 40100000: testing the 40 in both
        // snapshots would pass the same offsets twice where they are alike.
        {ValueType::F32,
         ByteOrder::Little,
         {"=3.5", "=2.25"},
         "byte s1+3 & ff == 40; byte s2+2 & e0 == 00; byte s1+2 & c0 == 40"},
    };
    for (const FilterCase& c : cases) {
        TrackQuery query;
        query.type = c.type;
        query.order = c.order;
        for (std::size_t j = 0; j < c.conditions.size(); ++j)
            query.conditions.push_back(ParseCondition(c.conditions[j], c.type, j == 0).condition);
        EXPECT_EQ(DescribeFilters(MakeTrackPlan(query)), c.filters) << c.conditions[0];
    }
}

}  // namespace
}  // namespace quarnel
