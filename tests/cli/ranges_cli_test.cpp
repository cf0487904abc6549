// quarnel-cli ranges as a script uses it: the report, the CSV and the JSON
// read back and held against ranges worked out here from the rules, its
// usage errors, and what it leaves of an output file when it cannot finish.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/support/test_support.h"

namespace {

using quarnel::testing::AsATerminalShowsIt;
using quarnel::testing::ReadFile;
using quarnel::testing::SizeOf;
using quarnel::testing::Sjis;
using quarnel::testing::StartCli;
using quarnel::testing::TempDir;
using quarnel::testing::WaitUntil;

using Result = quarnel::testing::CliResult;

// Starts quarnel-cli in dir with args, waits for it to end, and returns its result; every test
// except the cut-short one runs the CLI through here.
Result RunCli(const TempDir& dir, std::vector<std::string> args)
{
    return quarnel::testing::WaitForCli(dir, StartCli(dir, std::move(args)));
}

// A range as the CSV and the JSON give it.
struct Range {
    // The CSV and JSON field order; the defaulted == compares all five fields, so a wrong kind or
    // length fails as surely as a wrong offset.
    std::uint64_t start = 0, end = 0, length = 0, differing = 0;
    std::string kind;
    friend bool operator==(const Range&, const Range&) = default;
};

// Lets gtest print a Range in CSV field order when an EXPECT_EQ on ranges fails.
std::ostream& operator<<(std::ostream& out, const Range& range)
{
    return out << range.start << "," << range.end << "," << range.length << "," << range.differing << ","
               << range.kind;
}

// The ranges by the rules, offset by offset.
std::vector<Range> Reference(const std::string& a, const std::string& b, std::uint64_t gap)
{
    std::vector<Range> ranges;
    // Only offsets below the shorter length are compared byte by byte; any tail of the longer file
    // becomes one separate range after the loop.
    const std::uint64_t common = std::min(a.size(), b.size());
    for (std::uint64_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        // i - end - 1 counts the equal bytes since the last differing one, and i is always past
        // end, so this cannot wrap. With gap 3, differing bytes at 7 and 9 have one equal byte
        // between them and merge into 7..9 with differing 2. At 0 and 7 there are six equal bytes,
        // so two ranges.
        if (!ranges.empty() && i - ranges.back().end - 1 <= gap) {
            ranges.back().end = i;
            ++ranges.back().differing;
        } else {
            // A new range starts at one byte; length is left 0 here and filled in once all merging
            // is done.
            ranges.push_back({i, i, 0, 1, "changed"});
        }
    }
    if (a.size() != b.size()) {
        const std::uint64_t longer = std::max(a.size(), b.size());
        // The tail is never merged into a preceding changed range, even when they touch, and every
        // byte of it counts as differing. For "ABCDEFGHIJ" against "ABxDEFGHIJKL" this adds
        // 10..11, only_b, differing 2, after 2..2 changed.
        ranges.push_back({common, longer - 1, 0, longer - common, a.size() > b.size() ? "only_a" : "only_b"});
    }
    // Derived last so merges only have to move end: range 7..9 gets length 3.
    for (Range& range : ranges) range.length = range.end - range.start + 1;
    return ranges;
}

// Cuts text into lines that must each end in CR LF. Empty text gives no lines; a trailing piece
// without CR LF fails the test and is dropped.
std::vector<std::string> SplitCrlf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// An output with no lines fails here, and so does one with a header and no ranges under it.
std::vector<Range> ParseCsv(const std::string& csv)
{
    std::vector<std::string> lines = SplitCrlf(csv);
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return {};
    EXPECT_EQ(lines.front(), "start,end,length,differing,kind");
    std::vector<Range> ranges;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        Range range;
        // Holds a kind of up to 15 characters plus the terminator, as %15s limits it.
        char kind[16] = {};
        const int fields = std::sscanf(lines[i].c_str(), "%lu,%lu,%lu,%lu,%15s", &range.start, &range.end,
                                       &range.length, &range.differing, kind);
        // A line that yields fewer than five fields still adds its partly read range, so the
        // comparison with the expected ranges fails as well.
        EXPECT_EQ(fields, 5) << lines[i];
        range.kind = kind;
        ranges.push_back(range);
    }
    return ranges;
}

