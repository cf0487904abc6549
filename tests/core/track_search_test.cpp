// Tracking searches as a whole: candidates against a plain loop written here
// from the rules, with values across the read-ahead block's edges and at the
// very end of the shortest snapshot; the report's heading byte for byte; a
// snapshot that cannot be opened.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/block_reader.h"
#include "core/report.h"
#include "core/searcher.h"
#include "core/track_condition.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using testing::FixedClock;
using testing::Lines;
using testing::RecordingSink;
using testing::Sjis;
using testing::TempDir;

__extension__ using Int128 = __int128;
__extension__ using Uint128 = unsigned __int128;

// The value of `size` bytes at `p` in the byte order, sign-extended when signed.
Int128 Decode(const std::string& bytes, std::size_t at, std::size_t size, bool big, bool isSigned)
{
    Uint128 value = 0;
    for (std::size_t k = 0; k < size; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[big ? at + k : at + size - 1 - k]);
        value = (value << 8) | byte;
    }
    if (isSigned && size < 16 && (value >> (8 * size - 1)) != 0)
        value -= static_cast<Uint128>(1) << (8 * size);
    return static_cast<Int128>(value);
}

struct Rule {
    char kind;  // '=' equals, '*' any, 'u' unchanged, '+' increased by, '>' increased
    Int128 operand;
};

bool Holds(const Rule& rule, Int128 value, Int128 previous)
{
    switch (rule.kind) {
    case '=': return value == rule.operand;
    case '+': return value - previous == rule.operand;
    case 'u': return value == previous;
    case '>': return value > previous;
    default: return true;
    }
}

std::string ConditionOf(const Rule& rule)
{
    switch (rule.kind) {
    case '=': return std::string(1, '=').append(std::to_string(static_cast<long long>(rule.operand)));
    case '+': return std::string(1, '+').append(std::to_string(static_cast<long long>(rule.operand)));
    case 'u': return "==";
    case '>': return ">";
    default: return "*";
    }
}

TEST(TrackSearch, CandidatesAcrossBlockEdgesAndAtTheEndMatchThePlainLoop)
{
    TempDir dir;
    constexpr std::size_t kBlock = BlockReader::kBlockSize;
    struct Case {
        const char* name;
        ValueType type;
        bool big, isSigned, aligned;
        std::vector<Rule> rules;
    };
    const Case cases[] = {
        {"u32 little", ValueType::U32, false, false, false, {{'=', 0x01020304}, {'+', 1}, {'u', 0}}},
        {"s16 big aligned", ValueType::S16, true, true, true, {{'=', -2}, {'>', 0}, {'*', 0}}},
        {"s64 little", ValueType::S64, false, true, false, {{'*', 0}, {'+', 5}, {'=', -1}}},
        {"u8", ValueType::U8, false, false, false, {{'=', 250}, {'+', 5}, {'u', 0}}},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t size = ValueSize(c.type);
        // Three snapshots; the last is the shortest, ending just past a block.
        std::vector<std::string> bytes(3);
        for (std::size_t s = 0; s < 3; ++s) {
            bytes[s].resize(2 * kBlock + 37 - s * 11);
            for (char& byte : bytes[s]) byte = static_cast<char>(random() % 3);
        }
        const std::size_t shortest = bytes[2].size();
        // Plant the sequence the rules look for across the first block edge
        // and at the very end of the shortest snapshot.
        for (std::size_t at : {kBlock - size / 2 - 1, kBlock + 2 * size, shortest - size, std::size_t{0}}) {
            if (c.aligned) at -= at % size;
            Int128 value = c.rules[0].kind == '=' ? c.rules[0].operand : 1234;
            for (std::size_t s = 0; s < 3; ++s) {
                const Rule& rule = c.rules[s];
                if (s > 0)
                    value = rule.kind == '+' ? value + rule.operand : rule.kind == '>' ? value + 7 : value;
                if (rule.kind == '=') value = rule.operand;
                for (std::size_t k = 0; k < size; ++k) {
                    const unsigned shift = static_cast<unsigned>(8 * (c.big ? size - 1 - k : k));
                    bytes[s][at + k] = static_cast<char>(static_cast<Uint128>(value) >> shift);
                }
            }
        }
        TrackRequest request;
        request.spec.type = c.type;
        request.spec.order = c.big ? ByteOrder::Big : ByteOrder::Little;
        request.spec.aligned = c.aligned;
        for (std::size_t s = 0; s < 3; ++s) {
            request.paths.push_back(dir.Write(std::string(1, 's').append(std::to_string(s)), bytes[s]));
            const ConditionParse parsed = ParseCondition(ConditionOf(c.rules[s]), c.type, s == 0);
            ASSERT_TRUE(parsed.Ok()) << parsed.error;
            request.spec.conditions.push_back(parsed.condition);
        }

        std::vector<std::uint64_t> expected;
        for (std::size_t at = 0; at + size <= shortest; ++at) {
            if (c.aligned && at % size != 0) continue;
            bool all = true;
            Int128 previous = 0;
            for (std::size_t s = 0; s < 3 && all; ++s) {
                const Int128 value = Decode(bytes[s], at, size, c.big, c.isSigned);
                all = Holds(c.rules[s], value, previous);
                previous = value;
            }
            if (all) expected.push_back(at);
        }
        ASSERT_GE(expected.size(), 4u) << "the planted values are found";

        Report report;
        FixedClock clock;
        Searcher searcher({.report = &report, .clock = &clock});
        ASSERT_EQ(searcher.Run(request).status, SearchStatus::Finished);
        std::vector<std::uint64_t> found;
        report.ForEachRecord([&](const MatchRecord& record) {
            found.push_back(record.offset);
            EXPECT_EQ(record.values.size(), 3u);
            return true;
        });
        EXPECT_EQ(found, expected);
    }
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
    request.spec.type = ValueType::U32;
    request.paths = {dir.Write("s0", bytes), dir.Write("s1", bytes)};
    for (const char* text : {"=0x80808080", "=="})
        request.spec.conditions.push_back(
            ParseCondition(text, ValueType::U32, request.spec.conditions.empty()).condition);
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
    request.spec.type = ValueType::S8;
    request.spec.aligned = true;
    request.paths = {dir.Write("before.sav", std::string("\x05\xff\x07", 3)),
                     dir.Write("after.sav", std::string("\x05\xfe\x09", 3))};
    for (const char* text : {"-1..7", "<"})
        request.spec.conditions.push_back(
            ParseCondition(text, ValueType::S8, request.spec.conditions.empty()).condition);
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
    EXPECT_EQ(missing.snapshot, std::size_t{1});
    EXPECT_EQ(report.LineCount(), 0u);
    EXPECT_EQ(sink.messages, std::vector<std::string>{Sjis("ﾌｧｲﾙ2が開けません。")});
}

}  // namespace
}  // namespace quarnel
