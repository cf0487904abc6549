// Reports of the five search modes, byte for byte, and the search's failures.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/facade/search.h"
#include "core/io/block_reader.h"
#include "core/report/report_lines.h"
#include "core/search/searcher.h"
#include "tests/support/failing_sink.h"
#include "tests/support/report_test_support.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using namespace std::string_literals;

using testing::FixedClock;
using testing::Lines;
using testing::RecordingSink;
using testing::Sjis;
using testing::TempDir;

std::vector<std::string> SjisLines(const std::vector<std::string>& utf8)
{
    std::vector<std::string> lines;
    for (const std::string& line : utf8) lines.push_back(Sjis(line));
    return lines;
}

// A request in the windows' terms: tab index, values, target slot and the
// direction buttons' sign.
SearchRequest MakeRequest(const std::array<std::string, 2>& paths, int mode, int valueA = 0, int valueB = 0,
                          int target = 0, int sign = 0)
{
    SearchRequest request;
    request.mode = ModeOfTab(mode).value();
    request.paths = paths;
    request.valueA = valueA;
    request.valueB = valueB;
    request.target = target == 1 ? FileSlot::B : FileSlot::A;
    request.direction = sign != 0 ? ChangeDirection::Decrease : ChangeDirection::Increase;
    return request;
}

class SearchTest : public ::testing::Test {
protected:
    // Runs a search over files holding `a` and `b` and returns its lines.
    std::vector<std::string> Run(int mode, std::string_view a, std::string_view b, int valueA = 0,
                                 int valueB = 0, int target = 0, int sign = 0)
    {
        m_paths = {m_dir.Write("a.bin", a), m_dir.Write("b.bin", b)};
        m_result = Search(MakeRequest(m_paths, mode, valueA, valueB, target, sign));
        return Lines(m_report);
    }

    // Runs `request` into a cleared report, stamped by `clock`.
    SearchResult Search(const SearchRequest& request, const Clock* clock = nullptr)
    {
        m_report.Clear();
        Searcher searcher({.report = &m_report, .messages = &m_sink, .clock = clock ? clock : &m_clock});
        return searcher.Run(request);
    }

    std::string PathA() const { return m_dir.File("a.bin"); }
    std::string PathB() const { return m_dir.File("b.bin"); }

    TempDir m_dir;
    FixedClock m_clock;
    RecordingSink m_sink;
    Report m_report;
    std::array<std::string, 2> m_paths;
    SearchResult m_result;
};

TEST_F(SearchTest, ValuePairWorkedExampleComesOutByteForByte)
{
    std::string a(70001, '\0'), b(70001, '\0');
    a[16] = a[70000] = 65;
    b[16] = b[70000] = 66;
    a[17] = 65;  // only file A holds its value here
    b[18] = 66;  // only file B here
    // Backslashes are ordinary characters in a Linux file name, so the
    // example's paths can name files in the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    m_dir.Write("C:\\WORK\\A.DAT", a);
    m_dir.Write("C:\\WORK\\B.DAT", b);
    const SearchResult result = Search(MakeRequest({"C:\\WORK\\A.DAT", "C:\\WORK\\B.DAT"}, 1, 65, 66));
    std::filesystem::current_path(previous);
    EXPECT_EQ(result.status, SearchStatus::Finished);

    const std::string expected =
        "C:\\WORK\\A.DAT\r\n"
        "\x82\xaa   65(0x0041)\x82\xa9\x82\xc2\x81\x41\r\n"
        "C:\\WORK\\B.DAT\r\n"
        "\x82\xaa   66(0x0042)\x82\xcc\x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67\x82\xf0\x8c\x9f\x8d\xf5"
        "\x82\xb5\x82\xdc\x82\xb7\x81\x42\r\n"
        "Sun Mar 07 09:05:03 1999\r\n"
        "---------------\x8a\x4a\x8e\x6e---------------\r\n"
        "   \x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67|   \x83\x74\x83\x40\x83\x43\x83\x8b\x82\x60"
        "    \x83\x74\x83\x40\x83\x43\x83\x8b\x82\x61\r\n"
        "   16(0x0010)|   65(0x0041)    66(0x0042)\r\n"
        "70000(0x11170)|   65(0x0041)    66(0x0042)\r\n"
        "---------------\x8f\x49\x97\xb9---------------\r\n"
        "\r\n";
    std::string text;
    m_report.ForEachText("\r\n", [&](std::string_view slice) {
        text += slice;
        return true;
    });
    EXPECT_EQ(text, expected);
}