// Just enough JSON to read the output back and to refuse what is no JSON:
// values of any kind, numbers kept as their text.
class JsonReader {
public:
    // Only views the text, so the text must outlive the reader; ParseJson's temporary reader ends
    // within the statement that made it.
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // The whole text as one array of flat objects; none when it is not valid JSON.
    std::optional<std::vector<std::map<std::string, std::string>>> ArrayOfObjects()
    {
        std::vector<std::map<std::string, std::string>> objects;
        Blank();
        if (!Take('[')) return std::nullopt;
        Blank();
        // "[]" is accepted as no objects. After each comma another object must follow, so a
        // trailing comma is refused.
        if (!Take(']')) {
            do {
                Blank();
                std::map<std::string, std::string> object;
                if (!Object(object)) return std::nullopt;
                objects.push_back(object);
                Blank();
            } while (Take(','));
            // An array left without its closing bracket, as a search cut short leaves it, fails
            // here.
            if (!Take(']')) return std::nullopt;
        }
        Blank();
        // Anything but whitespace after the array makes the whole text invalid.
        if (m_at != m_text.size()) return std::nullopt;
        return objects;
    }

private:
    // Reads one flat object into the map. Values may only be strings or unsigned integers, so
    // nested objects, arrays, true, false and null are all refused.
    bool Object(std::map<std::string, std::string>& object)
    {
        if (!Take('{')) return false;
        Blank();
        if (Take('}')) return true;
        do {
            Blank();
            std::string key, value;
            if (!String(key)) return false;
            Blank();
            if (!Take(':')) return false;
            Blank();
            // String values keep their quotes in the map, so ParseJson can tell "5" from 5.
            if (m_at < m_text.size() && m_text[m_at] == '"') {
                if (!String(value)) return false;
                value = "\"" + value + "\"";
            } else if (!Number(value)) {
                return false;
            }
            // A repeated key makes the object invalid rather than overwriting the first value.
            if (object.count(key)) return false;
            object[key] = value;
            Blank();
        } while (Take(','));
        return Take('}');
    }
    // Takes no escapes and no raw control characters, so a string containing either is refused
    // rather than unescaped.
    bool String(std::string& out)
    {
        if (!Take('"')) return false;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            if (m_text[m_at] == '\\' || static_cast<unsigned char>(m_text[m_at]) < 0x20) return false;
            out += m_text[m_at++];
        }
        return Take('"');
    }
    bool Number(std::string& out)
    {
        // An integer: no sign, no leading zero but for 0 itself.
        const std::size_t from = m_at;
        while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
        out = std::string(m_text.substr(from, m_at - from));
        // An empty run of digits, or "007", is refused; "0" alone is accepted.
        return !out.empty() && (out == "0" || out[0] != '0');
    }
    // Skips the four whitespace characters JSON allows between tokens.
    void Blank()
    {
        while (m_at < m_text.size() &&
               std::string_view(" \t\r\n").find(m_text[m_at]) != std::string_view::npos)
            ++m_at;
    }
    // Consumes the next character only when it matches, so a failed Take leaves the position for
    // another attempt.
    bool Take(char c)
    {
        if (m_at >= m_text.size() || m_text[m_at] != c) return false;
        ++m_at;
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// Every object must hold exactly the five range keys. map::at throws for a missing key, and stoull
// throws for a number written as a quoted string; either fails the test.
std::vector<Range> ParseJson(const std::string& json)
{
    const std::optional<std::vector<std::map<std::string, std::string>>> objects =
        JsonReader(json).ArrayOfObjects();
    EXPECT_TRUE(objects) << "not JSON: " << json.substr(0, 200);
    std::vector<Range> ranges;
    if (!objects) return ranges;
    for (const auto& object : *objects) {
        EXPECT_EQ(object.size(), 5u);
        const auto number = [&](const char* key) { return std::stoull(object.at(key)); };
        const std::string kind = object.at("kind");
        // Strips the quotes kept by Object from the kind.
        ranges.push_back({number("start"), number("end"), number("length"), number("differing"),
                          kind.substr(1, kind.size() - 2)});
    }
    return ranges;
}

// Repeatable pseudo-random bytes: each byte is the top byte of a 32-bit state, advanced by a
// multiply-and-add, so the same size and seed always give the same string.
std::string Bytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Flips two bits of each listed byte, so each one surely differs from before; every offset must be
// below the size.
std::string Changed(std::string bytes, std::initializer_list<std::size_t> offsets)
{
    // Written back as char so the byte keeps its place and the string its length.
    for (std::size_t offset : offsets) bytes[offset] = static_cast<char>(bytes[offset] ^ 0x11);
    return bytes;
}

// The report's head and tail are checked byte for byte, but its middle is not, as it carries a
// timestamp. Its rows show eight bytes from each range's start for each file, with -- past a
// file's end.
TEST(RangesCli, TheReportIsTheResultsFilesBytes)
{
    TempDir dir;
    // One byte differs at offset 2, and B is two bytes longer, which gives the two ranges and
    // three differing bytes of the summary.
    const std::string a = dir.Write("a", "ABCDEFGHIJ"), b = dir.Write("b", "ABxDEFGHIJKL");
    const Result result = RunCli(dir, {"ranges", a, b});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string tail =
        Sjis(
            "---------------開始---------------\r\n"
            "         開始          終了|      長さ     相違数|ファイルＡ             |ファイルＢ\r\n") +
        "    2(0x0002)-    2(0x0002)|         1          1|43 44 45 46 47 48 49 4a|78 44 45 46 47 48 49 "
        "4a\r\n"
        "   10(0x000a)-   11(0x000b)|         2          2|-- -- -- -- -- -- -- --|4b 4c -- -- -- -- -- "
        "--\r\n" +
        Sjis("---------------終了---------------\r\n相違範囲 2 個、相違バイト 3 個\r\n");
    // Guards the substr below, which would throw if the output were shorter than the tail.
    ASSERT_GE(result.out.size(), tail.size());
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
    // The report opens with the two paths, each ending in CR LF; the 4 counts those two CR LF
    // pairs.
    EXPECT_EQ(result.out.substr(0, a.size() + b.size() + 4), a + "\r\n" + b + "\r\n");
    const std::string sentence = Sjis("が、一致しない範囲を検索します（結合間隔 0 バイト）。\r\n");
    EXPECT_EQ(result.out.substr(a.size() + b.size() + 4, sentence.size()), sentence);

    // --utf8 changes the encoding and ends lines with LF alone. The gap is given in hex and shown
    // in decimal.
    const Result utf8 = RunCli(dir, {"ranges", "--utf8", "--merge-gap=0x10", a, b});
    EXPECT_EQ(utf8.status, 0);
    EXPECT_NE(utf8.out.find("\nが、一致しない範囲を検索します（結合間隔 16 バイト）。\n"), std::string::npos);
    EXPECT_NE(utf8.out.find("\n相違範囲 2 個、相違バイト 3 個\n"), std::string::npos);
}

// The CSV and the JSON hold every range, whatever their number, across the
// read's block edges and with files of unequal length.
TEST(RangesCli, CsvAndJsonReadBackAsTheRangesOfTheRules)
{
    TempDir dir;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // Just over 2 MiB, so the changed offsets can sit on both sides of the 1 MiB and 2 MiB marks.
    const std::string base = Bytes(2 * kMiB + 300, 1);
    struct Pair {
        const char* name;
        std::string a, b;
    };
    // The pairs cover equal files, two empty files (no ranges), an empty A (only_b 0..2), and, in
    // ManyRanges, two unrelated random files one byte apart in length. In BlockEdgesAndALongerA at
    // gap 0, kMiB-2..kMiB is one range; at gap 3 it takes in kMiB+3 too, with length 6 and
    // differing 4. A's last 298 bytes are only_a.
    const std::vector<Pair> pairs = {
        {"Equal", "same bytes", "same bytes"},
        {"BothEmpty", "", ""},
        {"AEmpty", "", "abc"},
        {"BlockEdgesAndALongerA", base,
         Changed(base, {0, 7, 9, kMiB - 2, kMiB - 1, kMiB, kMiB + 3, 2 * kMiB + 1}).substr(0, 2 * kMiB + 2)},
        {"ManyRanges", Bytes(100000, 2), Bytes(100000, 3) + "x"},
    };
    for (const Pair& pair : pairs) {
        const std::string a = dir.Write("a", pair.a), b = dir.Write("b", pair.b);
        for (const char* gap : {"0", "3", "0x100"}) {
            SCOPED_TRACE(::testing::Message() << pair.name << " gap " << gap);
            // Base 0 reads "0x100" as 256, the same value the CLI takes from the same text.
            const std::vector<Range> expected = Reference(pair.a, pair.b, std::stoull(gap, nullptr, 0));
            const Result csv = RunCli(dir, {"ranges", "--csv", "--merge-gap", gap, a, b});
            EXPECT_EQ(csv.status, 0);
            EXPECT_EQ(ParseCsv(csv.out), expected);
            const Result json = RunCli(dir, {"ranges", "--json", "--merge-gap", gap, a, b});
            EXPECT_EQ(json.status, 0);
            EXPECT_EQ(ParseJson(json.out), expected);
        }
    }
}

// Each case must exit with status 2, print nothing on standard output, and start standard error
// with the message, followed by the usage.
TEST(RangesCli, UsageErrors)
{
    TempDir dir;
    const std::string a = dir.Write("a", "x"), b = dir.Write("b", "y");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"NegativeGap",
         {"ranges", "--merge-gap", "-1", a, b},
         "--merge-gap takes a number of 0 or more, not -1"},
        {"GapNoNumber",
         {"ranges", "--merge-gap=ten", a, b},
         "--merge-gap takes a number of 0 or more, not ten"},
        {"GapEmpty", {"ranges", "--merge-gap=", a, b}, "--merge-gap takes a number of 0 or more, not "},
        {"GapFraction",
         {"ranges", "--merge-gap", "1.5", a, b},
         "--merge-gap takes a number of 0 or more, not 1.5"},
        {"GapPastSixtyFourBits",
         {"ranges", "--merge-gap", "18446744073709551616", a, b},
         "--merge-gap takes a number of 0 or more, not 18446744073709551616"},
        {"GapWithoutValue", {"ranges", a, b, "--merge-gap"}, "--merge-gap needs a value"},
        {"CsvAndJson", {"ranges", "--csv", "--json", a, b}, "--csv and --json cannot be given together"},
        {"OneFile", {"ranges", a}, "ranges needs FILE_A and FILE_B"},
        {"ThreeFiles", {"ranges", a, b, a}, "ranges needs FILE_A and FILE_B"},
        {"UnknownOption", {"ranges", "--fast", a, b}, "unknown argument: --fast"},
        {"ValueOnAFlag", {"ranges", "--csv=yes", a, b}, "unknown argument: --csv=yes"},
        {"EmptyOutputName", {"ranges", "-o", "", a, b}, "-o needs a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunCli(dir, c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // Only the first line of standard error is compared with the message; the usage check
        // follows.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "quarnel-cli: " + std::string(c.message));
        EXPECT_NE(result.err.find("quarnel-cli ranges [--merge-gap N]"), std::string::npos)
            << "the usage follows";
    }
    // The largest gap is a number like any other; a file named like an
    // option follows "--".
    const std::string dashed = dir.Write("-b", "y");
    // The largest 64-bit value is accepted. "x" against "y" gives the one range 0..0.
    const Result largest =
        RunCli(dir, {"ranges", "--csv", "--merge-gap", "18446744073709551615", "--", a, dashed});
    EXPECT_EQ(largest.status, 0);
    EXPECT_EQ(largest.out, "start,end,length,differing,kind\r\n0,0,1,1,changed\r\n");
}

