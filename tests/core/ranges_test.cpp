// Difference ranges and the seeks between them, against a reference written
// here from the rules: two differing offsets with at most the merge gap of
// equal bytes between them lie in one range; the longer file's rest is a
// last range of its own kind; a range carries each file's first eight bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/base/search_progress.h"
#include "core/io/block_reader.h"
#include "core/io/search_file.h"
#include "core/kernels/kernel_set.h"
#include "core/report/range_format.h"
#include "core/report/range_table_stream.h"
#include "core/report/report.h"
#include "core/report/report_stream.h"
#include "core/search/range_save.h"
#include "core/search/range_scan.h"
#include "core/search/range_seek.h"
#include "core/search/searcher.h"
#include "tests/support/failing_sink.h"
#include "tests/support/report_test_support.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using testing::FixedClock;
using testing::Lines;
using testing::RecordingSink;
using testing::Sjis;
using testing::TempDir;

// The reader's block size. The cases place differences and heads on both sides of its multiples,
// and the saved table's expected offsets show it to be 1048576 bytes.
constexpr std::uint64_t kBlock = BlockReader::kBlockSize;
// As a merge gap, this joins every difference of the common part into one range, because the
// equal-byte count computed in Reference can never exceed it.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// ---- the reference ----------------------------------------------------------

DiffRange WithHeads(DiffRange range, const std::string& a, const std::string& b)
{
    // Copies bytes from range.start up to kRangeHeadBytes, stopping at the file's end, and sets
    // size to how many were copied. For example, for a range starting at the common end of
    // "ABCDEFGHIJ" and "ABxDEFGHIJKL", A's head is empty and B's holds the two bytes 4b 4c.
    const auto head = [&](const std::string& file, std::array<std::uint8_t, kRangeHeadBytes>& bytes,
                          std::uint8_t& size) {
        // The count starts from zero whatever the range held, so it also serves as the next index
        // to fill.
        size = 0;
        for (std::uint64_t at = range.start; at < file.size() && size < kRangeHeadBytes; ++at)
            bytes[size++] = static_cast<std::uint8_t>(file[at]);
    };
    // Each file gets its own head from the same start, so the two heads differ in size once one
    // file ends first.
    head(a, range.headA, range.headSizeA);
    head(b, range.headB, range.headSizeB);
    return range;
}

// The ranges, offset by offset.
std::vector<DiffRange> Reference(const std::string& a, const std::string& b, std::uint64_t gap)
{
    // Ranges are pushed in offset order: one is only pushed when a later difference cannot join
    // it.
    std::vector<DiffRange> ranges;
    // The range being grown; it stays empty until the first differing offset.
    std::optional<DiffRange> open;
    // Only offsets below the shorter size are compared byte by byte; the longer file's rest
    // becomes one range after the loop.
    const std::uint64_t common = std::min(a.size(), b.size());
    for (std::uint64_t i = 0; i < common; ++i) {
        // An equal byte neither opens nor closes a range; it only widens the gap measured at the
        // next difference.
        if (a[i] == b[i]) continue;
        // i - open->last - 1 counts the equal bytes since the last difference. For example, last
        // 101 and i 103 give 1, so gap 1 joins them and gap 0 starts a new range.
        if (open && i - open->last - 1 <= gap) {
            open->last = i;
            // Only differing offsets are counted, so a merged range's length minus differing is
            // the number of equal bytes it spans.
            ++open->differing;
            continue;
        }
        if (open) ranges.push_back(*open);
        // Kind is left at its default for ranges inside the common part; only the rest range sets
        // it.
        open = DiffRange{.start = i, .last = i, .differing = 1};
    }
    // The last open range has no later difference to close it, so it is pushed here.
    if (open) ranges.push_back(*open);
    // The rest is its own range whatever the gap, even when a range ends at common - 1. For
    // example, A of 1000 and B of 990 with changes at 985 and 989 give 985, 989 and then 990 to
    // 999 as OnlyA with 10 differing bytes.
    if (a.size() != b.size()) {
        const std::uint64_t longer = std::max(a.size(), b.size());
        ranges.push_back({.start = common,
                          .last = longer - 1,
                          .differing = longer - common,
                          .kind = a.size() > b.size() ? RangeKind::OnlyA : RangeKind::OnlyB});
    }
    // Heads are filled last, once every range's start is final.
    for (DiffRange& range : ranges) range = WithHeads(range, a, b);
    return ranges;
}

// Builds the text with the report's own line formatter and appends the kind. A comparison then
// covers what the report line shows, plus the kind, and gtest prints readable lines when two texts
// differ.
std::string Describe(const DiffRange& range)
{
    std::string text;
    AppendRangeLine(text, range);
    return text + " " + std::string(RangeKindName(range.kind));
}