TEST_F(SearchTest, EachModeWritesItsDescriptionAndMatchLines)
{
    struct Case {
        const char* name;
        int mode, valueA, valueB, target, sign;
        std::string a, b;
        std::vector<std::string> description;  // after the path lines are substituted
        std::vector<std::string> matches;
        int columns;
    };
    const std::string A = "@A", B = "@B";
    const std::vector<Case> cases = {
        {"ValueInA",
         0,
         0x41,
         0,
         0,
         0,
         "xAyA",
         "AAAA",
         {A, "から   65(0x0041)のオフセットを検索します。"},
         {"    1(0x0001)|   65(0x0041)", "    3(0x0003)|   65(0x0041)"},
         1},
        {"ValueInBStillNamesFileAInHeader",
         0,
         0x41,
         0,
         1,
         0,
         "AAAA",
         "xxA",
         {B, "から   65(0x0041)のオフセットを検索します。"},
         {"    2(0x0002)|   65(0x0041)"},
         1},
        {"UnselectedTargetSearchesFileA",
         0,
         0x41,
         0,
         -1,
         0,
         "A",
         "x",
         {A, "から   65(0x0041)のオフセットを検索します。"},
         {"    0(0x0000)|   65(0x0041)"},
         1},
        {"PairWithEqualValues",
         1,
         7,
         7,
         0,
         0,
         "\x07\x07\x01"s,
         "\x07\x01\x07"s,
         {A, "が    7(0x0007)かつ、", B, "が    7(0x0007)のオフセットを検索します。"},
         {"    0(0x0000)|    7(0x0007)     7(0x0007)"},
         2},
        {"MatchStopsAtShorterFile",
         2,
         0,
         0,
         0,
         0,
         "ab\xff"
         "d",
         "xb\xff",
         {A, B, "が、一致するオフセットを検索します。"},
         {"    1(0x0001)|   98(0x0062)    98(0x0062)", "    2(0x0002)|  255(0x00ff)   255(0x00ff)"},
         2},
        {"ChangeIncreaseDoesNotWrap",
         3,
         5,
         0,
         0,
         0,
         "\x10\xfe\x00"s,
         "\x15\x03\x05"s,
         {A, "から", B, "に、   5(0x05増)変化しているオフセットを検索します。"},
         {"    0(0x0000)|   16(0x0010)    21(0x0015)", "    2(0x0002)|    0(0x0000)     5(0x0005)"},
         2},
        {"ChangeDecrease",
         3,
         5,
         0,
         0,
         1,
         "\x15\x03\xff"s,
         "\x10\xfe\xfa"s,
         {A, "から", B, "に、  -5(0x05減)変化しているオフセットを検索します。"},
         {"    0(0x0000)|   21(0x0015)    16(0x0010)", "    2(0x0002)|  255(0x00ff)   250(0x00fa)"},
         2},
        {"ChangeByZeroIsMatch",
         3,
         0,
         0,
         0,
         1,
         "ab",
         "ac",
         {A, "から", B, "に、   0(0x00減)変化しているオフセットを検索します。"},
         {"    0(0x0000)|   97(0x0061)    97(0x0061)"},
         2},
        {"ChangeBy255",
         3,
         255,
         0,
         0,
         0,
         "\x00\x01\xff"s,
         "\xff\xff\x00"s,
         {A, "から", B, "に、 255(0xff増)変化しているオフセットを検索します。"},
         {"    0(0x0000)|    0(0x0000)   255(0x00ff)"},
         2},
        {"DifferenceIgnoresLongerTail",
         4,
         0,
         0,
         0,
         0,
         "abcX",
         "abd",
         {A, B, "が、一致しないオフセットを検索します。"},
         {"    2(0x0002)|   99(0x0063)   100(0x0064)"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = Run(c.mode, c.a, c.b, c.valueA, c.valueB, c.target, c.sign);
        EXPECT_EQ(m_result.status, SearchStatus::Finished);
        std::vector<std::string> expected;
        for (const std::string& line : c.description) {
            expected.push_back(line == A ? PathA() : line == B ? PathB() : line);
        }
        expected.push_back("Sun Mar 07 09:05:03 1999");
        expected.push_back("---------------開始---------------");
        expected.push_back(c.columns == 1 ? "   オフセット|   ファイルＡ  "
                                          : "   オフセット|   ファイルＡ    ファイルＢ");
        expected.insert(expected.end(), c.matches.begin(), c.matches.end());
        expected.push_back("---------------終了---------------");
        expected.push_back("");
        EXPECT_EQ(lines, SjisLines(expected));
        EXPECT_TRUE(m_sink.messages.empty());
    }
}

TEST_F(SearchTest, EmptyFilesGiveHeadingAndEndOnly)
{
    const std::vector<std::string> lines = Run(4, "", "");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], Sjis("---------------終了---------------"));
    EXPECT_EQ(lines[7], "");
}