// Failures to open or write exit with status 1 and give two lines: a line naming which file
// failed, then the path with the system's reason.
TEST(RangesCli, FailuresNameTheFileAndTheReason)
{
    TempDir dir;
    const std::string a = dir.Write("a", "abc"), missing = dir.File("missing");
    const Result noB = RunCli(dir, {"ranges", a, missing});
    EXPECT_EQ(noB.status, 1);
    EXPECT_EQ(noB.out, "");
    EXPECT_EQ(noB.err, "ﾌｧｲﾙＢが開けません。\nquarnel-cli: " + missing + ": No such file or directory\n");
    const Result folderA = RunCli(dir, {"ranges", "--json", dir.Path().string(), a});
    EXPECT_EQ(folderA.status, 1);
    EXPECT_EQ(folderA.out, "") << "no JSON begun for a search that never began";
    EXPECT_EQ(folderA.err,
              "ﾌｧｲﾙＡが開けません。\nquarnel-cli: " + dir.Path().string() + ": Is a directory\n");
    const std::string nowhere = dir.File("no/such/folder/out.csv");
    // A and B are the same file here, so the failure can only come from the output path.
    const Result unwritable = RunCli(dir, {"ranges", "--csv", "-o", nowhere, a, a});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
              "ﾌｧｲﾙが保存できません。\nquarnel-cli: " + nowhere + ": No such file or directory\n");
    // Writes to /dev/full fail with ENOSPC, so this reaches the error path of writing rather than
    // of opening.
    const Result full = RunCli(dir, {"ranges", "-o", "/dev/full", a, a});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "ﾌｧｲﾙが保存できません。\nquarnel-cli: /dev/full: No space left on device\n");
}