std::vector<std::string> Describe(const std::vector<DiffRange>& ranges)
{
    std::vector<std::string> texts;
    for (const DiffRange& range : ranges) texts.push_back(Describe(range));
    return texts;
}

// ---- a sink that keeps what it is given -------------------------------------

class RangeRecorder final : public ReportSink {
public:
    // Keeps each report line; the tests read the last one, the closing line.
    std::error_code AppendLine(std::string_view cp932) override
    {
        lines.emplace_back(cp932);
        return {};
    }
    // One entry per run, so a single search is expected to leave exactly one gap.
    std::error_code BeginRangeRun(const RangeRun& run) override
    {
        gaps.push_back(run.mergeGap);
        return {};
    }
    // Ranges from successive blocks are appended in order. The masks hold one bit per offset, 64
    // to a word, and word * 64 < size visits the rounded-up number of words; for example, 130
    // offsets read words 0, 1 and 2.
    std::error_code AppendRanges(const RangeBlock& block) override
    {
        ranges.insert(ranges.end(), block.ranges.begin(), block.ranges.end());
        for (std::size_t word = 0; word * 64 < block.size; ++word)
            markedDiffering += static_cast<std::uint64_t>(std::popcount(block.masks[word]));
        return {};
    }

    std::vector<std::string> lines;
    std::vector<std::uint64_t> gaps;
    std::vector<DiffRange> ranges;
    // The set mask bits, counted across all blocks; these are compared with the differing offsets
    // of the common part.
    std::uint64_t markedDiffering = 0;
};

// ---- the files --------------------------------------------------------------

// Bytes that are not all alike, so that a head shows where it was read.
std::string Bytes(std::uint64_t size, std::uint32_t seed)
{
    // Varied bytes from a seeded linear congruential step. The seed decides the whole sequence, so
    // A (seed 1) and B's own rest (seed 2) differ, while each call with the same seed repeats.
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        // Each byte is taken from the top bits of the state.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// One pair of files: the sizes of A and B and the offsets changed in B.
struct PairCase {
    const char* name;
    std::uint64_t sizeA, sizeB;
    std::vector<std::uint64_t> differing;  // offsets where B's byte is changed
};

// File A, and file B as A with the listed offsets changed, cut or lengthened
// to its size with bytes of its own.
std::pair<std::string, std::string> MakePair(const PairCase& c)
{
    // B starts as A's prefix up to the shorter size, so, apart from the listed offsets, the common
    // part is equal.
    const std::string a = Bytes(c.sizeA, 1);
    std::string b = a.substr(0, std::min(c.sizeA, c.sizeB));
    // A longer B gets a tail of its own bytes, so that heads reaching into the rest show bytes
    // that A never had.
    if (c.sizeB > b.size()) b += Bytes(c.sizeB - b.size(), 2);
    for (std::uint64_t offset : c.differing) {
        // Offsets at or past the shorter size are skipped, as B has no byte copied from A there.
        // XOR with a nonzero value changes every byte, so each listed offset truly differs.
        if (offset < std::min(c.sizeA, c.sizeB)) b[offset] = static_cast<char>(b[offset] ^ 0x5a);
    }
    return {a, b};
}

// Runs of offsets from..to-1.
std::vector<std::uint64_t> Run(std::uint64_t from, std::uint64_t to)
{
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t i = from; i < to; ++i) offsets.push_back(i);
    return offsets;
}

