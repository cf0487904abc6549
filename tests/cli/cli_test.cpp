// quarnel-cli as a script uses it: its output bytes and its exit statuses.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/support/test_support.h"

namespace {

using quarnel::testing::AsATerminalShowsIt;
using quarnel::testing::BytesWritten;
using quarnel::testing::ReadFile;
using quarnel::testing::SizeOf;
using quarnel::testing::SleepsInOpen;
using quarnel::testing::StartCli;
using quarnel::testing::TempDir;
using quarnel::testing::WaitForExit;
using quarnel::testing::WaitUntil;

using Result = quarnel::testing::CliResult;

Result Wait(const TempDir& dir, pid_t pid)
{
    return quarnel::testing::WaitForCli(dir, pid);
}

Result RunCli(const TempDir& dir, std::vector<std::string> args, const std::vector<std::string>& env = {})
{
    return Wait(dir, StartCli(dir, std::move(args), env));
}

TEST(Cli, WritesTheResultsFileBytesToStandardOutput)
{
    TempDir dir;
    const std::string a = dir.Write("a", "xAyA"), b = dir.Write("b", "zzzB");
    const Result result =
        RunCli(dir, {"--mode", "pair", "-A", a, "-B", b, "--value-a", "$41", "--value-b", "0x42"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string tail =
        "---------------\x8a\x4a\x8e\x6e---------------\r\n"
        "   \x83\x49\x83\x74\x83\x5a\x83\x62\x83\x67|   \x83\x74\x83\x40\x83\x43\x83\x8b\x82\x60"
        "    \x83\x74\x83\x40\x83\x43\x83\x8b\x82\x61\r\n"
        "    3(0x0003)|   65(0x0041)    66(0x0042)\r\n"
        "---------------\x8f\x49\x97\xb9---------------\r\n\r\n";
    ASSERT_GE(result.out.size(), tail.size());
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
    EXPECT_EQ(result.out.substr(0, a.size() + 2), a + "\r\n");
}

TEST(Cli, ModesByIndexSignTargetAndUtf8)
{
    TempDir dir;
    const std::string a = dir.Write("a", "\x15\x10"), b = dir.Write("b", "\x10\x10");
    const Result change =
        RunCli(dir, {"--mode", "3", "-A", a, "-B", b, "--value-a", "5", "--sign", "-", "--utf8"});
    EXPECT_EQ(change.status, 0);
    EXPECT_NE(change.out.find("に、  -5(0x05減)変化しているオフセットを検索します。\n"), std::string::npos);
    EXPECT_NE(change.out.find("\n    0(0x0000)|   21(0x0015)    16(0x0010)\n"), std::string::npos);
    const Result value =
        RunCli(dir, {"--mode", "value", "-B", b, "--target", "B", "--value-a", "16", "--utf8"});
    EXPECT_EQ(value.status, 0);
    EXPECT_EQ(value.out.substr(0, b.size() + 1), b + "\n");
    EXPECT_NE(value.out.find("\n    1(0x0001)|   16(0x0010)\n"), std::string::npos);
}

TEST(Cli, FailuresAndUsageErrors)
{
    TempDir dir;
    const std::string a = dir.Write("a", "ab");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string errStart;
    };
    const std::vector<Case> cases = {
        {"MissingA", {"--mode", "diff", "-A", dir.File("none"), "-B", a}, 1, "ﾌｧｲﾙＡが開けません。\n"},
        {"DirectoryB", {"--mode", "match", "-A", a, "-B", dir.Path().string()}, 1, "ﾌｧｲﾙＢが開けません。\n"},
        {"NoMode", {"-A", a}, 2, "quarnel-cli: --mode is required\n"},
        {"BadMode", {"--mode", "7"}, 2, "quarnel-cli: unknown mode: 7\n"},
        {"ValueOutOfRange", {"--mode", "0", "--value-a", "256"}, 2, "quarnel-cli: --value-a takes a byte"},
        {"ValueNotANumber", {"--mode", "0", "--value-b", "12 "}, 2, "quarnel-cli: --value-b takes a byte"},
        {"MissingValue", {"--mode"}, 2, "quarnel-cli: --mode needs a value\n"},
        {"UnknownOption", {"--mode", "0", "--fast"}, 2, "quarnel-cli: unknown argument: --fast\n"},
        {"EmptyOutputName",
         {"--mode", "diff", "-A", a, "-B", a, "-o", ""},
         2,
         "quarnel-cli: -o needs a file name\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunCli(dir, c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart);
    }
}

// After the program's own message, the file and the system's reason, as cmp
// words them.
TEST(Cli, FailuresNameTheFileAndTheReason)
{
    TempDir dir;
    const std::string a = dir.Write("a", "ab");
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"Missing",
         {"--mode", "diff", "-A", dir.File("none"), "-B", a},
         "ﾌｧｲﾙＡが開けません。\nquarnel-cli: " + dir.File("none") + ": No such file or directory\n"},
        {"Directory",
         {"--mode=match", "-A", a, "-B", dir.Path().string()},
         "ﾌｧｲﾙＢが開けません。\nquarnel-cli: " + dir.Path().string() + ": Is a directory\n"},
        {"Fifo",
         {"--mode=value", "--target=B", "-B", fifo},
         "ﾌｧｲﾙＢが開けません。\nquarnel-cli: " + fifo + ": Not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunCli(dir, c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// A report from its start marker on: what follows the timestamp, which two
// runs a second apart do not share.
std::string FromStartMarker(const std::string& report)
{
    const std::size_t start = report.find("---------------\x8a\x4a\x8e\x6e");
    return start == std::string::npos ? "no start marker" : report.substr(start);
}

// Options in both long forms; --version; the kernel a bug report can force.
TEST(Cli, ReadsOptionsLikeAUnixToolAndTellsItsVersion)
{
    TempDir dir;
    const std::string a = dir.Write("a", "aaaa"), b = dir.Write("b", "abab");
    const Result spaced = RunCli(dir, {"--mode", "diff", "-A", a, "-B", b});
    const Result joined = RunCli(dir, {"--mode=diff", "-A" + a, "-B", b});
    EXPECT_EQ(joined.status, 0);
    EXPECT_EQ(FromStartMarker(joined.out), FromStartMarker(spaced.out));
    EXPECT_NE(joined.out.find("    3(0x0003)|   97(0x0061)    98(0x0062)\r\n"), std::string::npos);

    const Result version = RunCli(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.substr(0, 29), "quarnel-cli 0.01 (scan kernel");
    for (const std::string kernel : {"plain", "sse2"}) {
        SCOPED_TRACE(kernel);
        const Result forced = RunCli(dir, {"--version"}, {"QUARNEL_KERNEL=" + kernel});
        EXPECT_EQ(forced.out, "quarnel-cli 0.01 (scan kernel: " + kernel + ")\n");
        const Result search = RunCli(dir, {"--mode", "diff", "-A", a, "-B", b}, {"QUARNEL_KERNEL=" + kernel});
        EXPECT_EQ(FromStartMarker(search.out), FromStartMarker(spaced.out));
    }
    // A kernel this machine lacks, or no kernel at all, leaves the choice to the program.
    EXPECT_EQ(RunCli(dir, {"--version"}, {"QUARNEL_KERNEL=neon"}).out, version.out);
}

TEST(Cli, OutputFileIsReplacedOnlyWhenComplete)
{
    TempDir dir;
    const std::string a = dir.Write("a", "aaaa"), b = dir.Write("b", "abab");
    const std::string report = dir.Write("report.txt", "old");
    const Result saved = RunCli(dir, {"--mode", "diff", "-A", a, "-B", b, "-o", report});
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.out, "");
    EXPECT_NE(ReadFile(report).find("    3(0x0003)|   97(0x0061)    98(0x0062)\r\n"), std::string::npos);

    // A save that fails says so, then names the file and the system's reason.
    std::filesystem::create_symlink("loop", dir.File("loop"));
    const std::pair<std::string, std::string> failures[] = {
        {"/dev/full", "No space left on device"},
        {dir.File("none/report.txt"), "No such file or directory"},
        {dir.File("loop"), "Too many levels of symbolic links"},
    };
    for (const auto& [path, reason] : failures) {
        SCOPED_TRACE(path);
        const Result failed = RunCli(dir, {"--mode", "diff", "-A", a, "-B", b, "-o", path});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, "ﾌｧｲﾙが保存できません。\nquarnel-cli: " + path + ": " + reason + "\n");
    }
    EXPECT_EQ(std::filesystem::read_symlink(dir.File("loop")), "loop") << "the loop is left as it was";
}

// track's usage errors: each a one-line reason and exit status 2, with
// nothing on standard output.
TEST(CliTrack, UsageErrors)
{
    TempDir dir;
    const std::string a = dir.Write("a", "abcd"), b = dir.Write("b", "abcd");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string firstLine;
    };
    const std::vector<Case> cases = {
        {"NoType", {"track", a, "=1"}, "quarnel-cli: track needs --type"},
        {"UnknownType", {"track", "--type", "u12", a, "=1"}, "quarnel-cli: unknown type: u12"},
        {"NoSnapshot", {"track", "--type", "u8"}, "quarnel-cli: track needs at least one FILE and its COND"},
        {"FileWithoutCondition",
         {"track", "--type", "u8", a, "=1", b},
         "quarnel-cli: the last file has no condition: " + b},
        {"RelativeFirst",
         {"track", "--type", "u8", a, ">"},
         "quarnel-cli: '>': compares with the previous snapshot, and the first snapshot has none"},
        {"OutOfRange",
         {"track", "--type", "u8", a, "=256"},
         "quarnel-cli: '=256': '256' is out of range for u8 (0 to 255)"},
        {"HexForFloat",
         {"track", "--type", "f32", a, "=0x10"},
         "quarnel-cli: '=0x10': f32 takes decimal numbers, not hexadecimal"},
        {"OptionAfterTheFiles",
         {"track", "--type", "u8", a, "=1", "--csv"},
         "quarnel-cli: the last file has no condition: --csv"},
        {"UnknownOption",
         {"track", "--type", "u8", "--fast", a, "=1"},
         "quarnel-cli: unknown argument: --fast"},
        {"EmptyOutputName",
         {"track", "--type", "u8", "-o", "", a, "=1"},
         "quarnel-cli: -o needs a file name"},
        // A reference must name an earlier snapshot, after a kind that compares.
        {"ReferenceToItself",
         {"track", "--type", "u8", a, "*", b, "==@2"},
         "quarnel-cli: '==@2': @2 must name an earlier snapshot (1 to 1)"},
        {"ReferenceToALaterOne",
         {"track", "--type", "u8", a, "*", b, "+1@3", a, "*"},
         "quarnel-cli: '+1@3': @3 must name an earlier snapshot (1 to 1)"},
        {"ReferenceOnTheFirst",
         {"track", "--type", "u8", a, "==@1"},
         "quarnel-cli: '==@1': @1 must name an earlier snapshot, and the first snapshot has none"},
        {"ReferenceOfNoSnapshot",
         {"track", "--type", "u8", a, "*", b, "<@0"},
         "quarnel-cli: '<@0': '@' takes the number of an earlier snapshot (1 is the first)"},
        {"ReferenceAfterAnAbsoluteKind",
         {"track", "--type", "u8", a, "*", b, "=5@1"},
         "quarnel-cli: '=5@1': only ==, !=, >, <, +K and -K compare with another snapshot"},
        // Byte orders and encodings go with the type they are for.
        {"BothOrdersOfOneType",
         {"track", "--type", "u32", "--byte-order", "both", a, "*"},
         "quarnel-cli: --byte-order both needs --type any"},
        {"UnknownByteOrder",
         {"track", "--type", "any", "--byte-order", "middle", a, "*"},
         "quarnel-cli: unknown byte order: middle (le, be or both)"},
        {"OrdersThatContradict",
         {"track", "--type", "any", "--big-endian", "--byte-order", "le", a, "*"},
         "quarnel-cli: --big-endian and --byte-order le contradict each other"},
        {"ByteOrderOfAText",
         {"track", "--type", "text", "--byte-order", "be", a, "=\"ab\""},
         "quarnel-cli: --type text takes its byte order from --encoding"},
        {"EncodingOfANumber",
         {"track", "--type", "u16", "--encoding", "utf-8", a, "*"},
         "quarnel-cli: --encoding needs --type text"},
        {"UnknownEncoding",
         {"track", "--type", "text", "--encoding", "latin1", a, "=\"ab\""},
         "quarnel-cli: unknown encoding: latin1 (cp932, utf-8, utf-16le or utf-16be)"},
        {"EncodingWithoutItsValue",
         {"track", "--type", "text", "--encoding"},
         "quarnel-cli: --encoding needs a value"},
        // Every type: a condition no type reads, and numbers no one type holds.
        {"NoTypeReadsIt",
         {"track", "--type", "any", a, "=abc"},
         "quarnel-cli: '=abc': 'abc' is not a decimal or 0x hexadecimal number"},
        {"NoTypeHoldsEveryNumber",
         {"track", "--type", "any", a, "=3.5", b, "=0x10"},
         "quarnel-cli: no type can hold every number the conditions name"},
        // Texts: their length comes from the = texts, which must agree.
        {"TextWithoutAnEqualText",
         {"track", "--type", "text", a, "*", b, "!="},
         "quarnel-cli: a text search needs at least one =\"...\" condition: it gives the length to look for"},
        {"TextsOfDifferentLengths",
         {"track", "--type", "text", a, "=\"abc\"", b, "=\"abcd\""},
         "quarnel-cli: the texts differ in length in cp932: =\"abc\" (3 bytes) =\"abcd\" (4 bytes)"},
        {"TextNotQuoted",
         {"track", "--type", "text", a, "=abc"},
         "quarnel-cli: '=abc': a text is written between double quotes: =\"...\""},
        {"TextCp932Lacks",
         {"track", "--type", "text", a, "=\"\xc3\xa9t\xc3\xa9\""},
         "quarnel-cli: '=\"\xc3\xa9t\xc3\xa9\"': cp932 cannot store every character of the text"},
        {"IncreaseOfAText",
         {"track", "--type", "text", a, "=\"ab\"", b, ">"},
         "quarnel-cli: '>': a text search takes only *, =\"...\", == and !="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunCli(dir, c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.firstLine);
    }
}

// A condition such as -5 after a file is a condition, not an option; the
// report names every snapshot with its condition; --csv gives the rows.
TEST(CliTrack, FollowsAValueAcrossSnapshots)
{
    TempDir dir;
    // u16 little-endian: 1000 -> 995 -> 995 at offset 3; elsewhere other values.
    const std::string s1 = dir.Write("s1", std::string("\x00\x01\x02\xe8\x03\xe8\x03", 7));
    const std::string s2 = dir.Write("s2", std::string("\x00\x01\x02\xe3\x03\xe8\x03\xff", 8));
    const std::string s3 = dir.Write("s,3", std::string("\x00\x01\x02\xe3\x03\x00\x00", 7));
    const Result report = RunCli(dir, {"track", "--type", "u16", "--utf8", s1, "=1000", s2, "-5", s3, "=="});
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.err, "");
    const std::string heading = s1 + "\n条件 =1000\n" + s2 + "\n条件 -5\n" + s3 +
                                "\n条件 ==\nu16、リトルエンディアン、全オフセットの値を追跡します。\n";
    EXPECT_EQ(report.out.substr(0, heading.size()), heading);
    EXPECT_EQ(report.out.substr(report.out.find("---------------開始")),
              "---------------開始---------------\n"
              "   オフセット|    ファイル1     ファイル2     ファイル3\n"
              "    3(0x0003)| 1000(0x03e8)   995(0x03e3)   995(0x03e3)\n"
              "---------------終了---------------\n\n");

    const Result csv = RunCli(dir, {"track", "--type", "u16", "--csv", s1, "*", s2, "<", s3, "*"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out,
              "offset," + s1 + "," + s2 + ",\"" + s3 + "\"\r\n2,59394,58114,58114\r\n3,1000,995,995\r\n");

    const Result missing = RunCli(dir, {"track", "--type", "u16", s1, "*", dir.File("gone"), "*"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "ﾌｧｲﾙ2が開けません。\nquarnel-cli: " + dir.File("gone") + ": No such file or directory\n");
}

// Every type at once names each line's type and the types it left out;
// a text shows decoded; --stats tells the candidates after each snapshot,
// @k comparing with another snapshot than the one before.
TEST(CliTrack, EveryTypeAndTextWithTheNarrowing)
{
    TempDir dir;
    // f32 little-endian 3.5, then 2.25, then 3.5 again.
    const std::string f1 = dir.Write("f1", std::string("\x00\x00\x60\x40", 4));
    const std::string f2 = dir.Write("f2", std::string("\x00\x00\x10\x40", 4));
    const Result any = RunCli(
        dir, {"track", "--type", "any", "--byte-order", "le", "--utf8", f1, "=3.5", f2, "<", f1, "==@1"});
    EXPECT_EQ(any.status, 0);
    EXPECT_EQ(any.err, "");
    const std::string heading =
        f1 + "\n条件 =3.5\n" + f2 + "\n条件 <\n" + f1 +
        "\n条件 ==@1\nすべての型、リトルエンディアン、全オフセットの値を追跡します。\n"
        "u8、s8、u16、s16、u24、s24、u32、s32、u64、s64は3.5を表せないため、除外しました。\n";
    EXPECT_EQ(any.out.substr(0, heading.size()), heading);
    EXPECT_EQ(
        any.out.substr(any.out.find("---------------開始")),
        "---------------開始---------------\n"
        "   オフセット|型    |               ファイル1                ファイル2                ファイル3\n"
        "    0(0x0000)|f32 le|                     3.5                     2.25                      3.5\n"
        "---------------終了---------------\n\n");
    const Result csv = RunCli(dir, {"track", "--type", "any", "--csv", f1, "=3.5", f2, "<"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, "offset,type,order," + f1 + "," + f2 + "\r\n0,f32,le,3.5,2.25\r\n");

    // UTF-16LE "AB" (41 00 42 00), then "AC", then "AB", then "AC".
    const std::string t1 = dir.Write("t1", std::string("A\0B\0A\0", 6));
    const std::string t2 = dir.Write("t2", std::string("A\0C\0A\0", 6));
    const Result text = RunCli(dir, {"track", "--type", "text", "--encoding", "utf-16le", "--stats", "--utf8",
                                     t1, "*", t2, "!=", t1, "=\"AB\"", t2, "==@2"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("条件 =\"AB\"\n" + t2 +
                            "\n条件 ==@2\nUTF-16LEのテキスト(4バイト)、全オフセットの値を追跡します。\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.substr(text.out.find("---------------開始")),
              "---------------開始---------------\n"
              "   オフセット|ファイル1 ファイル2 ファイル3 ファイル4\n"
              "    0(0x0000)|AB        AC        AB        AC\n"
              "---------------終了---------------\n\n");
    // Three offsets where 4 bytes start; all three change; one is "AB".
    EXPECT_EQ(text.err,
              "quarnel-cli: candidates after each snapshot:\n"
              "  1  " +
                  t1 +
                  "  *  3\n"
                  "  2  " +
                  t2 +
                  "  !=  3\n"
                  "  3  " +
                  t1 +
                  "  =\"AB\"  1\n"
                  "  4  " +
                  t2 + "  ==@2  1\n");
}

// A snapshot that shrinks while the search reads it: the search ends on it
// with exit status 1 and the snapshot's message and reason, each on a line of
// its own below the progress line. An -o file keeps what it held, replaced or
// written in place, report or CSV (a CSV has no end marker, so a part of one
// would look whole); standard output keeps every row found.
TEST(CliTrack, ASnapshotThatShrinksPartWayLeavesTheOutputFileAsItWas)
{
    struct Case {
        const char* name;
        bool csv;
        std::string output;  // empty: standard output
        bool hardLinked;     // a second name for the output, which makes it written in place
    };
    const Case cases[] = {
        {"CsvReplaced", true, "prev.csv", false},      {"ReportReplaced", false, "prev.txt", false},
        {"CsvWrittenInPlace", true, "prev.csv", true}, {"ReportWrittenInPlace", false, "prev.txt", true},
        {"CsvToStandardOutput", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // 64 MiB of zeros with no byte on disk: every offset is a candidate,
        // so the search runs for seconds, and the file shrinks under it once
        // the first progress line (drawn a tenth of a second in) shows.
        const std::string a = dir.Write("a.bin", ""), b = dir.Write("b.bin", "");
        ASSERT_EQ(::truncate(a.c_str(), 64 << 20), 0);
        ASSERT_EQ(::truncate(b.c_str(), 64 << 20), 0);
        std::vector<std::string> args = {"track", "--type", "u8", "--progress"};
        if (c.csv) args.push_back("--csv");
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
        args.insert(args.end(), {a, "*", b, "*"});

        const pid_t pid = StartCli(dir, args);
        WaitUntil(
            pid, [&dir] { return SizeOf(dir.File("stderr")) > 0; }, "progress line");
        EXPECT_EQ(::truncate(b.c_str(), 4096), 0);
        const Result result = Wait(dir, pid);

        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(
            AsATerminalShowsIt(result.err),
            (std::vector<std::string>{
                "ﾌｧｲﾙ2が読み込めません。",
                "quarnel-cli: " + b + ": File ended before its length (it shrank during the search)", ""}));
        if (c.output.empty()) {
            const std::string header = "offset," + a + "," + b + "\r\n";
            ASSERT_GT(result.out.size(), header.size());
            EXPECT_EQ(result.out.substr(0, header.size()), header);
            // Rows 0,0,0 to N,0,0, each whole, none missing.
            const std::size_t lastRow = result.out.rfind('\n', result.out.size() - 2) + 1;
            const std::string last = result.out.substr(lastRow);
            EXPECT_EQ(last.substr(last.find(',')), ",0,0\r\n");
            const auto rows = std::count(result.out.begin(), result.out.end(), '\n') - 1;
            EXPECT_EQ(std::to_string(rows - 1), last.substr(0, last.find(',')));
        } else {
            EXPECT_EQ(result.out, "");
            const std::string now = ReadFile(dir.File(c.output));
            EXPECT_TRUE(now == old) << "it holds " << now.size() << " bytes, starting " << now.substr(0, 40);
            std::vector<std::string> found;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                found.push_back(entry.path().filename());
            std::sort(found.begin(), found.end());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(found, names) << "nothing beside the old file";
        }
    }
}

// -o /dev/stdout (or /dev/stderr) writes to that descriptor where it stands:
// a log opened to append is appended to, not replaced.
TEST(Cli, OutputToAStandardStreamAppendsToWhatItWasOpenedOn)
{
    TempDir dir;
    const std::string a = dir.Write("a", "aaaa"), b = dir.Write("b", "abab");
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        const std::string name = stream == STDOUT_FILENO ? "/dev/stdout" : "/dev/stderr";
        SCOPED_TRACE(name);
        const std::string log = dir.Write("log.txt", "earlier\n");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
            if (fd < 0 || ::dup2(fd, stream) < 0) _exit(127);
            ::execl(QUARNEL_CLI, QUARNEL_CLI, "--mode", "diff", "-A", a.c_str(), "-B", b.c_str(), "-o",
                    name.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const int status = WaitForExit(pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string written = ReadFile(log);
        EXPECT_EQ(written.substr(0, 8 + a.size() + 2), "earlier\n" + a + "\r\n");
        EXPECT_NE(written.find("    3(0x0003)|   97(0x0061)    98(0x0062)\r\n"), std::string::npos);
    }
}

// Two files that differ at every offset: a search whose report takes a while.
std::pair<std::string, std::string> DifferentEverywhere(const TempDir& dir, std::size_t size)
{
    std::string a(size, '\0'), b(size, '\0');
    std::mt19937 random(3);
    for (std::size_t i = 0; i < size; ++i) {
        a[i] = static_cast<char>(random());
        b[i] = static_cast<char>(a[i] + 1);
    }
    return {dir.Write("a", a), dir.Write("b", b)};
}

// Ctrl+C while the report goes to standard output: what was found stays
// there, whole lines without the end marker, and the exit status is 130.
// A signal while -o writes: the old file as it was, nothing beside it, 128 +
// the signal.
TEST(CliSignals, AnInterruptedSearchKeepsWhatItFoundAndLeavesNothingBehind)
{
    TempDir dir;
    const auto [a, b] = DifferentEverywhere(dir, 48 << 20);
    const pid_t toStdout = StartCli(dir, {"--mode", "diff", "-A", a, "-B", b});
    WaitUntil(
        toStdout, [&dir] { return SizeOf(dir.File("stdout")) >= (1 << 20); }, "a MiB of the report");
    ::kill(toStdout, SIGINT);
    const Result interrupted = Wait(dir, toStdout);
    EXPECT_EQ(interrupted.status, 130);
    ASSERT_GT(interrupted.out.size(), std::size_t{1} << 20);
    EXPECT_LT(interrupted.out.size(), std::size_t{2000} << 20) << "it stopped before the end";
    EXPECT_EQ(interrupted.out.substr(interrupted.out.size() - 2), "\r\n") << "whole lines";
    EXPECT_EQ(interrupted.out.find("---------------\x8f\x49\x97\xb9"), std::string::npos) << "no end marker";

    const std::string old = "the old report\r\n";
    const std::string report = dir.Write("report.txt", old);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t toFile = StartCli(dir, {"--mode", "diff", "-A", a, "-B", b, "-o", report});
        // Once a MiB of the new report is written, unseen, beside the old one.
        WaitUntil(
            toFile, [toFile] { return BytesWritten(toFile) >= (1 << 20); }, "a MiB of the report written");
        ::kill(toFile, signal);
        const Result result = Wait(dir, toFile);
        EXPECT_EQ(result.status, 128 + signal);
        EXPECT_EQ(ReadFile(report), old);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "report.txt", "stderr", "stdout"}));
    }
}

// Ctrl+C, SIGTERM or SIGHUP while -o names a FIFO that nothing reads yet, so
// that opening it waits: an interrupted run like any other, 128 + the signal.
TEST(CliSignals, ASignalWhileTheOutputFifoWaitsForAReaderEndsAsInterrupted)
{
    TempDir dir;
    const std::string a = dir.Write("a", "aaaa"), b = dir.Write("b", "abab");
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t pid = StartCli(dir, {"--mode", "diff", "-A", a, "-B", b, "-o", fifo});
        WaitUntil(
            pid, [pid] { return SleepsInOpen(pid); }, "wait for the FIFO's reader");
        ::kill(pid, signal);
        const Result result = Wait(dir, pid);
        EXPECT_EQ(result.status, 128 + signal);
        EXPECT_EQ(result.err, "");
    }
}

// --progress draws one line on standard error, redrawn in place and cleared
// at the end; standard output carries the report alone. Off by default when
// standard error is no terminal.
TEST(CliSignals, ProgressLineGoesToStandardErrorOnly)
{
    TempDir dir;
    const auto [a, b] = DifferentEverywhere(dir, 24 << 20);
    const Result quiet = RunCli(dir, {"--mode", "diff", "-A", a, "-B", b, "-o", "/dev/null"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const Result shown = RunCli(dir, {"--mode", "diff", "-A", a, "-B", b, "--progress", "-o", "/dev/null"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "");
    ASSERT_GE(shown.err.size(), 4u);
    EXPECT_EQ(shown.err.substr(0, 1), "\r");
    EXPECT_NE(shown.err.find("MiB / 24.0 MiB"), std::string::npos);
    EXPECT_NE(shown.err.find(" lines"), std::string::npos);
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\x1b[K") << "cleared at the end";
    EXPECT_EQ(shown.err.find('\n'), std::string::npos) << "one line, redrawn in place";
}

// Where no thread can be had (a user at the limit of its processes), the
// reading ahead, the writing and the progress line fall back to the one
// thread: the same bytes come out, on standard output and in a file.
TEST(Cli, WorksOnOneThreadWhereNoSecondCanBeHad)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user whose process limit is 1";
    TempDir dir;
    // The other user reaches the files through the folder it starts in, so
    // neither the umask nor a private temporary folder above it is in the way;
    // it runs a copy of the program from there too, for the build folder may
    // lie where it cannot go (a checkout under /root or a private home folder).
    ::chmod(dir.Path().c_str(), 0777);
    std::filesystem::copy_file(QUARNEL_CLI, dir.File("quarnel-cli"));
    ::chmod(dir.File("quarnel-cli").c_str(), 0755);
    const std::string program = "./quarnel-cli";
    const auto [a, b] = DifferentEverywhere(dir, (1 << 20) + 4096);  // two blocks, many buffers
    ::chmod(a.c_str(), 0644);
    ::chmod(b.c_str(), 0644);
    const std::vector<std::string> search = {"--mode", "diff", "-A", "a", "-B", "b", "--progress"};
    const Result threaded = Wait(dir, StartCli(
                                          dir, search, {},
                                          [&dir] {
                                              if (::chdir(dir.Path().c_str()) != 0) _exit(125);
                                          },
                                          program));
    ASSERT_EQ(threaded.status, 0) << threaded.err;
    const std::string expected = FromStartMarker(threaded.out);
    const auto oneThread = [&dir] {
        const struct rlimit one = {1, 1};
        if (::chdir(dir.Path().c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
            ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &one) != 0)
            _exit(125);
        try {
            std::thread([] {}).join();
            _exit(124);  // the limit does not hold here
        } catch (const std::system_error&) {}
    };
    // A leak check needs a thread of its own at exit (sanitizer builds).
    const std::vector<std::string> noLeakCheck = {"ASAN_OPTIONS=detect_leaks=0"};
    const Result toStdout = Wait(dir, StartCli(dir, search, noLeakCheck, oneThread, program));
    if (toStdout.status == 124) GTEST_SKIP() << "a thread could still be made under RLIMIT_NPROC 1";
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out.size(), threaded.out.size());
    EXPECT_TRUE(FromStartMarker(toStdout.out) == expected);
    std::vector<std::string> toFile = search;
    toFile.insert(toFile.end(), {"-o", "report.txt"});
    const Result saved = Wait(dir, StartCli(dir, toFile, noLeakCheck, oneThread, program));
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(FromStartMarker(ReadFile(dir.File("report.txt"))) == expected);
}

TEST(Cli, HelpPrintsUsage)
{
    TempDir dir;
    const Result help = RunCli(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 31), "usage: quarnel-cli --mode value");
}

}  // namespace