// A report with its timestamp, the line after the two paths and the
// sentence, left out: two runs a second apart do not share it.
std::string WithoutTimestamp(const std::string& report)
{
    // Steps to the start of the fourth line; for "p\nq\ns\nT\nrest" at ends as 6.
    std::size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; ++line) {
        at = report.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    const std::size_t end = at == std::string::npos ? at : report.find('\n', at);
    // Cuts the fourth line's text but keeps its newline: the example gives "p\nq\ns\n\nrest". Any
    // text with fewer than four newlines comes back unchanged.
    return end == std::string::npos ? report : report.substr(0, at) + report.substr(end);
}

// -o replaces a file with the bytes standard output would get; a file with a
// second name is written in place, whole, and stays one file.
TEST(RangesCli, AnOutputFileHoldsWhatStandardOutputWouldGet)
{
    TempDir dir;
    const std::string a = dir.Write("a", Bytes(5000, 4)), b = dir.Write("b", Bytes(4000, 5));
    for (const char* form : {"--csv", "--json", "--utf8"}) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(::testing::Message() << form << (linked ? " in place" : " replaced"));
            const Result shown = RunCli(dir, {"ranges", form, a, b});
            ASSERT_EQ(shown.status, 0);
            // The old file is longer than any output, so bytes left over from it would show in the
            // comparison.
            const std::string out = dir.Write("out", std::string(200000, 'o'));
            std::filesystem::remove(dir.File("link"));
            // Both names must read the new output afterwards, which holds only if the file is
            // written through rather than swapped for a new one.
            if (linked) std::filesystem::create_hard_link(out, dir.File("link"));
            const Result saved = RunCli(dir, {"ranges", form, "-o", out, a, b});
            EXPECT_EQ(saved.status, 0);
            EXPECT_EQ(saved.out, "");
            // The CSV and the JSON have no timestamp, the report has one.
            const auto same = [&](const std::string& text) {
                // Only the --utf8 report carries a timestamp, so only it is compared without one.
                return std::string(form) == "--utf8" ? WithoutTimestamp(text) : text;
            };
            EXPECT_EQ(same(ReadFile(out)), same(shown.out));
            if (linked) {
                EXPECT_EQ(same(ReadFile(dir.File("link"))), same(shown.out));
            }
        }
    }
}