std::vector<std::uint64_t> Join(std::initializer_list<std::vector<std::uint64_t>> parts)
{
    std::vector<std::uint64_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Gaps of 0 to 3 equal bytes between lone differences, which each merge gap
// joins differently; runs at the very start and end, at each block edge, and
// starting in the last bytes of a block, whose heads cross it.
const std::vector<PairCase>& PairCases()
{
    // The offsets 100, 101, 103, 106, 110 and 115 have 0, 1, 2, 3 and 4 equal bytes between them.
    // Gap 0 gives five ranges; gap 1 gives 100 to 103, 106, 110 and 115; gap 2 gives 100 to 106,
    // 110 and 115; gap 3 gives 100 to 110 and 115.
    static const std::vector<PairCase> cases = {
        {"BothEmpty", 0, 0, {}},
        {"Equal", 5000, 5000, {}},
        {"OneByteFiles", 1, 1, {0}},
        {"FirstAndLastByte", 300, 300, {0, 299}},
        {"GapsOfZeroToThree", 200, 200, {100, 101, 103, 106, 110, 115}},
        {"EveryByte", 64 * 3 + 5, 64 * 3 + 5, Run(0, 64 * 3 + 5)},
        {"AroundTheFirstBlockEdge", kBlock + 100, kBlock + 100,
         Join({{kBlock - 9}, Run(kBlock - 3, kBlock + 3), {kBlock + 5}})},
        {"AloneAtEachSideOfTheEdge", 2 * kBlock + 20, 2 * kBlock + 20, {kBlock - 1, kBlock, 2 * kBlock}},
        {"HeadsCrossTheEdge",
         2 * kBlock + 1,
         2 * kBlock + 1,
         {kBlock - 7, kBlock - 5, kBlock - 1, 2 * kBlock}},
        {"RunOverTwoEdges", 3 * kBlock, 3 * kBlock, Run(kBlock - 2, 2 * kBlock + 2)},
        {"LastByteOfTheLastBlock", 2 * kBlock, 2 * kBlock, {0, 2 * kBlock - 1}},
        {"ALongerDifferingAtTheCommonEnd", 1000, 990, {985, 989}},
        {"BLongerWithHeadsIntoTheRest", 1000, 1004, {998, 999}},
        {"ALongerAcrossAnEdge", kBlock + 10, kBlock - 2, {kBlock - 3}},
        {"AEmpty", 0, 70, {}},
        {"BEmpty", 9, 0, {}},
    };
    return cases;
}

// Small gaps split the pair cases differently. 4096 joins differences within a few bytes of one
// another but not those a block apart, and kNoLimit joins the whole common part.
constexpr std::uint64_t kGaps[] = {0, 1, 2, 3, 7, 4096, kNoLimit};

class RangesTest : public ::testing::Test {
protected:
    std::array<std::string, 2> Write(const std::string& a, const std::string& b)
    {
        // Returns the two paths, ready to pass to Search.
        return {m_dir.Write("a.bin", a), m_dir.Write("b.bin", b)};
    }

    // Runs a ranges search through the Searcher as the program would. The fixed clock makes the
    // report's time line predictable, and errors go to m_messages, where the tests read them.
    SearchResult Search(const std::array<std::string, 2>& paths, std::uint64_t gap, ReportSink& sink,
                        SearchProgress* progress = nullptr)
    {
        Searcher searcher(
            {.report = &sink, .messages = &m_messages, .clock = &m_clock, .progress = progress});
        return searcher.Run(RangesRequest{paths, gap});
    }

    TempDir m_dir;
    FixedClock m_clock;
    RecordingSink m_messages;
};

TEST_F(RangesTest, RangesAreThoseOfTheRulesForEveryMergeGap)
{
    for (const PairCase& c : PairCases()) {
        // The same files serve every gap, so they are written once per case.
        const auto [a, b] = MakePair(c);
        const std::array<std::string, 2> paths = Write(a, b);
        for (std::uint64_t gap : kGaps) {
            SCOPED_TRACE(::testing::Message() << c.name << " gap " << gap);
            RangeRecorder recorder;
            const SearchResult result = Search(paths, gap, recorder);
            // ASSERT ends the test at the first case that doesn't finish, since its ranges would
            // then be incomplete.
            ASSERT_TRUE(result.Finished());
            const std::vector<DiffRange> expected = Reference(a, b, gap);
            EXPECT_EQ(Describe(recorder.ranges), Describe(expected));
            EXPECT_EQ(recorder.gaps, std::vector<std::uint64_t>{gap});
            // The marks a map counts are every differing offset of the common part.
            std::uint64_t differing = 0;
            // Only the common part is counted here, unlike the ranges' differing totals, which
            // also include the longer file's rest.
            for (std::uint64_t i = 0; i < std::min(a.size(), b.size()); ++i) differing += a[i] != b[i];
            EXPECT_EQ(recorder.markedDiffering, differing);
            std::uint64_t allDiffering = 0;
            for (const DiffRange& range : expected) allDiffering += range.differing;
            // The closing line's totals include the rest range's bytes, so they are built from
            // every expected range.
            EXPECT_EQ(recorder.lines.back(), RangesClosingLine(expected.size(), allDiffering));
        }
    }
}

TEST_F(RangesTest, RandomSmallFilesGiveTheRangesOfTheRules)
{
    // A fixed seed makes each round the same on every run, so a failing round number can be rerun.
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        // Both sizes run from 0 to 299, so equal, longer A, longer B and empty files all come up.
        const std::uint64_t sizeA = random() % 300, sizeB = random() % 300;
        PairCase c{"random", sizeA, sizeB, {}};
        // Sparse or dense, so that both short and long runs and gaps come up.
        const unsigned density = 1 + random() % 8;
        for (std::uint64_t i = 0; i < std::min(sizeA, sizeB); ++i) {
            if (random() % 8 < density) c.differing.push_back(i);
        }
        const auto [a, b] = MakePair(c);
        const std::array<std::string, 2> paths = Write(a, b);
        for (std::uint64_t gap : {0, 1, 2, 5}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " gap " << gap);
            RangeRecorder recorder;
            ASSERT_TRUE(Search(paths, gap, recorder).Finished());
            // ASSERT stops at the first mismatch rather than reporting every later round.
            ASSERT_EQ(Describe(recorder.ranges), Describe(Reference(a, b, gap)));
        }
    }
}

