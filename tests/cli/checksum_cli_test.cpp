// quarnel-cli checksum find, verify and fix, and patch --checksum, as a
// script uses them: snapshots with a checksum of each kind a file carries
// (a sum at the head, a CRC-32 trailer, a CRC-16 in the middle over a body,
// two nested), the report, the CSV, patched copies that verify holds and
// whose bytes a plain CRC and sum written here agree with, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/support/test_support.h"

namespace {

using quarnel::testing::ReadFile;
using quarnel::testing::StartCli;
using quarnel::testing::TempDir;
using Result = quarnel::testing::CliResult;

// Starts the child and waits for it, so each call runs the program to its end under kCliTimeLimit
// and reads back the "stdout" and "stderr" files of `dir`, which the next run in the same folder
// overwrites.
Result RunCli(const TempDir& dir, std::vector<std::string> args)
{
    return quarnel::testing::WaitForCli(dir, StartCli(dir, std::move(args)));
}

// CRC-32 (the common one), bit by bit, and the sum of bytes: the references
// the companion's bytes are held to.
std::uint32_t PlainCrc32(const std::string& bytes, std::size_t begin, std::size_t end)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = begin; i < end; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        // Reflected form: the low bit leads and the polynomial is the bit-reversed 0xEDB88320,
        // with the register preset to all ones and inverted at the end. `end` is exclusive, so
        // PlainCrc32(b, 0, 4092) covers the rule range 0..4091.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// Byte sum in 32 bits over [begin, end). A caller that stores fewer bytes keeps only the low bits,
// as the Sum16 layout masks with 0xFFFF.
std::uint32_t PlainSum(const std::string& bytes, std::size_t begin, std::size_t end)
{
    std::uint32_t sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += static_cast<std::uint8_t>(bytes[i]);
    return sum;
}

// CRC-16/XMODEM, bit by bit.
std::uint32_t PlainXmodem(const std::string& bytes, std::size_t begin, std::size_t end)
{
    // XMODEM starts from 0 and has no final inversion. Each byte enters the top of the 16-bit
    // register and the high bit leads.
    std::uint32_t crc = 0;
    for (std::size_t i = begin; i < end; ++i) {
        crc ^= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 8;
        // The mask keeps the register at 16 bits, because the left shift would otherwise carry
        // bits past bit 15 into the 32-bit variable.
        for (int bit = 0; bit < 8; ++bit) crc = ((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1) & 0xFFFF;
    }
    return crc;
}

// Writes the low `width` bytes of `value` at `at`. Little-endian puts byte i at at+i, and
// big-endian mirrors it: Put(b, 512, 0x1234, 2, true) sets b[512]=0x12 and b[513]=0x34. The caller
// keeps at+width within the string.
void Put(std::string& bytes, std::size_t at, std::uint32_t value, unsigned width, bool big)
{
    for (unsigned i = 0; i < width; ++i)
        bytes[at + (big ? width - 1 - i : i)] = static_cast<char>(value >> (8 * i));
}

// The inverse of Put with the same width and order, so Get(b, 512, 2, true) reads 0x1234 back from
// the example above.
std::uint32_t Get(const std::string& bytes, std::size_t at, unsigned width, bool big)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + (big ? width - 1 - i : i)])} << (8 * i);
    return value;
}

// A file's layout: how a snapshot's checksums are written after its value
// (a u32 at 100) changes, and the rules find should give for them.
struct Layout {
    const char* name;
    // Rewrites the checksum fields in place from the bytes already present. The order matters when
    // one checksum's range covers another's field.
    std::function<void(std::string&)> checksums;
    // Specs in the form algorithm:order@field=first..last. `last` is inclusive or "end", and the
    // order is the one the patch passes them in.
    std::vector<std::string> rules;
    std::function<bool(const std::string&)> holds;  // the file's checksums, worked out here
};

// Every snapshot is 4096 bytes, so the CRC-32 trailer sits at 4092 and its range ends at 4091.
const std::size_t kSize = 4096;