TEST_F(SearchTest, TimestampWritesTheDayWithALeadingZero)
{
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 7;
    time.tm_wday = 1;
    time.tm_hour = 23;
    time.tm_min = 0;
    time.tm_sec = 59;
    EXPECT_EQ(TimestampLine(time), "Mon Dec 07 23:00:59 2026");
}

TEST_F(SearchTest, OffsetsWidenPastFourHexAndFiveDecimalDigits)
{
    std::string a(100001, 'x'), b(100001, 'x');
    for (std::size_t offset : {65535u, 65536u, 99999u, 100000u}) a[offset] = 'A';
    const std::vector<std::string> lines = Run(0, a, b, 'A');
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5], "65535(0xffff)|   65(0x0041)");
    EXPECT_EQ(lines[6], "65536(0x10000)|   65(0x0041)");
    EXPECT_EQ(lines[7], "99999(0x1869f)|   65(0x0041)");
    EXPECT_EQ(lines[8], "100000(0x186a0)|   65(0x0041)");
}

// Sparse files: `truncate` semantics make 4 GiB without using the disk.
TEST_F(SearchTest, OffsetsBeyondFourGibibytesPrintInFull)
{
    const std::string a = m_dir.File("big-a"), b = m_dir.File("big-b");
    constexpr off_t kOffset = off_t{1} << 32;
    for (const std::string& path : {a, b}) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, path == a ? "\x01" : "\x02", 1, kOffset), 1);
        ::close(fd);
    }
    ASSERT_EQ(Search(MakeRequest({a, b}, 4)).status, SearchStatus::Finished);
    const std::vector<std::string> lines = Lines(m_report);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6], "4294967296(0x100000000)|    1(0x0001)     2(0x0002)");
}