// Both files have the same hole: it is passed over unread as equal zeros,
// and a head that runs into it holds zeros.
TEST_F(RangesTest, HolesBothFilesHaveAreEqualZeros)
{
    // The hole begins 4 bytes into the second block and ends on a block edge.
    const std::uint64_t holeFrom = kBlock + 4, holeTo = 5 * kBlock;
    std::string a = Bytes(holeTo + 100, 3);
    // The reference bytes are zeros where the hole is, which is what reading the hole yields.
    std::fill(a.begin() + static_cast<std::ptrdiff_t>(holeFrom),
              a.begin() + static_cast<std::ptrdiff_t>(holeTo), '\0');
    std::string b = a;
    // The head of this range runs 8 bytes from holeFrom - 2: two bytes of data, then six zeros
    // from the hole.
    b[holeFrom - 2] = static_cast<char>(b[holeFrom - 2] ^ 1);
    b[holeTo + 3] = static_cast<char>(b[holeTo + 3] ^ 1);
    // The files written with a real hole between their two parts.
    const auto writeSparse = [&](const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.File(name);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(holeFrom));
        out.seekp(static_cast<std::streamoff>(holeTo));
        out.write(bytes.data() + holeTo, static_cast<std::streamsize>(bytes.size() - holeTo));
        return path;
    };
    const std::array<std::string, 2> paths = {writeSparse("a", a), writeSparse("b", b)};
    // Between the differences at holeFrom - 2 and holeTo + 3 lie holeTo - holeFrom + 4 equal
    // bytes, so this middle gap is the smallest that joins the two into one range.
    for (std::uint64_t gap : {std::uint64_t{0}, holeTo - holeFrom + 4, kNoLimit}) {
        SCOPED_TRACE(gap);
        RangeRecorder recorder;
        ASSERT_TRUE(Search(paths, gap, recorder).Finished());
        EXPECT_EQ(Describe(recorder.ranges), Describe(Reference(a, b, gap)));
    }
}

TEST_F(RangesTest, TheReportReadsAsWrittenHere)
{
    // 'C' becomes 'x' at offset 2, and B has two more bytes, "KL". The expected report therefore
    // shows 2 to 2, then an only-B range from 10 to 11, and totals of 2 ranges and 3 differing
    // bytes.
    const std::array<std::string, 2> paths = Write("ABCDEFGHIJ", "ABxDEFGHIJKL");
    Report report;
    ASSERT_TRUE(Search(paths, 0, report).Finished());
    const std::vector<std::string> expected = {
        paths[0],
        paths[1],
        Sjis("が、一致しない範囲を検索します（結合間隔 0 バイト）。"),
        "Sun Mar 07 09:05:03 1999",
        Sjis("---------------開始---------------"),
        Sjis("         開始          終了|      長さ     相違数|ファイルＡ             |ファイルＢ"),
        "    2(0x0002)-    2(0x0002)|         1          1|43 44 45 46 47 48 49 4a|78 44 45 46 47 48 49 4a",
        "   10(0x000a)-   11(0x000b)|         2          2|-- -- -- -- -- -- -- --|4b 4c -- -- -- -- -- --",
        Sjis("---------------終了---------------"),
        Sjis("相違範囲 2 個、相違バイト 3 個"),
    };
    EXPECT_EQ(Lines(report), expected);

    // The companion's stream writes the same lines, CR LF after each.
    std::string streamed;
    {
        // The callback takes each chunk of encoded bytes and returns no error, so every line
        // reaches streamed.
        ReportStream stream(
            [&](std::string_view bytes) {
                streamed += bytes;
                return std::error_code{};
            },
            ReportEncoding::Cp932Crlf);
        ASSERT_TRUE(Search(paths, 0, stream).Finished());
        // Finish returns an error code; false means that writing ended without one.
        ASSERT_FALSE(stream.Finish());
    }
    std::string joined;
    // The expected lines are already CP932 bytes, so joining them with CR LF gives the exact
    // stream.
    for (const std::string& line : expected) joined += line + "\r\n";
    EXPECT_EQ(streamed, joined);
}