std::vector<Layout> Layouts()
{
    return {
        {"Sum16AtTheHead",
         [](std::string& b) { Put(b, 0, PlainSum(b, 2, b.size()), 2, false); },
         {"sum16:le@0=2..end"},
         [](const std::string& b) { return Get(b, 0, 2, false) == (PlainSum(b, 2, b.size()) & 0xFFFF); }},
        {"Crc32Trailer",
         [](std::string& b) { Put(b, b.size() - 4, PlainCrc32(b, 0, b.size() - 4), 4, false); },
         {"crc32:le@4092=0..4091"},
         [](const std::string& b) {
             return Get(b, b.size() - 4, 4, false) == PlainCrc32(b, 0, b.size() - 4);
         }},
        {"Crc16InTheMiddleAfterAHeader",
         [](std::string& b) { Put(b, 512, PlainXmodem(b, 64, 512), 2, true); },
         {"crc16-xmodem:be@512=64..511"},
         [](const std::string& b) { return Get(b, 512, 2, true) == PlainXmodem(b, 64, 512); }},
        {"Nested",
         [](std::string& b) {
             // Inner first: the CRC-32 range 0..4091 covers the CRC-16 field at 512-513. Writing
             // the trailer before it would leave the trailer over stale bytes.
             Put(b, 512, PlainXmodem(b, 64, 512), 2, true);
             Put(b, b.size() - 4, PlainCrc32(b, 0, b.size() - 4), 4, false);
         },
         {"crc16-xmodem:be@512=64..511", "crc32:le@4092=0..4091"},
         [](const std::string& b) {
             return Get(b, 512, 2, true) == PlainXmodem(b, 64, 512) &&
                    Get(b, b.size() - 4, 4, false) == PlainCrc32(b, 0, b.size() - 4);
         }},
    };
}

// Snapshots 1..count of a layout in `dir`: the value at 100 is 1000, 1100...
std::vector<std::string> WriteSnapshots(const TempDir& dir, const Layout& layout, int count)
{
    // Fixed seed: every run and every layout starts from the same base bytes. Snapshots therefore
    // differ only in the value at 100 and in the checksum fields, and every layout's range covers
    // offset 100.
    std::mt19937 random(7);
    std::string base(kSize, '\0');
    for (char& c : base) c = static_cast<char>(random());
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        std::string bytes = base;
        // Values 1000, 1100, 1200, ... (0x03E8, 0x044C, 0x04B0, ...). Each step changes both low
        // bytes at 100 and 101, so find sees the value field change between each pair.
        Put(bytes, 100, 1000 + 100 * static_cast<std::uint32_t>(i), 4, false);
        layout.checksums(bytes);
        paths.push_back(dir.Write(std::string(layout.name) + std::to_string(i + 1) + ".dat", bytes));
    }
    return paths;
}

TEST(CliChecksum, FindsEachLayoutsChecksumsAndPatchKeepsThemRight)
{
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        TempDir dir;
        // Three snapshots give two consecutive pairs in which find can see a field change.
        const std::vector<std::string> snapshots = WriteSnapshots(dir, layout, 3);
        std::vector<std::string> find = {"checksum", "find"};
        find.insert(find.end(), snapshots.begin(), snapshots.end());
        const Result found = RunCli(dir, find);
        ASSERT_EQ(found.status, 0) << found.err;
        // Each spec must end a line, so the test cannot match a longer spec that merely starts
        // with the same text.
        for (const std::string& rule : layout.rules)
            EXPECT_NE(found.out.find(rule + "\n"), std::string::npos) << found.out;

        // A new value, the checksums written after it in the order found.
        std::vector<std::string> patch = {"patch", "--type", "u32", "-o", dir.File("out.dat")};
        // The rules are passed in the order find listed them. For Nested that is inner before
        // outer, which the patch requires.
        for (const std::string& rule : layout.rules) {
            patch.push_back("--checksum");
            patch.push_back(rule);
        }
        patch.push_back(snapshots.back());
        // Offset=value in decimal, written as the u32 named by --type.
        patch.push_back("100=123456");
        const Result patched = RunCli(dir, patch);
        ASSERT_EQ(patched.status, 0) << patched.err;
        const std::string out = ReadFile(dir.File("out.dat"));
        EXPECT_EQ(Get(out, 100, 4, false), 123456u);
        EXPECT_TRUE(layout.holds(out)) << "the checksums worked out here agree";
        // The counter-check: the same new value over the old checksums fails `holds`. This proves
        // the patch's rewrite of the checksums is what makes the first check pass.
        EXPECT_FALSE(layout.holds([&] {
            std::string stale = ReadFile(snapshots.back());
            Put(stale, 100, 123456, 4, false);
            return stale;
        }()))
            << "and a patch without them would not have held";

        std::vector<std::string> verify = {"checksum", "verify", dir.File("out.dat")};
        // verify takes the file and then each spec. Status 0 means every spec given holds.
        verify.insert(verify.end(), layout.rules.begin(), layout.rules.end());
        const Result verified = RunCli(dir, verify);
        EXPECT_EQ(verified.status, 0) << verified.out;
    }
}

