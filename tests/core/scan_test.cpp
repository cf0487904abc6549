// Every kernel against a byte-by-byte loop written here from the rules, at
// lengths around each vector edge; and whole searches across block edges and
// sparse holes against the same loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/facade/search.h"
#include "core/io/block_reader.h"
#include "core/kernels/byte_kernel.h"
#include "core/kernels/kernel_set.h"
#include "core/report/line_format.h"
#include "core/report/report.h"
#include "core/search/searcher.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

// A match as the search's rules state it, in plain signed integers.
bool Expected(int mode, int valueA, int valueB, int amount, int a, int b)
{
    switch (mode) {
    case 0: return a == valueA;
    case 1: return a == valueA && b == valueB;
    case 2: return a == b;
    case 3: return b - amount == a;
    default: return a != b;
    }
}

ScanRule RuleFor(int mode, int valueA, int valueB, int amount)
{
    switch (mode) {
    case 0: return {ScanKind::Value, static_cast<std::uint8_t>(valueA), 0};
    case 1: return {ScanKind::Pair, static_cast<std::uint8_t>(valueA), static_cast<std::uint8_t>(valueB)};
    case 2: return {ScanKind::Match, 0, 0};
    case 3: return ChangeRule(amount);
    default: return {ScanKind::Difference, 0, 0};
    }
}

// Bytes from a small alphabet near the byte range's ends, so every rule
// matches often and the wrap cases come up.
std::vector<std::uint8_t> Bytes(std::mt19937& random, std::size_t n)
{
    static constexpr std::uint8_t kAlphabet[] = {0, 1, 2, 5, 0x10, 0x15, 0x7f, 0x80, 0xfa, 0xfe, 0xff};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::vector<std::uint8_t> bytes(n);
    for (std::uint8_t& byte : bytes) byte = kAlphabet[pick(random)];
    return bytes;
}

struct RuleCase {
    int mode, valueA, valueB, amount;
};

const std::vector<RuleCase> kRuleCases = {
    {0, 0, 0, 0}, {0, 255, 0, 0}, {1, 5, 0x10, 0}, {1, 0xff, 0xff, 0}, {2, 0, 0, 0},
    {3, 0, 0, 0}, {3, 0, 0, 5},   {3, 0, 0, -5},   {3, 0, 0, 255},     {3, 0, 0, -255},
    {3, 0, 0, 1}, {3, 0, 0, -1},  {3, 0, 0, 0x80}, {4, 0, 0, 0},
};

TEST(ScanKernel, EveryKernelAgreesWithTheByteLoopAtEveryEdge)
{
    std::mt19937 random(20261211);
    for (const KernelSet& kernel : AvailableKernelSets()) {
        for (const RuleCase& rule : kRuleCases) {
            for (std::size_t n :
                 {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 191, 200, 255, 256, 257}) {
                SCOPED_TRACE(::testing::Message() << kernel.name << " mode " << rule.mode << " amount "
                                                  << rule.amount << " n " << n);
                const std::vector<std::uint8_t> a = Bytes(random, n), b = Bytes(random, n);
                // Guard words past the end must stay as they were.
                std::vector<std::uint64_t> masks((n + 63) / 64 + 1, 0xDEADBEEFu);
                kernel.bytes(RuleFor(rule.mode, rule.valueA, rule.valueB, rule.amount), a.data(), b.data(), n,
                             masks.data());
                for (std::size_t i = 0; i < n; ++i) {
                    const bool expected =
                        Expected(rule.mode, rule.valueA, rule.valueB, rule.amount, a[i], b[i]);
                    ASSERT_EQ(((masks[i / 64] >> (i % 64)) & 1) != 0, expected) << "offset " << i;
                }
                if (n % 64 != 0) {
                    EXPECT_EQ(masks[n / 64] >> (n % 64), 0u) << "bits past the end";
                }
                EXPECT_EQ(masks.back(), 0xDEADBEEFu);
            }
        }
    }
}

TEST(ScanKernel, ChangeRuleIsNeverForAmountsNoByteCanReach)
{
    EXPECT_EQ(ChangeRule(256).kind, ScanKind::Never);
    EXPECT_EQ(ChangeRule(-256).kind, ScanKind::Never);
    EXPECT_EQ(ChangeRule(0).kind, ScanKind::Increase);
}