TEST_F(RangesTest, CsvAndJsonHoldEveryRangeAndJsonClosesOnlyAFinishedRun)
{
    // Differences at 0 and 5 have 4 equal bytes between them. Gap 0 keeps them apart, gap 4 joins
    // them into 0 to 5, with length 6 and 2 differing, and B's two extra bytes make an only_b
    // range from 10 to 11.
    const std::array<std::string, 2> paths = Write("ABCDEFGHIJ", "xBCDEyGHIJKL");
    // The search's result is ignored because the stopped search below uses the same helper. Finish
    // is still expected to report no write error.
    const auto table = [&](RangeTableFormat format, std::uint64_t gap, SearchProgress* progress = nullptr) {
        std::string out;
        RangeTableStream stream(
            [&](std::string_view bytes) {
                out += bytes;
                return std::error_code{};
            },
            format);
        std::ignore = Search(paths, gap, stream, progress);
        EXPECT_FALSE(stream.Finish());
        return out;
    };
    EXPECT_EQ(
        table(RangeTableFormat::Csv, 0),
        "start,end,length,differing,kind\r\n0,0,1,1,changed\r\n5,5,1,1,changed\r\n10,11,2,2,only_b\r\n");
    EXPECT_EQ(table(RangeTableFormat::Csv, 4),
              "start,end,length,differing,kind\r\n0,5,6,2,changed\r\n10,11,2,2,only_b\r\n");
    // Every object but the last ends with a comma, so the last can only be written once the run is
    // known to have ended.
    EXPECT_EQ(table(RangeTableFormat::Json, 4),
              "[\r\n{\"start\":0,\"end\":5,\"length\":6,\"differing\":2,\"kind\":\"changed\"},\r\n"
              "{\"start\":10,\"end\":11,\"length\":2,\"differing\":2,\"kind\":\"only_b\"}\r\n]\r\n");

    const std::array<std::string, 2> same = Write("same", "same");
    std::string empty;
    RangeTableStream stream(
        [&](std::string_view bytes) {
            empty += bytes;
            return std::error_code{};
        },
        RangeTableFormat::Json);
    ASSERT_TRUE(Search(same, 0, stream).Finished());
    ASSERT_FALSE(stream.Finish());
    // With no ranges, the array is opened and closed with nothing in it.
    EXPECT_EQ(empty, "[\r\n]\r\n");

    // Stopped before its first block: the array is begun and left open.
    struct Stop final : SearchProgress {
        // Refuses the first progress call, so the search stops before it reads a block.
        bool Continue(const SearchProgressInfo&) override { return false; }
    } stop;
    // The opening bracket is written before any block is read; nothing closes it, since the run
    // did not finish.
    EXPECT_EQ(table(RangeTableFormat::Json, 0, &stop), "[");
}

TEST_F(RangesTest, FailuresEndTheSearchAsTheOtherSearchesEnd)
{
    const std::string a = m_dir.Write("a", "abc");
    // A file that cannot be opened: its message, nothing appended.
    for (int missing : {0, 1}) {
        m_messages.messages.clear();
        RangeRecorder recorder;
        std::array<std::string, 2> paths = {a, a};
        paths[missing] = m_dir.File("missing");
        const SearchResult result = Search(paths, 0, recorder);
        EXPECT_EQ(result.status, SearchStatus::NotOpened);
        EXPECT_EQ(result.input, static_cast<std::size_t>(missing));
        // The search fails before it appends any report line.
        EXPECT_TRUE(recorder.lines.empty());
        EXPECT_EQ(m_messages.messages,
                  std::vector<std::string>{Sjis(missing ? "ﾌｧｲﾙＢが開けません。" : "ﾌｧｲﾙＡが開けません。")});
    }

    // A sink that takes no more, at each of its calls: the lines before stay,
    // a full report is told.
    const std::array<std::string, 2> paths = Write("abcdef", "abXdefgh");
    // FailingSink refuses the call with index failAt. When the search makes no more calls than
    // that, nothing fails and the search must finish.
    for (std::size_t failAt = 0; failAt < 11; ++failAt) {
        SCOPED_TRACE(failAt);
        m_messages.messages.clear();
        RangeRecorder recorder;
        testing::FailingSink failing(recorder, failAt);
        const SearchResult result = Search(paths, 0, failing);
        if (failing.Calls() <= failAt) {
            EXPECT_TRUE(result.Finished());
            continue;
        }
        // Any refused sink call ends the search the same way, whichever call it was.
        EXPECT_EQ(result.status, SearchStatus::OutputFailed);
        EXPECT_EQ(result.error, SearchError::ReportFull);
        EXPECT_EQ(m_messages.messages,
                  std::vector<std::string>{Sjis("結果が多すぎるため、検索を中断しました。")});
    }
}

