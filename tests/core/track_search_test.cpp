// Tracking searches as a whole: every offset against the brute-force
// reference of track_reference.h, for every type in either byte order, with
// values across the read-ahead block's edges and at the very end of the
// shortest snapshot; the report's heading byte for byte; a snapshot that
// cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/block_reader.h"
#include "core/report/report.h"
#include "core/report/report_stream.h"
#include "core/report/track_csv.h"
#include "core/search/searcher.h"
#include "core/values/track_condition.h"
#include "core/values/track_query.h"
#include "tests/core/track_reference.h"
#include "tests/support/report_test_support.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using testing::FixedClock;
using testing::Lines;
using testing::RecordingSink;
using testing::Sjis;
using testing::TempDir;
using namespace track_reference;

// ---------------------------------------------------------------------------
// Numbers and conditions as the reference reads their texts, from the rules.

// An integer: an optional "-", then decimal digits or "0x" and hexadecimal ones.
Int IntegerOf(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    UInt magnitude = 0;
    for (const char c : text) {
        const unsigned digit = c >= 'a'   ? static_cast<unsigned>(c - 'a' + 10)
                               : c >= 'A' ? static_cast<unsigned>(c - 'A' + 10)
                                          : static_cast<unsigned>(c - '0');
        magnitude = magnitude * base + digit;
    }
    return negative ? -static_cast<Int>(magnitude) : static_cast<Int>(magnitude);
}

Real RealOf(const std::string& text)
{
    return std::strtold(text.c_str(), nullptr);
}

// A f32 or f64 number as the type holds it.
Real RoundedTo(const TypeInfo& t, Real value)
{
    return t.size == 4 ? static_cast<Real>(static_cast<float>(value))
                       : static_cast<Real>(static_cast<double>(value));
}

// "*", "=V", "V..W", "==", "!=", ">", "<", "+K" or "-K". V and W of f32 and
// f64 are rounded to the type; K is not (it is a difference, not a value).
RefCondition RefConditionOf(const std::string& text, const TypeInfo& t)
{
    RefCondition c;
    if (text == "*" || text == "==" || text == "!=" || text == ">" || text == "<") {
        c.op = text;
        return c;
    }
    const auto value = [&](const std::string& number, Int& integer, Real& real) {
        if (t.isFloat)
            real = RoundedTo(t, RealOf(number));
        else
            integer = IntegerOf(number);
    };
    if (text.front() == '=') {
        c.op = "=";
        value(text.substr(1), c.a, c.fa);
    } else if (const std::size_t dots = text.find(".."); dots != std::string::npos) {
        c.op = "..";
        value(text.substr(0, dots), c.a, c.fa);
        value(text.substr(dots + 2), c.b, c.fb);
    } else {
        c.op = text.substr(0, 1);
        if (t.isFloat)
            c.fa = RealOf(text.substr(1));
        else
            c.a = IntegerOf(text.substr(1));
    }
    return c;
}

// Writes the value `text` of type `t` at `p`.
void PutValue(const TypeInfo& t, bool big, const std::string& text, std::uint8_t* p)
{
    if (t.isFloat)
        PutRaw(t, big, FloatRaw(t, RealOf(text)), p);
    else
        PutInteger(t, big, IntegerOf(text), p);
}

// ---------------------------------------------------------------------------

using Values = std::array<const char*, 3>;  // one value per snapshot

// Three snapshots with a condition each. `hit` meets every condition;
// each of `misses` fails just one of them, the way a slip in the search (a
// wrap, an unsigned comparison, a NaN, a tolerance) would let it through.
struct SearchCase {
    const char* name;
    ValueType type;
    ByteOrder order;
    bool aligned;
    std::array<const char*, 3> conditions;
    Values hit;
    std::vector<Values> misses;
};