TEST_F(SearchTest, FilesThatCannotBeOpenedLeaveTheReportEmpty)
{
    const std::string file = m_dir.Write("file", "abc");
    const std::string fifo = m_dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string dir = m_dir.Path().string();
    struct Case {
        const char* name;
        int mode, target;
        std::string a, b;
        std::vector<std::string> messages;
        FileSlot failed;
        std::error_code error;
    };
    const std::vector<Case> cases = {
        {"BothMissingTellsOnlyA",
         2,
         0,
         "",
         "/nonexistent/b",
         {"ﾌｧｲﾙＡが開けません。"},
         FileSlot::A,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"BMissing",
         1,
         0,
         file,
         m_dir.File("missing"),
         {"ﾌｧｲﾙＢが開けません。"},
         FileSlot::B,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"DirectoryAsA",
         4,
         0,
         dir,
         file,
         {"ﾌｧｲﾙＡが開けません。"},
         FileSlot::A,
         std::make_error_code(std::errc::is_a_directory)},
        {"FifoAsADoesNotBlock",
         3,
         0,
         fifo,
         file,
         {"ﾌｧｲﾙＡが開けません。"},
         FileSlot::A,
         SearchError::NotARegularFile},
        {"DeviceAsB",
         4,
         0,
         file,
         "/dev/zero",
         {"ﾌｧｲﾙＢが開けません。"},
         FileSlot::B,
         SearchError::NotARegularFile},
        {"ValueOnBWithBMissing",
         0,
         1,
         file,
         "",
         {"ﾌｧｲﾙＢが開けません。"},
         FileSlot::B,
         std::make_error_code(std::errc::no_such_file_or_directory)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sink.messages.clear();
        const SearchResult result = Search(MakeRequest({c.a, c.b}, c.mode, 0, 0, c.target));
        EXPECT_EQ(result.status, SearchStatus::NotOpened);
        EXPECT_EQ(result.input, static_cast<std::size_t>(c.failed));
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(m_report.LineCount(), 0u);
        EXPECT_EQ(m_sink.messages, SjisLines(c.messages));
    }
}

TEST_F(SearchTest, ValueSearchOnBIgnoresAMissingFileA)
{
    EXPECT_EQ(Search(MakeRequest({"", m_dir.Write("b", "zz")}, 0, 'z', 0, 1)).status, SearchStatus::Finished);
    EXPECT_EQ(m_report.LineCount(), 9u);
    EXPECT_TRUE(m_sink.messages.empty());
}

// A clock that shrinks a file when the timestamp is taken: after the lengths
// were read and before the scan starts.
class ShrinkingClock final : public Clock {
public:
    ShrinkingClock(std::string path, off_t size) : m_path(std::move(path)), m_size(size) {}
    std::tm LocalNow() const override
    {
        if (::truncate(m_path.c_str(), m_size) != 0) ADD_FAILURE() << "truncate failed";
        return FixedClock().LocalNow();
    }

private:
    std::string m_path;
    off_t m_size;
};

// Each block is read in two parts (by the read-ahead thread and by the
// scanning one), so the cuts fall in either part, in the first block and a
// later one, and in a search of one block.
TEST_F(SearchTest, AFileThatShrinksKeepsEarlierMatchesAndLacksTheEnd)
{
    constexpr std::size_t kBlock = BlockReader::kBlockSize;
    struct Case {
        std::size_t size;
        std::size_t cut;
    };
    const Case cases[] = {
        {600 * 1024, 300 * 1024},          // one block, first part
        {600 * 1024, 590 * 1024},          // one block, last part
        {5 * kBlock / 2, kBlock / 4},      // first block, first part
        {5 * kBlock / 2, kBlock - 100},    // first block, last part
        {5 * kBlock / 2, kBlock},          // at a block's edge
        {5 * kBlock / 2, kBlock + 4096},   // second block, first part
        {5 * kBlock / 2, 2 * kBlock - 1},  // second block, last part
    };
    std::vector<std::size_t> differences;
    for (std::size_t offset = 10; offset < 3 * kBlock; offset += 4093) differences.push_back(offset);
    char fill = 'w';
    for (const Case& c : cases) {
        const auto kept = static_cast<std::size_t>(std::count_if(
            differences.begin(), differences.end(), [&](std::size_t offset) { return offset < c.cut; }));
        for (int shrinking : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << "size " << c.size << " cut " << c.cut << " file " << shrinking);
            // Bytes unlike the last search's, which the reading memory still
            // holds: a block that took them for the cut file's shows at once.
            fill = fill == 'w' ? 'x' : 'w';
            std::string a(c.size, fill), b(c.size, fill);
            for (std::size_t offset : differences) {
                if (offset < c.size) b[offset] = 'y';
            }
            const std::array<std::string, 2> paths = {m_dir.Write("a", a), m_dir.Write("b", b)};
            m_sink.messages.clear();
            ShrinkingClock clock(paths[shrinking], static_cast<off_t>(c.cut));
            const SearchResult result = Search(MakeRequest(paths, 4), &clock);
            EXPECT_EQ(result.status, SearchStatus::ReadFailed);
            EXPECT_EQ(result.input, static_cast<std::size_t>(shrinking ? FileSlot::B : FileSlot::A));
            EXPECT_EQ(result.error, SearchError::EndedEarly);
            const std::vector<std::string> lines = Lines(m_report);
            // Two paths, sentence, timestamp, start, header, the matches before the cut.
            ASSERT_EQ(lines.size(), 6 + kept);
            EXPECT_EQ(std::stoull(lines.back()), differences[kept - 1]);
            EXPECT_EQ(m_sink.messages,
                      SjisLines({shrinking ? "ﾌｧｲﾙＢが読み込めません。" : "ﾌｧｲﾙＡが読み込めません。"}));
        }
    }
}