TEST(CliChecksum, WhatFindPrintsAndItsCsv)
{
    TempDir dir;
    // Layouts()[1] is the CRC-32 trailer, and --algorithms crc32 keeps find to that one kind. With
    // 4 snapshots the changing bytes are the value's two low bytes and the trailer's four, giving
    // the "6 bytes differ" line. "3 of 3" counts the three consecutive pairs.
    const std::vector<std::string> snapshots = WriteSnapshots(dir, Layouts()[1], 4);
    std::vector<std::string> args = {"checksum", "find", "--algorithms", "crc32"};
    args.insert(args.end(), snapshots.begin(), snapshots.end());
    const Result text = RunCli(dir, args);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(
        text.out,
        "1 checksum found in 4 snapshots (6 bytes differ)\n"
        "field          size  algorithm          range                                     changed  spec\n"
        " 4092(0x0ffc)  4 le  crc32              0(0x0000)..4091(0x0ffb)                   3 of 3   "
        "crc32:le@4092=0..4091\n");
    // --csv goes right after "checksum find". The CSV has \r\n line ends, and its first/last
    // columns are the spec's inclusive range.
    args.insert(args.begin() + 2, "--csv");
    const Result csv = RunCli(dir, args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "offset,width,order,algorithm,first,last,changed,spec\r\n"
              "4092,4,le,crc32,0,4091,3,crc32:le@4092=0..4091\r\n");
    EXPECT_EQ(csv.err, "");
}

TEST(CliChecksum, NothingFoundIsSaidAndIsNoFailure)
{
    TempDir dir;
    const std::string a = dir.Write("a.dat", std::string(64, 'a'));
    const std::string b = dir.Write("b.dat", std::string(64, 'a'));
    // Identical files are not a failure: status 0, with the reason on standard output.
    const Result same = RunCli(dir, {"checksum", "find", a, b});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "no checksum found: the snapshots hold the same bytes, so no field changes\n");
    std::string other(64, 'a');
    other[10] = 'b';
    const std::string c = dir.Write("c.dat", other);
    // Files that differ only at byte 10, which no CRC-32 range covers. The CSV still gets its
    // header on standard output with status 0, and the reason goes to standard error so the rows
    // stay machine-readable.
    const Result csv = RunCli(dir, {"checksum", "find", "--csv", "--algorithms", "crc32", a, c});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, "offset,width,order,algorithm,first,last,changed,spec\r\n");
    EXPECT_EQ(
        csv.err,
        "quarnel-cli: no checksum found: no changing field holds a checksum of a range in every snapshot\n");
}