const SearchCase kSearchCases[] = {
    {"U8NoWrap",
     ValueType::U8,
     ByteOrder::Little,
     false,
     {"250..0xff", "+5", "!="},
     {"250", "255", "0"},
     {{"255", "4", "0"}}},
    {"U8Aligned",
     ValueType::U8,
     ByteOrder::Big,
     true,
     {"*", "<", "+255"},
     {"7", "0", "255"},
     {{"0", "255", "254"}, {"1", "0", "0"}}},
    {"S8Limits",
     ValueType::S8,
     ByteOrder::Big,
     false,
     {"=-128", "+255", "<"},
     {"-128", "127", "-1"},
     {{"-128", "-1", "-2"}}},
    {"S8ComparesSigned",
     ValueType::S8,
     ByteOrder::Little,
     true,
     {"-1..1", ">", "=-0x80"},
     {"-1", "127", "-128"},
     {{"1", "-1", "-128"}}},
    {"U16Limits",
     ValueType::U16,
     ByteOrder::Big,
     false,
     {"=0xffff", "-65534", ">"},
     {"65535", "1", "2"},
     {{"65535", "1", "1"}}},
    {"U16NoWrap",
     ValueType::U16,
     ByteOrder::Little,
     true,
     {"*", "+1", "=0"},
     {"511", "512", "0"},
     {{"65535", "0", "0"}}},
    {"S16Negative",
     ValueType::S16,
     ByteOrder::Little,
     true,
     {"-32768..-1", ">", "-10"},
     {"-32768", "-5", "-15"},
     {{"-2", "-3", "-13"}, {"0", "5", "-5"}}},
    {"S16LargestChange",
     ValueType::S16,
     ByteOrder::Big,
     false,
     {"=32767", "-65535", "!="},
     {"32767", "-32768", "0"},
     {{"32767", "-32767", "0"}}},
    {"U32",
     ValueType::U32,
     ByteOrder::Little,
     false,
     {"=1200", "<", "=="},
     {"1200", "1150", "1150"},
     {{"1200", "1250", "1250"}, {"1200", "1150", "1151"}}},
    {"U32Limits",
     ValueType::U32,
     ByteOrder::Big,
     true,
     {"0..0xffffffff", "+0xffffffff", "-1"},
     {"0", "4294967295", "4294967294"},
     {{"1", "0", "4294967295"}}},
    {"S32NoWrap",
     ValueType::S32,
     ByteOrder::Little,
     false,
     {"*", "+1", "!="},
     {"-2", "-1", "-100"},
     {{"2147483647", "-2147483648", "0"}}},
    {"S32Limits",
     ValueType::S32,
     ByteOrder::Big,
     true,
     {"=-2147483648", "+4294967295", "<"},
     {"-2147483648", "2147483647", "-1"},
     {{"-2147483648", "2147483647", "2147483647"}}},
    {"U64Limits",
     ValueType::U64,
     ByteOrder::Little,
     false,
     {"=0xffffffffffffffff", "-18446744073709551615", ">"},
     {"18446744073709551615", "0", "1"},
     {{"18446744073709551615", "1", "2"}}},
    {"U64NoWrap",
     ValueType::U64,
     ByteOrder::Big,
     true,
     {"*", "+1", "=="},
     {"0x0102030405060708", "0x0102030405060709", "0x0102030405060709"},
     {{"18446744073709551615", "0", "0"}}},
    {"S64Limits",
     ValueType::S64,
     ByteOrder::Little,
     false,
     {"=-9223372036854775808", "+18446744073709551615", "-1"},
     {"-9223372036854775808", "9223372036854775807", "9223372036854775806"},
     {{"-9223372036854775808", "9223372036854775807", "9223372036854775807"}}},
    {"S64ComparesSigned",
     ValueType::S64,
     ByteOrder::Big,
     true,
     {"-3..-1", "<", "!="},
     {"-1", "-3", "9223372036854775807"},
     {{"-1", "0", "1"}}},
    {"F32",
     ValueType::F32,
     ByteOrder::Little,
     false,
     {"=3.5", "-1.25", ">"},
     {"3.5", "2.25", "3.4028235e38"},
     {{"3.5", "2.25", "2.25"}, {"3.5", "2.25", "nan"}, {"3.5", "2.2", "3"}}},
    // -1.0000005 is 4.8e-7 from -1 as a f32: within the tolerance; -0.999 is not.
    {"F32Tolerance",
     ValueType::F32,
     ByteOrder::Big,
     true,
     {"-3.4028235e38..-1", "+1", "<"},
     {"-2", "-1.0000005", "-1.5"},
     {{"-2", "-0.999", "-1.5"}, {"-3.4028235e38", "-3.4028235e38", "-inf"}}},
    {"F64Zeros",
     ValueType::F64,
     ByteOrder::Little,
     false,
     {"=0", "!=", "<"},
     {"-0", "4.9406564584124654e-324", "-1.7976931348623157e308"},
     {{"0", "-0", "-1"}, {"nan", "nan", "-1"}}},
    {"F64Infinity",
     ValueType::F64,
     ByteOrder::Big,
     true,
     {"0.5..1e300", "+1e300", "=="},
     {"1e300", "2e300", "2e300"},
     {{"1e300", "inf", "inf"}, {"1e300", "2e300", "nan"}}},
};