// Files shorter than the sizes they are read to: as files that shrank after
// they were opened. The ranges before the cut stay; the search names the file.
TEST_F(RangesTest, AFileShorterThanItsSizeFailsTheScanAndNamesIt)
{
    // Three blocks, with a difference 10 bytes into each.
    const std::string a = Bytes(3 * kBlock, 5);
    std::string b = a;
    for (std::uint64_t at : {std::uint64_t{10}, kBlock + 10, 2 * kBlock + 10}) b[at] = 'x';
    const std::string pathA = m_dir.Write("a", a), pathB = m_dir.Write("b", b);
    // Both sizes are set to the claimed value, which is more than the 3 * kBlock bytes each file
    // has.
    for (std::size_t cut : {0, 1}) {
        for (std::uint64_t claimed : {3 * kBlock + 50, 4 * kBlock}) {
            SCOPED_TRACE(::testing::Message() << "file " << cut << " claimed " << claimed);
            SearchFile fileA, fileB;
            ASSERT_FALSE(fileA.Open(pathA));
            ASSERT_FALSE(fileB.Open(pathB));
            // Built directly so that the stated sizes need not match the files.
            RangeFiles files{&fileA, &fileB, 3 * kBlock, 3 * kBlock};
            (cut == 0 ? files.sizeA : files.sizeB) = claimed;
            (cut == 0 ? files.sizeB : files.sizeA) = claimed;
            RangeRecorder recorder;
            BlockReader::Memory memory;
            // ScanRanges is called without a Searcher, so the claimed sizes are used as given.
            // There is no progress callback, and the caller supplies the block memory.
            const RangeScanEnd end = ScanRanges(files, 0, recorder, nullptr, ChosenKernelSet(), memory);
            EXPECT_EQ(end.result.status, SearchStatus::ReadFailed);
            EXPECT_EQ(end.result.error, SearchError::EndedEarly);
            // Only the ranges from the first two blocks are expected, though the third block's
            // difference lies before both claimed ends.
            EXPECT_EQ(recorder.ranges.size(), 2u) << "the ranges of the whole blocks before the end";
        }
    }
}

// An empty regular file counts as one to read to its end: its size comes
// from reading it, and the other file's bytes are all its own range.
TEST_F(RangesTest, AFileReadToItsEndGetsItsSizeFromReading)
{
    // With A empty, the whole of B is one only-B range from 0 to 2.
    const std::array<std::string, 2> paths = Write("", "xyz");
    RangeRecorder recorder;
    ASSERT_TRUE(Search(paths, 0, recorder).Finished());
    EXPECT_EQ(Describe(recorder.ranges), Describe(Reference("", "xyz", 0)));

    // A procfs file reports a size of zero yet has content, so a correct result here needs the
    // search to read the file to its end.
    const std::string version = testing::ReadFile("/proc/version");
    ASSERT_GT(version.size(), 10u);
    std::string copy = version;
    // One changed byte at offset 4 and a four-byte tail give a one-byte range, then an only-B
    // range.
    copy[4] = static_cast<char>(copy[4] ^ 1);
    copy += "tail";
    RangeRecorder fromKernel;
    ASSERT_TRUE(Search({"/proc/version", m_dir.Write("copy", copy)}, 0, fromKernel).Finished());
    EXPECT_EQ(Describe(fromKernel.ranges), Describe(Reference(version, copy, 0)));
}