TEST(CliChecksum, VerifySaysWhichHoldAndFixWritesThem)
{
    TempDir dir;
    // Layouts()[2]: a big-endian CRC-XMODEM at 512 over 64..511.
    const std::vector<std::string> snapshots = WriteSnapshots(dir, Layouts()[2], 2);
    std::string broken = ReadFile(snapshots[0]);
    // Byte 300 lies inside 64..511, so the stored field no longer matches the bytes. `right` is
    // the value it should hold.
    broken[300] = static_cast<char>(broken[300] + 1);
    const std::string file = dir.Write("broken.dat", broken);
    const std::uint32_t right = PlainXmodem(broken, 64, 512);
    const Result verified =
        RunCli(dir, {"checksum", "verify", file, "crc16-xmodem:be@512=64..511", "sum8:le@0=1..9"});
    // Status 1 when at least one spec given does not hold, as the CRC-16 here does not.
    EXPECT_EQ(verified.status, 1);
    char expected[16];
    // The expected checksum in the form the report prints, "0x" and four lowercase hex digits.
    std::snprintf(expected, sizeof expected, "0x%04x", right);
    EXPECT_NE(verified.out.find("crc16-xmodem:be@512=64..511  does not hold: the field has 0x"),
              std::string::npos)
        << verified.out;
    EXPECT_NE(verified.out.find(std::string(", the checksum is ") + expected + "\n"), std::string::npos);

    const Result fixed = RunCli(dir, {"checksum", "fix", "--in-place", file, "crc16-xmodem:be@512=64..511"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_EQ(Get(ReadFile(file), 512, 2, true), right);
    EXPECT_EQ(ReadFile(file + ".bak"), broken) << "the old bytes are kept";
    EXPECT_EQ(RunCli(dir, {"checksum", "verify", file, "crc16-xmodem:be@512=64..511"}).status, 0);
    // Checks the text from eight characters past the arrow on: the spec that was written, then the
    // backup's name.
    EXPECT_EQ(fixed.out.substr(fixed.out.find("->") + 8),
              "  crc16-xmodem:be@512=64..511\nold file kept as " + file + ".bak\n");
}

// Refusals: exit 2 and one line saying why, nothing written.
TEST(CliChecksum, Refusals)
{
    TempDir dir;
    const std::string file = dir.Write("save.dat", std::string(64, 'x'));
    const std::string out = dir.File("out.dat");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string firstLine;
    };
    // Each case breaks one rule. A range whose first offset is past its last; 4..64 in a 64-byte
    // file, whose last offset is 63; fix with neither target; a field at 8..11 overlapping a u32
    // at 10..13; and an outer sum whose range 1..end covers the inner field at 5, given before it.
    const std::vector<Case> cases = {
        {"OneSnapshot",
         {"checksum", "find", file},
         "quarnel-cli: checksum find needs at least two snapshots of the file: a field must be seen to "
         "change"},
        {"UnknownAlgorithm",
         {"checksum", "find", "--algorithms", "md5", file, file},
         "quarnel-cli: unknown algorithm: md5"},
        {"NoAction",
         {"checksum", "file", file},
         "quarnel-cli: checksum needs find, verify or fix, not 'file'"},
        {"BadRule",
         {"checksum", "verify", file, "crc32:le@0=2..1"},
         "quarnel-cli: 'crc32:le@0=2..1': the range's first offset is past its last"},
        {"RulePastTheEnd",
         {"checksum", "verify", file, "crc32:le@0=4..64"},
         "quarnel-cli: 'crc32:le@0=4..64': its range runs past the end of " + file + " (64 bytes)"},
        {"FixNeedsATarget",
         {"checksum", "fix", file, "sum8:le@0=1..9"},
         "quarnel-cli: checksum fix needs -o OUT or --in-place"},
        {"FieldOverAValue",
         {"patch", "--type", "u32", "-o", out, "--checksum", "crc32:le@8=12..end", file, "10=5"},
         "quarnel-cli: 'crc32:le@8=12..end''s field and a value at 10 write the same bytes"},
        {"OuterBeforeInner",
         {"patch", "--type", "u8", "-o", out, "--checksum", "sum8:le@0=1..end", "--checksum",
          "sum8:le@5=6..9", file, "7=1"},
         "quarnel-cli: 'sum8:le@0=1..end' covers the field of 'sum8:le@5=6..9', which would change it: give "
         "'sum8:le@5=6..9' first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunCli(dir, c.args);
        EXPECT_EQ(result.status, 2);
        // The first line, or its start where it goes on to list what is known.
        const std::string first = result.err.substr(0, result.err.find('\n'));
        // Some messages continue with " (known: ...)". Only the part before that is compared, so
        // the list can grow without breaking the test.
        EXPECT_EQ(first.substr(0, first.find(" (known: ")), c.firstLine);
        EXPECT_EQ(result.out, "");
        // No case may leave out.dat behind, including the patch cases that name it.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // After every case, fix and patch included, the input still holds its original 64 bytes.
    EXPECT_EQ(ReadFile(file), std::string(64, 'x'));
}

TEST(CliChecksum, ASnapshotThatCannotBeOpenedIsTold)
{
    TempDir dir;
    const std::string file = dir.Write("save.dat", std::string(64, 'x'));
    const Result result = RunCli(dir, {"checksum", "find", file, dir.File("missing.dat")});
    EXPECT_EQ(result.status, 1);
    // The program's own message line comes first, then the path and the system's strerror text for
    // the snapshot that failed to open.
    EXPECT_EQ(result.err, "ﾌｧｲﾙが開けません。\nquarnel-cli: " + dir.File("missing.dat") +
                              ": No such file or directory\n");
}

}  // namespace