// A failure names its case rather than dumping its bytes.
void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class TrackSearchTest : public ::testing::TestWithParam<SearchCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, TrackSearchTest, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// The case's values planted where blocks meet (every 16th of a block, where
// the two reading threads may split one, and at each block's end), straddling
// each edge by 0 to size - 1 bytes; at offset 0; and as the last whole value
// of the shortest snapshot, the middle one. Elsewhere random bytes, alike in
// all snapshots but for a scattering of changes. Every offset's verdict, and
// every candidate's values, against the reference.
TEST_P(TrackSearchTest, FindsWhatTheReferenceFindsAcrossBlockEdgesAndAtTheEnd)
{
    const SearchCase& c = GetParam();
    const TypeInfo t = Info(c.type);
    const bool big = c.order == ByteOrder::Big;
    const auto size = static_cast<std::size_t>(t.size);
    constexpr std::size_t kBlock = BlockReader::kBlockSize;
    constexpr std::size_t kShortest = 2 * kBlock + 24;
    const std::size_t lengths[3] = {kShortest + 13, kShortest, kShortest + 5};

    std::mt19937 random(7);
    std::vector<Bytes> snapshots(3);
    snapshots[0].resize(lengths[0]);
    for (std::uint8_t& byte : snapshots[0]) byte = static_cast<std::uint8_t>(random());
    for (std::size_t s = 1; s < 3; ++s) {
        // The bytes both have as the snapshot before, then random ones.
        snapshots[s].resize(lengths[s]);
        const std::size_t common = std::min(lengths[s], lengths[s - 1]);
        std::copy_n(snapshots[s - 1].begin(), common, snapshots[s].begin());
        for (std::size_t at = common; at < lengths[s]; ++at)
            snapshots[s][at] = static_cast<std::uint8_t>(random());
        for (std::size_t at = s * 97; at < lengths[s]; at += 4099) snapshots[s][at] += 1;
    }
    const auto plant = [&](const Values& values, std::size_t at) {
        for (std::size_t s = 0; s < 3; ++s) PutValue(t, big, values[s], snapshots[s].data() + at);
    };
    std::vector<std::size_t> hits = {0, kShortest - size}, misses;
    for (std::size_t m = 1; m <= 32; ++m) {
        const std::size_t at = m * (kBlock / 16) - m % size;
        hits.push_back(at);
        if (at + 24 + size <= kShortest) misses.push_back(at + 24);
    }
    for (const std::size_t at : hits) plant(c.hit, at);
    for (std::size_t i = 0; i < misses.size(); ++i) plant(c.misses[i % c.misses.size()], misses[i]);

    TrackRequest request;
    request.query.type = c.type;
    request.query.order = c.order;
    request.query.aligned = c.aligned;
    TempDir dir;
    std::vector<RefCondition> refs;
    for (std::size_t s = 0; s < 3; ++s) {
        const std::string name = "s" + std::to_string(s);
        request.paths.push_back(dir.Write(
            name, std::string_view(reinterpret_cast<const char*>(snapshots[s].data()), snapshots[s].size())));
        const ConditionParse parsed = ParseCondition(c.conditions[s], c.type, s == 0);
        ASSERT_TRUE(parsed.Ok()) << parsed.error;
        request.query.conditions.push_back(parsed.condition);
        refs.push_back(RefConditionOf(c.conditions[s], t));
    }

    std::vector<std::uint64_t> expected;
    for (std::size_t at = 0; at + size <= kShortest; ++at) {
        if (RefCandidate(t, big, c.aligned, snapshots, refs, at)) expected.push_back(at);
    }
    // The fixture means what the case says: every planted hit that the
    // alignment allows is a candidate, no planted miss is.
    for (const std::size_t at : hits) {
        const bool found = std::binary_search(expected.begin(), expected.end(), at);
        EXPECT_EQ(found, !c.aligned || at % size == 0) << "planted hit at " << at;
    }
    for (const std::size_t at : misses)
        EXPECT_FALSE(std::binary_search(expected.begin(), expected.end(), at)) << "planted miss at " << at;

    Report report;
    FixedClock clock;
    Searcher searcher({.report = &report, .clock = &clock});
    ASSERT_EQ(searcher.Run(request).status, SearchStatus::Finished);
    std::vector<std::uint64_t> found;
    report.ForEachRecord([&](const MatchRecord& record) {
        found.push_back(record.offset);
        std::vector<std::uint64_t> values;
        for (const Bytes& snapshot : snapshots)
            values.push_back(static_cast<std::uint64_t>(RawAt(t, big, snapshot.data() + record.offset)));
        EXPECT_EQ(record.values, values) << "at " << record.offset;
        return !HasFailure();
    });
    EXPECT_EQ(found, expected);
}