// The window's save of the table: the whole table or the old file as it was,
// whether the new file replaces it or, with a second name, is written in place.
TEST_F(RangesTest, ASavedTableIsWholeOrTheOldFileStays)
{
    // Differences at the first block's offset 3, at the block edge and at the last byte.
    const std::string a = Bytes(2 * kBlock, 8);
    std::string b = a;
    for (std::uint64_t at : {std::uint64_t{3}, kBlock, 2 * kBlock - 1}) b[at] = static_cast<char>(b[at] ^ 1);
    const std::array<std::string, 2> paths = Write(a, b);
    const std::string old = "the old table\r\n";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replaced");
        const std::string out = m_dir.Write("out.csv", old);
        // Removes the link left by the previous round; a missing path is not an error for remove.
        std::filesystem::remove(m_dir.File("link"));
        // With a second name, the test expects the save to rewrite the same file, so that the link
        // also sees the new table.
        if (linked) std::filesystem::create_hard_link(out, m_dir.File("link"));
        SearchFile fileA, fileB;
        ASSERT_FALSE(fileA.Open(paths[0]));
        ASSERT_FALSE(fileB.Open(paths[1]));

        struct Stop final : SearchProgress {
            // Allows the first report, made with nothing done, and refuses the next, so the save
            // is cancelled after its first block.
            bool Continue(const SearchProgressInfo& info) override { return info.done == 0; }
        } stopAfterABlock;
        const RangeSaveEnd stopped =
            SaveRangeTable({&fileA, &fileB, a.size(), b.size()}, 0, RangeTableFormat::Csv, out,
                           &stopAfterABlock, ChosenKernelSet());
        EXPECT_FALSE(stopped.saved.ok);
        EXPECT_EQ(stopped.saved.error, ECANCELED);
        // A cancelled save must leave the old contents untouched.
        EXPECT_EQ(testing::ReadFile(out), old);

        // Sizes 10 bytes past the files' ends make the scan fail on reading, and the old file must
        // again survive.
        const RangeSaveEnd cut = SaveRangeTable({&fileA, &fileB, a.size() + 10, b.size() + 10}, 0,
                                                RangeTableFormat::Csv, out, nullptr, ChosenKernelSet());
        EXPECT_FALSE(cut.saved.ok);
        EXPECT_EQ(cut.scan.status, SearchStatus::ReadFailed);
        EXPECT_EQ(testing::ReadFile(out), old);

        const RangeSaveEnd saved = SaveRangeTable({&fileA, &fileB, a.size(), b.size()}, 0,
                                                  RangeTableFormat::Json, out, nullptr, ChosenKernelSet());
        EXPECT_TRUE(saved.saved.ok);
        const std::string expected =
            "[\r\n{\"start\":3,\"end\":3,\"length\":1,\"differing\":1,\"kind\":\"changed\"},\r\n"
            "{\"start\":1048576,\"end\":1048576,\"length\":1,\"differing\":1,\"kind\":\"changed\"},\r\n"
            "{\"start\":2097151,\"end\":2097151,\"length\":1,\"differing\":1,\"kind\":\"changed\"}\r\n]\r\n";
        EXPECT_EQ(testing::ReadFile(out), expected);
        if (linked) {
            // Both names read the new table, which shows that the file itself was rewritten.
            EXPECT_EQ(testing::ReadFile(m_dir.File("link")), expected);
        }
    }
}

// ---- seeking ----------------------------------------------------------------

std::optional<std::uint64_t> ReferenceSeek(const std::vector<DiffRange>& ranges, std::uint64_t from,
                                           SeekDirection direction)
{
    // Ranges come in start order, so Next returns the first start strictly after from, and
    // Previous keeps the last start strictly before it. For example, with starts 2 and 10, from 2
    // goes next to 10 and finds nothing before it, and from 11 goes back to 10.
    std::optional<std::uint64_t> found;
    for (const DiffRange& range : ranges) {
        if (direction == SeekDirection::Next && range.start > from) return range.start;
        if (direction == SeekDirection::Previous && range.start < from) found = range.start;
    }
    return found;
}

// Keeps both files open and one block memory across many seeks on the same pair.
class SeekFiles {
public:
    SeekFiles(const std::string& pathA, const std::string& pathB, std::uint64_t sizeA, std::uint64_t sizeB)
    {
        // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_FALSE(m_a.Open(pathA));
        EXPECT_FALSE(m_b.Open(pathB));
        files = {&m_a, &m_b, sizeA, sizeB};
    }
    RangeSeekEnd Seek(std::uint64_t from, std::uint64_t gap, SeekDirection direction,
                      SearchProgress* progress = nullptr)
    {
        // The test's block memory is reused by every seek.
        return SeekRange(files, from, gap, direction, progress, ChosenKernelSet(), m_memory);
    }
    RangeFiles files;

private:
    SearchFile m_a, m_b;
    BlockReader::Memory m_memory;
};

// From before the first range, inside ranges, at their starts and ends,
// after the last, at the block edges and in the longer file's rest.
TEST_F(RangesTest, SeeksFindTheRangesOfTheRulesFromAnyPlace)
{
    for (const PairCase& c : PairCases()) {
        const auto [a, b] = MakePair(c);
        const std::array<std::string, 2> paths = Write(a, b);
        SeekFiles files(paths[0], paths[1], a.size(), b.size());
        const std::uint64_t longer = std::max(a.size(), b.size());
        // Fewer gaps than the ranges' table: every seek reads whole blocks.
        for (std::uint64_t gap : {std::uint64_t{0}, std::uint64_t{2}, std::uint64_t{4096}, kNoLimit}) {
            const std::vector<DiffRange> ranges = Reference(a, b, gap);
            // Places include the file start, both sides of the first block edge, the common end,
            // and the longer file's last offset and end.
            std::vector<std::uint64_t> places = {
                0, 1, kBlock - 1, kBlock, kBlock + 1, longer - 1, longer, std::min(a.size(), b.size())};
            for (const DiffRange& range : ranges) {
                // For a range starting at 0, start - 1 wraps to the largest value, and the check
                // below drops it.
                for (std::uint64_t place : {range.start - 1, range.start, range.start + 1, range.last,
                                            range.last + 1, range.last + 2})
                    places.push_back(place);
            }
            for (std::uint64_t from : places) {
                // Only places up to the longer file's end are valid starting points.
                if (from > longer) continue;
                for (SeekDirection direction : {SeekDirection::Next, SeekDirection::Previous}) {
                    SCOPED_TRACE(::testing::Message()
                                 << c.name << " gap " << gap << " from " << from
                                 << (direction == SeekDirection::Next ? " next" : " previous"));
                    const RangeSeekEnd end = files.Seek(from, gap, direction);
                    ASSERT_TRUE(end.result.Finished());
                    // Both are optional, so a seek finding nothing must return no start.
                    ASSERT_EQ(end.start, ReferenceSeek(ranges, from, direction));
                }
            }
        }
    }
}

