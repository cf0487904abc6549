// The Windows build's companion (under wine) against the Linux one, on the
// same inputs: standard output, standard error, the file -o writes and the
// exit status must be the same bytes, but for the report's time stamp. A
// table: a command that lands adds its rows.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/support/test_support.h"

namespace {

using quarnel::testing::ReadFile;
using quarnel::testing::StartCli;
using quarnel::testing::TempDir;
using quarnel::testing::WaitForCli;

// One run of a case: its status and streams, plus the contents of the file it wrote, if any.
struct Outcome {
    quarnel::testing::CliResult result;
    std::string saved;  // the -o file, when the case names one
};

// The time a report was made, which two runs need not share.
std::string WithoutTime(const std::string& text)
{
    // Matches a stamp of two capitalised three-letter words, a two-digit day, hh:mm:ss and a
    // four-digit year. Each match becomes "<time>", so reports made in different seconds compare
    // equal. The regex is static, so it is compiled once.
    static const std::regex time("[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    return std::regex_replace(text, time, "<time>");
}

Outcome RunIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env, const std::string& output)
{
    // The folder is copied into the hook as a string. The hook changes into it so that relative
    // names such as "a.bin" resolve there. If that fails, it exits with status 125 through
    // `_exit`.
    const std::string folder = dir.Path().string();
    Outcome run;
    run.result = WaitForCli(dir, StartCli(
                                     dir, args, env,
                                     [folder] {
                                         if (::chdir(folder.c_str()) != 0) _exit(125);
                                     },
                                     program));
    if (!output.empty()) {
        const std::string path = dir.File(output);
        run.saved = ::access(path.c_str(), F_OK) == 0 ? ReadFile(path) : "<none>";
        // Removed after reading, so the second build's run must write its own file rather than
        // find the first build's.
        std::remove(path.c_str());
    }
    return run;
}

// One row of the table: the name shown by SCOPED_TRACE, the arguments, extra environment entries
// of the form NAME=value, and an optional file to compare.
struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string output;  // a file the case writes, compared too
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const std::vector<std::vector<std::string>> searches = {
        {"--mode", "value", "-A", "a.bin", "--value-a", "0x41"},
        {"--mode", "value", "-B", "データ.bin", "--target", "B", "--value-a", "7"},
        {"--mode", "pair", "-A", "a.bin", "-B", "データ.bin", "--value-a", "65", "--value-b", "$42"},
        {"--mode", "match", "-A", "a.bin", "-B", "データ.bin"},
        {"--mode", "change", "-A", "a.bin", "-B", "データ.bin", "--value-a", "1", "--sign", "+"},
        {"--mode", "change", "-A", "a.bin", "-B", "データ.bin", "--value-a", "1", "--sign", "-"},
        {"--mode", "diff", "-A", "a.bin", "-B", "データ.bin"},
        {"--mode", "diff", "-A", "a.bin", "-B", "データ.bin", "--utf8"},
    };
    // Each search runs once per kernel named in QUARNEL_KERNEL: 8 searches × 3 kernels gives 24
    // cases.
    for (const char* kernel : {"plain", "sse2", "avx2"}) {
        for (std::size_t i = 0; i < searches.size(); ++i) {
            cases.push_back({"search" + std::to_string(i) + "_" + kernel,
                             searches[i],
                             {std::string("QUARNEL_KERNEL=") + kernel}});
        }
    }
    // One track case for each of the 10 element types.
    for (const char* type : {"u8", "s8", "u16", "s16", "u32", "s32", "u64", "s64", "f32", "f64"}) {
        cases.push_back(
            {std::string("track_") + type, {"track", "--type", type, "a.bin", "*", "データ.bin", "!="}});
    }
    cases.push_back(
        {"track_big_endian_aligned",
         {"track", "--type", "u16", "--big-endian", "--aligned", "a.bin", "0..30000", "データ.bin", "<"}});
    cases.push_back({"track_csv", {"track", "--type", "u8", "--csv", "a.bin", "=65", "データ.bin", "*"}});
    cases.push_back({"report_file",
                     {"--mode", "diff", "-A", "a.bin", "-B", "データ.bin", "-o", "out.txt"},
                     {},
                     "out.txt"});
    cases.push_back({"csv_file",
                     {"track", "--type", "u8", "--csv", "-o", "out.csv", "a.bin", "*", "データ.bin", ">"},
                     {},
                     "out.csv"});
    // These cases fail on purpose: a file that does not exist, the folder "sub" made below, and an
    // output inside the absent folder "nowhere". Their status and error output are compared too.
    cases.push_back({"missing_file", {"--mode", "diff", "-A", "missing.bin", "-B", "a.bin"}});
    cases.push_back({"directory", {"--mode", "match", "-A", "a.bin", "-B", "sub"}});
    cases.push_back(
        {"unwritable_output", {"--mode", "diff", "-A", "a.bin", "-B", "a.bin", "-o", "nowhere/out.txt"}});
    cases.push_back({"usage_no_mode", {"-A", "a.bin"}});
    cases.push_back({"usage_bad_value", {"--mode", "0", "--value-a", "256"}});
    cases.push_back({"usage_hex_prefix_only", {"--mode", "0", "--value-a", "0x"}});
    cases.push_back({"usage_unknown_option", {"--mode", "0", "--fast"}});
    cases.push_back({"usage_track", {"track", "--type", "u8", "a.bin", ">"}});
    cases.push_back({"patch_copy",
                     {"patch", "--type", "u32", "-o", "out.bin", "a.bin", "0=1200", "0x10=4294967295"},
                     {},
                     "out.bin"});
    cases.push_back({"patch_f64_big_endian",
                     {"patch", "--type", "f64", "--big-endian", "-o", "out.bin", "データ.bin", "8=-2.5e-3"},
                     {},
                     "out.bin"});
    cases.push_back(
        {"patch_text",
         {"patch", "--type", "text", "--encoding", "cp932", "-o", "out.bin", "データ.bin", "4=ゆうしゃ"},
         {},
         "out.bin"});
    cases.push_back({"patch_refused", {"patch", "--type", "s8", "-o", "out.bin", "a.bin", "0=0xFF"}});
    // a.bin is 3·2^20 + 4321 = 3150049 bytes long, so offset 3150048 is its last byte, and a
    // two-byte u16 written there would end one byte past the end.
    cases.push_back(
        {"patch_past_the_end", {"patch", "--type", "u16", "-o", "out.bin", "a.bin", "3150048=1"}});
    // The file compared is "p.bin.probe.csv", not the name given to -o.
    cases.push_back({"probe_split",
                     {"probe", "--type", "u16", "-o", "p.bin", "a.bin", "0", "1", "6"},
                     {},
                     "p.bin.probe.csv"});
    cases.push_back({"ranges_report", {"ranges", "a.bin", "データ.bin"}});
    cases.push_back(
        {"ranges_merged_utf8", {"ranges", "--merge-gap", "0x10", "--utf8", "a.bin", "データ.bin"}});
    cases.push_back(
        {"ranges_csv_file", {"ranges", "--csv", "-o", "out.csv", "a.bin", "データ.bin"}, {}, "out.csv"});
    cases.push_back({"ranges_json", {"ranges", "--json", "--merge-gap", "3", "データ.bin", "a.bin"}});
    cases.push_back({"usage_ranges_gap", {"ranges", "--merge-gap", "-1", "a.bin", "データ.bin"}});
    cases.push_back({"checksum_find_csv", {"checksum", "find", "--csv", "s1.bin", "s2.bin", "s3.bin"}});
    cases.push_back(
        {"checksum_verify",
         {"checksum", "verify", "a.bin", "crc32:le@0=4..end", "adler32:be@8=all", "xor16be:be@3=0..2"}});
    cases.push_back(
        {"checksum_fix",
         {"checksum", "fix", "-o", "out.bin", "データ.bin", "crc32c:be@0=6..end", "fletcher16:le@4=0..3"},
         {},
         "out.bin"});
    cases.push_back({"help", {"--help"}});
    cases.push_back({"version", {"--version"}, {"QUARNEL_KERNEL=plain"}});
    return cases;
}