// Blocks are read and marked in two parts, by the read-ahead thread and by
// the scanning one. With a candidate at every offset, one marked from bytes
// not yet read (a value that runs from one part into the other), or not
// marked at all, shows wherever the parts meet.
TEST(TrackSearch, EveryOffsetIsFoundWhicheverThreadReadsIt)
{
    TempDir dir;
    const std::string bytes(3 * BlockReader::kBlockSize + 6, '\x80');
    TrackRequest request;
    request.query.type = ValueType::U32;
    request.paths = {dir.Write("s0", bytes), dir.Write("s1", bytes)};
    for (const char* text : {"=0x80808080", "=="})
        request.query.conditions.push_back(
            ParseCondition(text, ValueType::U32, request.query.conditions.empty()).condition);
    Report report;
    FixedClock clock;
    Searcher searcher({.report = &report, .clock = &clock});
    ASSERT_EQ(searcher.Run(request).status, SearchStatus::Finished);
    std::uint64_t next = 0;
    bool inOrder = true;
    report.ForEachRecord([&](const MatchRecord& record) {
        inOrder = inOrder && record.offset == next++;
        return true;
    });
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next, bytes.size() - 3);  // every offset where a whole value starts
}

TEST(TrackSearch, ReportReadsAsTheHouseReports)
{
    TempDir dir;
    TrackRequest request;
    request.query.type = ValueType::S8;
    request.query.aligned = true;
    request.paths = {dir.Write("before.sav", std::string("\x05\xff\x07", 3)),
                     dir.Write("after.sav", std::string("\x05\xfe\x09", 3))};
    for (const char* text : {"-1..7", "<"})
        request.query.conditions.push_back(
            ParseCondition(text, ValueType::S8, request.query.conditions.empty()).condition);
    Report report;
    FixedClock clock;
    RecordingSink sink;
    Searcher searcher({.report = &report, .messages = &sink, .clock = &clock});
    ASSERT_EQ(searcher.Run(request).status, SearchStatus::Finished);
    const std::vector<std::string> expected = {
        request.paths[0],
        Sjis("条件 -1..7"),
        request.paths[1],
        Sjis("条件 <"),
        Sjis("s8、リトルエンディアン、1の倍数のオフセットの値を追跡します。"),
        "Sun Mar 07 09:05:03 1999",
        Sjis("---------------開始---------------"),
        Sjis("   オフセット|    ファイル1     ファイル2"),
        "    1(0x0001)|   -1(0x00ff)    -2(0x00fe)",
        Sjis("---------------終了---------------"),
        "",
    };
    EXPECT_EQ(Lines(report), expected);

    // The second snapshot cannot be opened: its number in the message, and nothing appended.
    request.paths[1] = dir.File("missing.sav");
    report.Clear();
    const SearchResult missing = searcher.Run(request);
    EXPECT_EQ(missing.status, SearchStatus::NotOpened);
    EXPECT_EQ(missing.input, std::size_t{1});
    EXPECT_EQ(report.LineCount(), 0u);
    EXPECT_EQ(sink.messages, std::vector<std::string>{Sjis("ﾌｧｲﾙ2が開けません。")});
}