class BlockEdgeTest : public ::testing::Test {
protected:
    // Runs a search with every kernel this processor has and checks its match
    // lines against the byte loop.
    void Check(const std::string& pathA, const std::string& pathB, const std::vector<std::uint8_t>& a,
               const std::vector<std::uint8_t>& b, const RuleCase& rule)
    {
        SearchRequest request;
        request.mode = ModeOfTab(rule.mode).value();
        request.paths = {pathA, pathB};
        request.valueA = rule.mode == 3 ? std::abs(rule.amount) : rule.valueA;
        request.valueB = rule.valueB;
        request.direction = rule.amount < 0 ? ChangeDirection::Decrease : ChangeDirection::Increase;

        // The match lines the rules call for, as one text.
        std::string expected;
        const std::size_t n = std::min(a.size(), rule.mode == 0 ? a.size() : b.size());
        const MatchLayout layout = rule.mode == 0 ? MatchLayout::OneColumn : MatchLayout::TwoColumns;
        char text[kMaxMatchLine];
        for (std::size_t i = 0; i < n; ++i) {
            if (!Expected(rule.mode, rule.valueA, rule.valueB, rule.amount, a[i], b.empty() ? 0 : b[i]))
                continue;
            const std::uint8_t shownA = rule.mode <= 1 ? static_cast<std::uint8_t>(rule.valueA) : a[i];
            const std::uint8_t shownB = rule.mode == 1 ? static_cast<std::uint8_t>(rule.valueB)
                                        : b.empty()    ? 0
                                                       : b[i];
            expected.append(text, WriteMatchLine(text, layout, i, shownA, shownB));
            expected += "\n";
        }

        const std::size_t heading = rule.mode == 0 ? 5 : rule.mode == 1 || rule.mode == 3 ? 7 : 6;
        for (const KernelSet& kernel : AvailableKernelSets()) {
            SCOPED_TRACE(kernel.name);
            Report report;
            Searcher searcher(
                {.report = &report, .messages = &m_sink, .clock = &m_clock, .kernels = &kernel});
            ASSERT_EQ(searcher.Run(request).status, SearchStatus::Finished);
            std::string whole;
            ASSERT_TRUE(report.ForEachText("\n", [&](std::string_view slice) {
                whole += slice;
                return true;
            }));
            // Past the heading lines; before the end marker and the empty line.
            std::size_t from = 0;
            for (std::size_t line = 0; line < heading; ++line) from = whole.find('\n', from) + 1;
            const std::size_t to = whole.rfind('\n', whole.size() - 2);
            const std::size_t endMarker = whole.rfind('\n', to - 1) + 1;
            ASSERT_EQ(whole.substr(from, endMarker - from), expected);
            EXPECT_EQ(
                report.LineCount(),
                heading + 2 + static_cast<std::uint64_t>(std::count(expected.begin(), expected.end(), '\n')));
        }
        EXPECT_TRUE(m_sink.messages.empty());
    }

    testing::TempDir m_dir;
    testing::RecordingSink m_sink;
    testing::FixedClock m_clock;
};

TEST_F(BlockEdgeTest, SearchesAcrossBlockEdgesAgreeWithTheByteLoop)
{
    constexpr std::size_t kBlock = BlockReader::kBlockSize;
    std::mt19937 random(7);
    for (std::size_t size : {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 63}) {
        const std::vector<std::uint8_t> a = Bytes(random, size), b = Bytes(random, size + 100);
        const std::string pathA = m_dir.Write("a", std::string(a.begin(), a.end()));
        const std::string pathB = m_dir.Write("b", std::string(b.begin(), b.end()));
        for (const RuleCase& rule : {RuleCase{0, 0xff, 0, 0}, RuleCase{1, 5, 0x10, 0}, RuleCase{3, 0, 0, -5},
                                     RuleCase{4, 0, 0, 0}}) {
            SCOPED_TRACE(::testing::Message() << "size " << size << " mode " << rule.mode);
            Check(pathA, pathB, a, b, rule);
        }
    }
}

// A block is read, and its first part marked, by the read-ahead thread, the
// rest by the scanning one: with every offset a match, an offset marked from
// bytes not yet read, or not marked at all, shows wherever the parts meet.
TEST_F(BlockEdgeTest, EveryOffsetMatchesWhicheverThreadReadsIt)
{
    constexpr std::size_t kBlock = BlockReader::kBlockSize;
    std::mt19937 random(13);
    const std::vector<std::uint8_t> a(3 * kBlock + 5, 0xff), b = Bytes(random, a.size());
    const std::string pathA = m_dir.Write("a", std::string(a.begin(), a.end()));
    const std::string pathB = m_dir.Write("b", std::string(b.begin(), b.end()));
    Check(pathA, pathB, a, b, RuleCase{0, 0xff, 0, 0});
}

// Sparse files: holes read as zeros, and a search that cannot match 0
// against 0 passes over them.
TEST_F(BlockEdgeTest, SparseFilesSearchLikeTheirZeros)
{
    constexpr std::size_t kSize = 3 * 1024 * 1024;
    std::mt19937 random(11);
    std::vector<std::uint8_t> a(kSize, 0), b(kSize, 0);
    const std::string pathA = m_dir.File("sparse-a"), pathB = m_dir.File("sparse-b");
    // File A has data in its second MiB only, file B in its last 100 KiB only.
    const std::vector<std::uint8_t> dataA = Bytes(random, 1024 * 1024), dataB = Bytes(random, 100 * 1024);
    std::copy(dataA.begin(), dataA.end(), a.begin() + 1024 * 1024);
    std::copy(dataB.begin(), dataB.end(), b.end() - 100 * 1024);
    for (const auto& [path, bytes, from, size] :
         {std::tuple{pathA, &a, std::size_t{1024 * 1024}, dataA.size()},
          std::tuple{pathB, &b, kSize - 100 * 1024, dataB.size()}}) {
        // Sized first, then written where the data are: the rest stays a hole.
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, kSize);
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(from));
        file.write(reinterpret_cast<const char*>(bytes->data() + from), static_cast<std::streamsize>(size));
        ASSERT_TRUE(file.good());
    }
    for (const RuleCase& rule :
         {RuleCase{4, 0, 0, 0}, RuleCase{1, 0xff, 0, 0}, RuleCase{0, 0xfe, 0, 0}, RuleCase{3, 0, 0, 1}}) {
        SCOPED_TRACE(rule.mode);
        Check(pathA, pathB, a, b, rule);
    }
}

}  // namespace
}  // namespace quarnel