// Files where every eighth byte differs: a range per eight bytes, so that the
// output grows for a second or more, a block's ranges at a time.
std::pair<std::string, std::string> EveryEighthByteDiffers(const TempDir& dir, std::size_t size)
{
    std::string a = Bytes(size, 6), b = a;
    // Adding 1 always changes the byte, wrapping at the top, so each multiple of 8 differs and the
    // seven bytes after it are equal.
    for (std::size_t i = 0; i < size; i += 8) b[i] = static_cast<char>(b[i] + 1);
    return {dir.Write("a.bin", a), dir.Write("b.bin", b)};
}

// A file that shrinks part-way, or a signal, leaves an -o file as it was
// and nothing beside it; on standard output a JSON cut short stays an open
// array, which no reader takes for a whole answer.
TEST(RangesCli, ASearchCutShortLeavesTheOutputFileAsItWas)
{
    struct Case {
        const char* name;
        const char* form;
        std::string output;  // empty: standard output
        bool hardLinked;
        int signal;  // 0: file B shrinks instead
    };
    const Case cases[] = {
        {"ReportReplacedShrinks", "--utf8", "prev.txt", false, 0},
        {"CsvInPlaceShrinks", "--csv", "prev.csv", true, 0},
        {"JsonToStandardOutputShrinks", "--json", "", false, 0},
        {"ReportReplacedTerminated", "--utf8", "prev.txt", false, SIGTERM},
        {"JsonInPlaceInterrupted", "--json", "prev.json", true, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // 48 MiB gives 6291456 differing bytes, one range each when none merge, so the run lasts
        // long enough to be cut short.
        const auto [a, b] = EveryEighthByteDiffers(dir, std::size_t{48} << 20);
        std::vector<std::string> args = {"ranges", c.form, "--progress"};
        // The only entries allowed in the folder afterwards; stderr and stdout are the files the
        // CLI's output goes to.
        std::vector<std::string> names = {"a.bin", "b.bin", "stderr", "stdout"};
        const std::string old = "the old file\r\n";
        if (!c.output.empty()) {
            args.insert(args.end(), {"-o", dir.Write(c.output, old)});
            names.push_back(c.output);
            if (c.hardLinked) {
                std::filesystem::create_hard_link(dir.File(c.output), dir.File("link"));
                names.push_back("link");
            }
        }
        args.insert(args.end(), {a, b});

        const pid_t pid = StartCli(dir, args);
        // Output on standard error means the search has begun, so the signal or the shrinking
        // lands mid-search.
        WaitUntil(
            pid, [&dir] { return SizeOf(dir.File("stderr")) > 0; }, "progress line");
        if (c.signal != 0) {
            ::kill(pid, c.signal);
        } else {
            // Cuts B to 4096 bytes while it is being read; ASSERT ends the test if the cut fails.
            ASSERT_EQ(::truncate(b.c_str(), 4096), 0);
        }
        const Result result = quarnel::testing::WaitForCli(dir, pid);

        if (c.signal != 0) {
            // A run ended by a signal must report 128 plus the signal's number: 143 for SIGTERM,
            // 130 for SIGINT.
            EXPECT_EQ(result.status, 128 + c.signal);
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(
                AsATerminalShowsIt(result.err),
                (std::vector<std::string>{
                    "ﾌｧｲﾙＢが読み込めません。",
                    "quarnel-cli: " + b + ": File ended before its length (it shrank during the search)",
                    ""}));
        }
        if (c.output.empty()) {
            ASSERT_GT(result.out.size(), 100u);
            // The JSON begun on standard output opens with "[" and CR LF. It must end at a whole
            // object with no closing bracket, which the reader refuses.
            EXPECT_EQ(result.out.substr(0, 3), "[\r\n");
            EXPECT_EQ(result.out.substr(result.out.size() - 1), "}") << "whole objects, the array left open";
            EXPECT_FALSE(JsonReader(result.out).ArrayOfObjects());
        } else {
            EXPECT_EQ(result.out, "");
            const std::string now = ReadFile(dir.File(c.output));
            // Only the size is printed on failure, not a possibly huge content.
            EXPECT_TRUE(now == old) << "it holds " << now.size() << " bytes";
            std::vector<std::string> found;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                found.push_back(entry.path().filename());
            std::sort(found.begin(), found.end());
            std::sort(names.begin(), names.end());
            // Each case has its own TempDir, so any extra name here was left by this run: no
            // temporary file may stay beside the old one.
            EXPECT_EQ(found, names) << "nothing beside the old file";
        }
    }
}

}  // namespace