// ---------------------------------------------------------------------------
// Every type, texts and counts: the whole search against the reference.

// The file a snapshot's bytes make.
std::string Written(const TempDir& dir, const std::string& name, const Bytes& bytes)
{
    return dir.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Three snapshots just over a block, the shortest in the middle, random but
// for `plant` (called with each snapshot and each offset to plant at: where
// the two reading threads may split a block, at each block's end, at 0 and
// at `lastAt` from the shortest's end), alike but for a scattering of changes.
std::vector<Bytes> BlockEdgeSnapshots(
    std::size_t lastAt, const std::function<void(std::size_t snapshot, std::size_t at, Bytes&)>& plant,
    std::vector<std::size_t>& planted)
{
    constexpr std::size_t kBlock = BlockReader::kBlockSize;
    constexpr std::size_t kShortest = kBlock + 40;
    const std::size_t lengths[3] = {kShortest + 13, kShortest, kShortest + 5};
    std::mt19937 random(11);
    std::vector<Bytes> snapshots(3);
    snapshots[0].resize(lengths[0]);
    for (std::uint8_t& byte : snapshots[0]) byte = static_cast<std::uint8_t>(random());
    for (std::size_t s = 1; s < 3; ++s) {
        snapshots[s].resize(lengths[s]);
        const std::size_t common = std::min(lengths[s], lengths[s - 1]);
        std::copy_n(snapshots[s - 1].begin(), common, snapshots[s].begin());
        for (std::size_t at = common; at < lengths[s]; ++at)
            snapshots[s][at] = static_cast<std::uint8_t>(random());
        for (std::size_t at = s * 97; at < lengths[s]; at += 4099) snapshots[s][at] += 1;
    }
    planted = {0, kShortest - lastAt};
    for (std::size_t m = 1; m <= 16; ++m) planted.push_back(m * (kBlock / 16) - m % 7);
    for (const std::size_t at : planted) {
        for (std::size_t s = 0; s < 3; ++s) plant(s, at, snapshots[s]);
    }
    return snapshots;
}

// The report's text as the companion streams it, and the CSV both ways,
// must be the report's own.
void ExpectTheSinksAgree(const TrackRequest& request, const Report& report,
                         const std::vector<std::string>& names)
{
    FixedClock clock;
    std::string streamed;
    {
        ReportStream stream(
            [&](std::string_view bytes) {
                streamed.append(bytes);
                return std::error_code{};
            },
            ReportEncoding::Cp932Crlf);
        Searcher searcher({.report = &stream, .clock = &clock});
        ASSERT_TRUE(searcher.Run(request).Finished());
        ASSERT_FALSE(stream.Finish());
    }
    std::string held;
    report.ForEachText("\r\n", [&](std::string_view text) {
        held.append(text);
        return true;
    });
    EXPECT_EQ(streamed, held) << "the streamed report differs from the held one";

    std::string csv;
    {
        CsvStream stream(
            [&](std::string_view bytes) {
                csv.append(bytes);
                return std::error_code{};
            },
            names);
        Searcher searcher({.report = &stream, .clock = &clock});
        ASSERT_TRUE(searcher.Run(request).Finished());
        ASSERT_FALSE(stream.Finish());
    }
    std::string exported;
    ASSERT_FALSE(WriteTrackCsv(report, names, ValueType::U8, [&](std::string_view bytes) {
        exported.append(bytes);
        return std::error_code{};
    }));
    EXPECT_EQ(csv, exported) << "the streamed CSV differs from the exported one";
}

// Every type at once: each type and byte order's candidates where the
// reference finds them, across the block's edges and up to the shortest
// snapshot's last byte (a u16 there, where no u32 fits), the lines ordered
// by offset then type; the narrowing and each variant's count.
TEST(TrackSearch, EveryTypeFindsWhatTheReferenceFindsForEachType)
{
    std::vector<std::size_t> planted;
    // 1200 as the low bytes of a little-endian value and the high bytes of a
    // big-endian one; 1000 in the middle snapshot; 1200 again in the last.
    const std::vector<Bytes> snapshots = BlockEdgeSnapshots(
        2,
        [](std::size_t s, std::size_t at, Bytes& bytes) {
            bytes[at] = s == 1 ? 0x03 : 0x04;
            bytes[at + 1] = s == 1 ? 0xe8 : 0xb0;
        },
        planted);
    TempDir dir;
    TrackRequest request;
    request.countNarrowing = true;
    for (std::size_t s = 0; s < 3; ++s)
        request.paths.push_back(Written(dir, "s" + std::to_string(s), snapshots[s]));
    request.query.subject = TrackSubject::EveryType;
    const std::vector<std::string> typed = {"=1200", "<", "==@1"};
    ASSERT_TRUE(ReadConditions(request.query, typed).Ok());
    const std::vector<ValueVariant> variants = SearchedVariants(request.query);
    ASSERT_EQ(variants.size(), 20u);

    const std::size_t shortest = snapshots[1].size();
    struct Expected {
        std::uint64_t offset;
        ValueVariant variant;
        std::vector<std::uint64_t> values;
    };
    std::vector<Expected> expected;
    std::vector<std::vector<std::size_t>> depths(variants.size());
    std::vector<RefCondition> refs = {{"="}, {"<"}, {"=="}};
    refs[0].a = 1200;
    refs[0].fa = 1200;
    refs[2].reference = 0;
    for (std::size_t at = 0; at + 2 <= shortest; ++at) {
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const TypeInfo t = Info(variants[v].type);
            const bool big = variants[v].order == ByteOrder::Big;
            if (at + static_cast<std::size_t>(t.size) > shortest) continue;
            const std::size_t depth = RefDepth(t, big, snapshots, refs, at);
            depths[v].push_back(depth);
            if (depth < 3) continue;
            std::vector<std::uint64_t> values;
            for (const Bytes& snapshot : snapshots)
                values.push_back(static_cast<std::uint64_t>(RawAt(t, big, snapshot.data() + at)));
            expected.push_back({at, variants[v], values});
        }
    }
    // The planted values are found, the one that ends the shortest too.
    for (const std::size_t at : planted) {
        EXPECT_TRUE(std::any_of(
            expected.begin(), expected.end(),
            [&](const Expected& e) {
                return e.offset == at && e.variant == ValueVariant{ValueType::U16, ByteOrder::Big};
            }))
            << "planted at " << at;
    }

    Report report;
    FixedClock clock;
    Searcher searcher({.report = &report, .clock = &clock});
    const SearchResult result = searcher.Run(request);
    ASSERT_EQ(result.status, SearchStatus::Finished);
    std::size_t next = 0;
    report.ForEachRecord([&](const MatchRecord& record) {
        EXPECT_LT(next, expected.size());
        if (next >= expected.size()) return false;
        const Expected& e = expected[next++];
        EXPECT_EQ(record.offset, e.offset);
        EXPECT_EQ(record.variant, e.variant) << "at " << record.offset;
        EXPECT_EQ(record.values, e.values) << "at " << record.offset;
        return !HasFailure();
    });
    EXPECT_EQ(next, expected.size());

    std::vector<std::uint64_t> narrowing(3), candidates(variants.size());
    std::uint64_t searched = 0;
    for (std::size_t v = 0; v < variants.size(); ++v) {
        const std::vector<std::uint64_t> counts = RefCounts(depths[v], 3);
        for (std::size_t k = 0; k < 3; ++k) narrowing[k] += counts[k];
        searched += counts[3];
        candidates[v] = counts[2];
    }
    EXPECT_EQ(result.narrowing, narrowing);
    EXPECT_EQ(result.searched, searched);
    EXPECT_EQ(result.variantCandidates, candidates);
    ExpectTheSinksAgree(request, report, request.paths);
}