// The windows' names run the same search on the default searcher, over
// SearchPaths and SignFlag.
TEST_F(SearchTest, WindowNamesRunTheDefaultSearcher)
{
    const DefaultSearcherScope scope({.messages = &m_sink, .clock = &m_clock});
    SearchPaths = {m_dir.Write("a", "\x15\x10"), m_dir.Write("b", "\x10\x10")};
    SignFlag = 1;
    ClearReport();
    EXPECT_EQ(RunSearch(3, 5, 0, 0), SearchStatus::Finished);
    const std::vector<std::string> fromWindows = Lines(SearchReport());
    ASSERT_EQ(fromWindows.size(), 10u);
    EXPECT_EQ(fromWindows[3], Sjis("に、  -5(0x05減)変化しているオフセットを検索します。"));
    EXPECT_EQ(fromWindows[7], "    0(0x0000)|   21(0x0015)    16(0x0010)");
    std::ignore = Search(MakeRequest(SearchPaths, 3, 5, 0, 0, 1));
    EXPECT_EQ(fromWindows, Lines(m_report));
    ClearReport();
    EXPECT_EQ(RunSearch(5, 0, 0, 0), SearchStatus::NotOpened) << "no such tab";
    EXPECT_EQ(SearchReport().LineCount(), 0u);
    SearchPaths[1] = m_dir.File("missing");
    EXPECT_FALSE(OpenSearchFiles(kMaskA | kMaskB));
    EXPECT_TRUE(SearchFiles[0].IsOpen());
    CloseSearchFiles();
    EXPECT_FALSE(SearchFiles[0].IsOpen());
    EXPECT_EQ(m_sink.messages, SjisLines({"ﾌｧｲﾙＢが開けません。"}));
    SignFlag = 0;
    SearchPaths = {};
}

TEST_F(SearchTest, PathsAreConvertedToCp932AndHaveNoLengthBound)
{
    std::filesystem::path deep = m_dir.Path();
    while (deep.string().size() < 3800) deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const std::string name = (deep / "データü.bin").string();
    ASSERT_GT(name.size(), 3800u);
    {
        std::ofstream(name, std::ios::binary) << "q";
    }
    EXPECT_EQ(Search(MakeRequest({name, ""}, 0, 'q')).status, SearchStatus::Finished);
    EXPECT_EQ(m_report.Line(0), deep.string() + "/" + "\x83\x66\x81\x5b\x83\x5e?.bin");
    EXPECT_EQ(m_report.Line(5), "    0(0x0000)|  113(0x0071)");
}

// A file of the kernel's reads as 0 bytes whatever it holds: it is read to
// its end, and the search is a finished one.
TEST_F(SearchTest, KernelFilesAreReadToTheirEnd)
{
    const std::string version = testing::ReadFile("/proc/version");
    ASSERT_GT(version.size(), 10u);
    std::string changed = version;
    changed[3] = static_cast<char>(changed[3] ^ 0x20);
    changed += "longer than the kernel's file";
    const SearchResult result = Search(MakeRequest({"/proc/version", m_dir.Write("copy", changed)}, 4));
    EXPECT_EQ(result.status, SearchStatus::Finished);
    const std::vector<std::string> lines = Lines(m_report);
    ASSERT_EQ(lines.size(), 9u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "    3(0x0003)|%5u(0x%04x) %5u(0x%04x)", version[3] & 0xFF,
                  version[3] & 0xFF, changed[3] & 0xFF, changed[3] & 0xFF);
    EXPECT_EQ(lines[6], expected);

    std::size_t spaces = 0;
    for (char c : version) spaces += c == ' ';
    ASSERT_EQ(Search(MakeRequest({"/proc/version", ""}, 0, ' ')).status, SearchStatus::Finished);
    EXPECT_EQ(m_report.LineCount(), 7 + spaces);
}