TEST(SameOutput, LinuxAndWindowsCompanionsWriteTheSameBytes)
{
    const char* windows = std::getenv("QUARNEL_WINDOWS_CLI");
    // Without a Windows build to run, the test is skipped rather than failed.
    if (!windows || !*windows) GTEST_SKIP() << "QUARNEL_WINDOWS_CLI names no Windows build's quarnel-cli.exe";
    TempDir dir;
    // Two files that share some bytes and differ in others, 3 blocks and a
    // bit long, the second under a name no ANSI code page but Japanese has.
    std::string a(3 * (1 << 20) + 4321, '\0'), b;
    // A fixed seed: std::mt19937's output is fixed by the standard, so every run of the test
    // writes the same files.
    std::mt19937 random(7);
    // About one byte in four is 'A', 'B' or 'C'; the rest are zero.
    for (char& byte : a) byte = static_cast<char>(random() % 4 == 0 ? 'A' + random() % 3 : 0);
    b = a;
    // Steps of 1 to 50000 bytes, each landing byte raised by one, so the two files differ at
    // scattered offsets and agree elsewhere.
    for (std::size_t i = 0; i < b.size(); i += 1 + random() % 50000) b[i] = static_cast<char>(b[i] + 1);
    dir.Write("a.bin", a);
    dir.Write("データ.bin", b);
    // Three small snapshots for the checksum finder: a value at 8 that
    // changes, and the sum of the bytes before it in the last byte.
    const char values[] = {'\x10', '\x20', '\x23'};
    const char* names[] = {"s1.bin", "s2.bin", "s3.bin"};
    for (int n = 0; n < 3; ++n) {
        // The text is 31 bytes long. Once the sum is appended, each snapshot is 32 bytes.
        std::string snapshot = "QRNL checksum snapshot with sum";
        snapshot[8] = values[n];
        unsigned sum = 0;
        for (const char byte : snapshot) sum += static_cast<unsigned char>(byte);
        // The cast keeps the low 8 bits, so the last byte is the byte sum modulo 256.
        snapshot.push_back(static_cast<char>(sum));
        dir.Write(names[n], snapshot);
    }
    // Needed by the "directory" case, which passes "sub" as a file.
    std::filesystem::create_directory(dir.Path() / "sub");

    // Both builds run each case in the same folder, one after the other, on the same inputs.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Outcome onLinux = RunIn(dir, QUARNEL_CLI, c.args, c.env, c.output);
        // Under wine, the Windows program is the runner's first argument, followed by the case's
        // own arguments.
        std::vector<std::string> wineArgs = {windows};
        wineArgs.insert(wineArgs.end(), c.args.begin(), c.args.end());
        const Outcome onWindows = RunIn(dir, QUARNEL_WINE_RUN, wineArgs, c.env, c.output);
        EXPECT_EQ(onWindows.result.status, onLinux.result.status);
        // Compared with == instead of EXPECT_EQ, so a mismatch reports only the two sizes and the
        // first 200 bytes, not the whole output.
        EXPECT_TRUE(WithoutTime(onWindows.result.out) == WithoutTime(onLinux.result.out))
            << "standard output: " << onWindows.result.out.size() << " bytes on Windows, "
            << onLinux.result.out.size() << " on Linux; Windows' starts "
            << onWindows.result.out.substr(0, 200);
        // Standard error is compared byte for byte, with no time stamps removed.
        EXPECT_EQ(onWindows.result.err, onLinux.result.err);
        // For a case with no output file, both sides are empty strings and compare equal.
        EXPECT_TRUE(WithoutTime(onWindows.saved) == WithoutTime(onLinux.saved)) << "the saved file";
    }
}

}  // namespace