// A text in each encoding: found where the reference finds it, across the
// block's edges and as the shortest snapshot's last bytes, aligned or not,
// compared with an earlier snapshot (@1); the lines show it decoded.
TEST(TrackSearch, TextInEachEncodingFindsWhatTheReferenceFinds)
{
    const struct {
        TextEncoding encoding;
        std::string text, other;  // ポーション and ポーチョン as stored
    } cases[] = {
        {TextEncoding::Cp932, "\x83\x7c\x81\x5b\x83\x56\x83\x87\x83\x93",
         "\x83\x7c\x81\x5b\x83\x60\x83\x87\x83\x93"},
        {TextEncoding::Utf8, "\xe3\x83\x9d\xe3\x83\xbc\xe3\x82\xb7\xe3\x83\xa7\xe3\x83\xb3",
         "\xe3\x83\x9d\xe3\x83\xbc\xe3\x83\x81\xe3\x83\xa7\xe3\x83\xb3"},
        {TextEncoding::Utf16Le, std::string("\xdd\x30\xfc\x30\xb7\x30\xe7\x30\xf3\x30", 10),
         std::string("\xdd\x30\xfc\x30\xc1\x30\xe7\x30\xf3\x30", 10)},
        {TextEncoding::Utf16Be, std::string("\x30\xdd\x30\xfc\x30\xb7\x30\xe7\x30\xf3", 10),
         std::string("\x30\xdd\x30\xfc\x30\xc1\x30\xe7\x30\xf3", 10)},
    };
    for (const auto& c : cases) {
        for (const bool aligned : {false, true}) {
            SCOPED_TRACE(::testing::Message() << TextEncodingName(c.encoding) << (aligned ? " aligned" : ""));
            const std::size_t length = c.text.size();
            std::vector<std::size_t> planted;
            const std::vector<Bytes> snapshots = BlockEdgeSnapshots(
                length,
                [&](std::size_t s, std::size_t at, Bytes& bytes) {
                    const std::string& put = s == 1 ? c.other : c.text;
                    std::copy(put.begin(), put.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
                },
                planted);
            TempDir dir;
            TrackRequest request;
            request.countNarrowing = true;
            for (std::size_t s = 0; s < 3; ++s)
                request.paths.push_back(Written(dir, "s" + std::to_string(s), snapshots[s]));
            request.query.subject = TrackSubject::Text;
            request.query.encoding = c.encoding;
            request.query.aligned = aligned;
            const std::vector<std::string> typed = {"=\"ポーション\"", "!=", "==@1"};
            const ConditionsRead read = ReadConditions(request.query, typed);
            ASSERT_TRUE(read.Ok()) << read.error;
            ASSERT_EQ(TextLength(request.query), length);

            std::vector<RefCondition> refs = {{"="}, {"!="}, {"=="}};
            refs[0].text = c.text;
            refs[2].reference = 0;
            const std::size_t unit = CodeUnitSize(c.encoding);
            std::vector<std::uint64_t> expected;
            std::vector<std::size_t> depths;
            for (std::size_t at = 0; at + length <= snapshots[1].size(); ++at) {
                if (aligned && at % unit != 0) continue;
                depths.push_back(RefTextDepth(length, snapshots, refs, at));
                if (depths.back() == 3) expected.push_back(at);
            }
            for (const std::size_t at : planted) {
                const bool found = std::binary_search(expected.begin(), expected.end(), at);
                EXPECT_EQ(found, !aligned || at % unit == 0) << "planted at " << at;
            }

            Report report;
            FixedClock clock;
            Searcher searcher({.report = &report, .clock = &clock});
            const SearchResult result = searcher.Run(request);
            ASSERT_EQ(result.status, SearchStatus::Finished);
            std::vector<std::uint64_t> found;
            bool textsRight = true;
            report.ForEachRecord([&](const MatchRecord& record) {
                found.push_back(record.offset);
                textsRight = record.texts == std::vector<std::string>{c.text, c.other, c.text};
                EXPECT_TRUE(textsRight) << "at " << record.offset;
                return textsRight;
            });
            EXPECT_EQ(found, expected);
            const std::vector<std::uint64_t> counts = RefCounts(depths, 3);
            EXPECT_EQ(result.narrowing, std::vector<std::uint64_t>(counts.begin(), counts.begin() + 3));
            EXPECT_EQ(result.searched, counts[3]);
            // The first candidate's line: its texts decoded, as CP932.
            const std::vector<std::string> lines = Lines(report);
            const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.rfind("    0(0x0000)|", 0) == 0;
            });
            ASSERT_NE(first, lines.end());
            // Each text in a column as wide as its bytes (at least the header's 9).
            const std::string pad(std::max<std::size_t>(length, 9) - 10 + 1, ' ');
            EXPECT_EQ(*first, "    0(0x0000)|" + Sjis("ポーション") + pad + Sjis("ポーチョン") + pad +
                                  Sjis("ポーション"));
            ExpectTheSinksAgree(request, report, request.paths);
        }
    }
}