// The process's address space in use now, in bytes.
std::uint64_t AddressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// What a search does when memory runs out for real: a child process under an
// address-space limit fills a report with every offset of two unrelated
// files. With a temporary folder, the records go there and the search ends;
// without one, the search stops cleanly, keeps its lines, lacks its end and
// says why. The child's exit status tells the test what it saw.
TEST_F(SearchTest, AReportOutOfMemoryStopsTheSearchCleanly)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space for its shadow,
    // so no limit can be set here; the build without it runs this test.
    GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#endif
    std::string a(32 << 20, '\0'), b(32 << 20, '\0');
    std::mt19937 random(17);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<char>(random());
        b[i] = static_cast<char>(a[i] ^ (1 + random() % 255));  // differs everywhere
    }
    const std::array<std::string, 2> paths = {m_dir.Write("a", a), m_dir.Write("b", b)};
    a.clear();
    b.clear();
    const std::string reportFull = Sjis("結果が多すぎるため、検索を中断しました。");
    for (const bool withFolder : {true, false}) {
        SCOPED_TRACE(withFolder ? "temporary folder" : "no temporary folder");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("TMPDIR", withFolder ? m_dir.Path().c_str() : "/nonexistent", 1);
            const rlimit limit{AddressSpaceInUse() + (48 << 20), RLIM_INFINITY};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
            RecordingSink sink;
            Report report(std::uint64_t{1} << 40);  // no budget: memory until it runs out
            Searcher searcher({.report = &report, .messages = &sink, .clock = &m_clock});
            const SearchResult result = searcher.Run(MakeRequest(paths, 4));
            if (withFolder) ::_exit(result.Finished() && report.MatchFileBytes() > 0 ? 0 : 11);
            if (result.status != SearchStatus::OutputFailed || result.error != SearchError::ReportFull)
                ::_exit(12);
            if (sink.messages != std::vector<std::string>{Sjis("結果が多すぎるため、検索を中断しました。")})
                ::_exit(13);
            if (report.LineCount() < 1000000) ::_exit(14);
            if (report.Line(report.LineCount() - 1).find("(0x") == std::string::npos)
                ::_exit(15);  // a match line
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A sink that takes no more ends the search at the call it refused: the lines
// it took stay, without the end marker or the closing line, and a report
// that is full or memory that ran out is told once (a failed write is its
// owner's to tell). Both kinds of search, at each place a sink can refuse.
TEST_F(SearchTest, ASinkThatTakesNoMoreStopsTheSearchWhereItRefused)
{
    // Three blocks of a difference search, each with matches: calls 0-5 are
    // the heading's lines, 6 begins the run, 7-9 are the blocks, 10 the end
    // marker and 11 the closing line. A tracking search of two snapshots:
    // 0-7 the heading, 8 begins the run, 9-11 the blocks, 12 the end marker.
    std::string a(3 * BlockReader::kBlockSize, 'a'), b = a;
    for (std::size_t block = 0; block < 3; ++block) b[block * BlockReader::kBlockSize + 5] = 'b';
    const std::array<std::string, 2> paths = {m_dir.Write("a", a), m_dir.Write("b", b)};
    TrackRequest track;
    track.paths = {paths[0], paths[1]};
    track.query.type = ValueType::U8;
    track.query.conditions = {ParseCondition("=97", ValueType::U8, true).condition,
                              ParseCondition("+1", ValueType::U8, false).condition};

    const std::string full = Sjis("結果が多すぎるため、検索を中断しました。");
    const std::string noMemory = Sjis("メモリが足りないため、検索を中断しました。");
    struct Case {
        const char* name;
        bool tracking;
        std::size_t failAt;
        std::error_code error;
        std::vector<std::string> told;
        std::uint64_t linesKept;  // heading lines and matches taken before the refusal
    };
    const std::vector<Case> cases = {
        {"FirstHeadingLine", false, 0, SearchError::ReportFull, {full}, 0},
        {"MatchRun", false, 6, std::make_error_code(std::errc::not_enough_memory), {noMemory}, 6},
        {"SecondBlock", false, 8, SearchError::ReportFull, {full}, 7},
        {"SecondBlockWriteFailed", false, 8, std::make_error_code(std::errc::io_error), {}, 7},
        {"EndMarker", false, 10, SearchError::ReportFull, {full}, 9},
        {"ClosingLine", false, 11, SearchError::ReportFull, {full}, 10},
        {"TrackValueRun", true, 8, SearchError::ReportFull, {full}, 8},
        {"TrackThirdBlock", true, 11, SearchError::ReportFull, {full}, 10},
        {"TrackClosingLine", true, 13, std::make_error_code(std::errc::not_enough_memory), {noMemory}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        testing::FailingSink failing(report, c.failAt, c.error);
        RecordingSink told;
        Searcher searcher({.report = &failing, .messages = &told, .clock = &m_clock});
        const SearchResult result = c.tracking ? searcher.Run(track) : searcher.Run(MakeRequest(paths, 4));
        EXPECT_EQ(result.status, SearchStatus::OutputFailed);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.input);
        EXPECT_EQ(failing.Calls(), c.failAt + 1) << "the search went on past the refusal";
        EXPECT_EQ(told.messages, c.told);
        EXPECT_EQ(report.LineCount(), c.linesKept);
    }
}

// A path line is one line whatever the name holds: a line feed, a carriage
// return or a byte that is no UTF-8 each become one "?".
TEST_F(SearchTest, PathLinesKeepTheirNamesOnOneLine)
{
    const std::string name = m_dir.Write("caf\xe9\n_r\report\x01.bin", "q");
    ASSERT_EQ(Search(MakeRequest({name, ""}, 0, 'q')).status, SearchStatus::Finished);
    EXPECT_EQ(m_report.Line(0), m_dir.Path().string() + "/caf??_r?eport?.bin");
    EXPECT_EQ(m_report.LineCount(), 8u);
}

}  // namespace
}  // namespace quarnel