TEST_F(RangesTest, RandomSeeksFindTheRangesOfTheRules)
{
    std::mt19937 random(6);
    for (int round = 0; round < 100; ++round) {
        // A has 1 to 400 bytes; half the time B is the same size, otherwise 0 to 399 bytes.
        const std::uint64_t size = 1 + random() % 400, sizeB = random() % 2 ? size : random() % 400;
        PairCase c{"random", size, sizeB, {}};
        for (std::uint64_t i = 0; i < std::min(size, sizeB); ++i) {
            if (random() % 6 == 0) c.differing.push_back(i);
        }
        const auto [a, b] = MakePair(c);
        const std::array<std::string, 2> paths = Write(a, b);
        SeekFiles files(paths[0], paths[1], a.size(), b.size());
        for (std::uint64_t gap : {0, 1, 3}) {
            const std::vector<DiffRange> ranges = Reference(a, b, gap);
            // Every offset, the end included, is tried in both directions.
            for (std::uint64_t from = 0; from <= std::max(a.size(), b.size()); ++from) {
                for (SeekDirection direction : {SeekDirection::Next, SeekDirection::Previous}) {
                    const RangeSeekEnd end = files.Seek(from, gap, direction);
                    ASSERT_TRUE(end.result.Finished());
                    ASSERT_EQ(end.start, ReferenceSeek(ranges, from, direction))
                        << "round " << round << " gap " << gap << " from " << from;
                }
            }
        }
    }
}

// A seek tells how far it is and stops when told; a file shorter than its
// size fails it.
TEST_F(RangesTest, SeeksTellProgressStopAndFail)
{
    // Four blocks with one difference at the last byte, so Next from 0 has the whole file to
    // cover.
    const std::string a = Bytes(4 * kBlock, 7);
    std::string b = a;
    b[4 * kBlock - 1] = 'x';
    const std::array<std::string, 2> paths = Write(a, b);
    struct Counting final : SearchProgress {
        bool Continue(const SearchProgressInfo& info) override
        {
            told.push_back(info);
            return told.size() < stopAfter;
        }
        std::size_t stopAfter = 1000;
        std::vector<SearchProgressInfo> told;
    };
    for (SeekDirection direction : {SeekDirection::Next, SeekDirection::Previous}) {
        SeekFiles files(paths[0], paths[1], a.size(), b.size());
        const std::uint64_t from = direction == SeekDirection::Next ? 0 : 4 * kBlock;
        Counting counting;
        const RangeSeekEnd found = files.Seek(from, 0, direction, &counting);
        ASSERT_TRUE(found.result.Finished());
        EXPECT_EQ(found.start, 4 * kBlock - 1);
        ASSERT_GE(counting.told.size(), 2u);
        // The first report comes before anything is done, and the last is never beyond the total.
        EXPECT_EQ(counting.told.front().done, 0u);
        EXPECT_GT(counting.told.back().done, 0u);
        EXPECT_LE(counting.told.back().done, counting.told.back().total);

        Counting stopping;
        // Refusing the second call cancels the seek with no start, after exactly two reports.
        stopping.stopAfter = 2;
        const RangeSeekEnd stopped =
            files.Seek(direction == SeekDirection::Next ? 0 : 4 * kBlock - 1, 0, direction, &stopping);
        EXPECT_EQ(stopped.result.status, SearchStatus::Cancelled);
        EXPECT_FALSE(stopped.start);
        EXPECT_EQ(stopping.told.size(), 2u);
    }
    // Sizes one block beyond the four the files hold.
    SeekFiles longer(paths[0], paths[1], 5 * kBlock, 5 * kBlock);
    for (SeekDirection direction : {SeekDirection::Next, SeekDirection::Previous}) {
        const RangeSeekEnd end =
            longer.Seek(direction == SeekDirection::Next ? 4 * kBlock : 5 * kBlock - 1, 0, direction);
        EXPECT_EQ(end.result.status, SearchStatus::ReadFailed);
        EXPECT_EQ(end.result.input, 0u);
    }
}

}  // namespace
}  // namespace quarnel