// The heading of a search of every type names the types left out and why;
// a text search's names its encoding and length; @k shows in the conditions.
TEST(TrackSearch, HeadingsOfEveryTypeAndOfATextSearch)
{
    TempDir dir;
    const std::string a = dir.Write("a", "abcd"), b = dir.Write("b", "abcd");
    FixedClock clock;
    Report report;
    Searcher searcher({.report = &report, .clock = &clock});
    // The report's first `count` lines.
    const auto heading = [&](const TrackRequest& request, std::size_t count) {
        report.Clear();
        EXPECT_TRUE(searcher.Run(request).Finished());
        std::vector<std::string> lines = Lines(report);
        lines.resize(std::min(lines.size(), count));
        return lines;
    };
    TrackRequest every;
    every.paths = {a, b};
    every.query.subject = TrackSubject::EveryType;
    every.query.orders = ByteOrders::Big;
    every.query.aligned = true;
    ASSERT_TRUE(ReadConditions(every.query, std::vector<std::string>{"-300..0x10", "+70000@1"}).Ok());
    EXPECT_EQ(heading(every, 9),
              (std::vector<std::string>{
                  a,
                  Sjis("条件 -300..0x10"),
                  b,
                  Sjis("条件 +70000@1"),
                  Sjis("すべての型、ビッグエンディアン、型のサイズの倍数のオフセットの値を追跡します。"),
                  Sjis("u8、s8、u16、u24、u32、u64は-300を表せないため、除外しました。"),
                  Sjis("s16は差70000を表せないため、除外しました。"),
                  Sjis("f32、f64は16進数の0x10を読まないため、除外しました。"),
                  "Sun Mar 07 09:05:03 1999",
              }));
    TrackRequest text;
    text.paths = {a, b};
    text.query.subject = TrackSubject::Text;
    text.query.encoding = TextEncoding::Utf16Le;
    text.query.aligned = true;
    ASSERT_TRUE(ReadConditions(text.query, std::vector<std::string>{"=\"ab\"", "!=@1"}).Ok());
    EXPECT_EQ(heading(text, 7),
              (std::vector<std::string>{
                  a,
                  Sjis("条件 =\"ab\""),
                  b,
                  Sjis("条件 !=@1"),
                  Sjis("UTF-16LEのテキスト(4バイト)、2の倍数のオフセットの値を追跡します。"),
                  "Sun Mar 07 09:05:03 1999",
                  Sjis("---------------開始---------------"),
              }));
}

}  // namespace
}  // namespace quarnel
