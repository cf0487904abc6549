// quarnel-cli patch and probe as a script uses them: the bytes written for
// every type and order against the machine's own storing of the number,
// texts in every encoding, what they print, what they refuse before writing
// anything, the backup of --in-place, hard links, a read-only file, a full
// device, a signal part-way, and the probe's values, splitting and table.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using quarnel::testing::BytesWritten;
using quarnel::testing::ReadFile;
using quarnel::testing::StartCli;
using quarnel::testing::TempDir;
using quarnel::testing::WaitUntil;
using Result = quarnel::testing::CliResult;

// Starts the companion in the folder and blocks until it exits, returning its status and captured
// output. Every test except the read-only one runs through here.
Result RunCli(const TempDir& dir, std::vector<std::string> args)
{
    return quarnel::testing::WaitForCli(dir, StartCli(dir, std::move(args)));
}

// The names in the folder but the child's stdout and stderr.
std::set<std::string> Names(const TempDir& dir)
{
    std::set<std::string> names;
    // Only the folder's top level is listed. Any name beyond the expected ones, such as a leftover
    // copy, backup or table, makes the set comparisons below fail.
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.insert(entry.path().filename());
    names.erase("stdout");
    names.erase("stderr");
    return names;
}

std::string FirstLine(const std::string& text)
{
    // If the text has no newline, find gives npos and substr keeps the whole text. So a one-line
    // message matches with or without its trailing newline.
    return text.substr(0, text.find('\n'));
}

// `value` as the machine stores it, turned to the byte order asked for: the
// reference the companion's bytes are held to.
template <class T>
std::string Stored(T value, bool bigEndian)
{
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    // Reverses exactly when the order asked for differs from the machine's. For example, u16
    // 0x4142 asked big-endian on a little-endian machine is copied as 42 41 and reversed to 41 42.
    // Asked little-endian, it stays 42 41.
    if (bigEndian == (std::endian::native == std::endian::little)) std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Each row pairs the text handed to the command line with the same value as a T. The reference
// bytes therefore come from the compiler's own storing, not from hand-typed tables.
struct TypeCase {
    const char* type;
    const char* low;                        // written at 0
    const char* high;                       // written at 8
    std::string (*stored)(bool bigEndian);  // the 16 bytes expected
};

template <class T>
std::string Both(T low, T high, bool bigEndian)
{
    // Sixteen zero bytes, with the low value at 0 and the high at 8. No type is wider than 8
    // bytes, so the two never overlap. For u8, bytes 1 to 7 and 9 to 15 stay zero, matching the
    // all-zero input.
    std::string bytes(16, '\0');
    bytes.replace(0, sizeof(T), Stored(low, bigEndian));
    bytes.replace(8, sizeof(T), Stored(high, bigEndian));
    return bytes;
}

// The lambda captures nothing, so it converts to the plain function pointer in TypeCase. The low
// and high literals become T through Both's parameters; for example, 4294967295u becomes a
// uint32_t.
#define TYPE(name, T, lowText, low, highText, high)                               \
    {                                                                             \
        name, lowText, highText, [](bool big) { return Both<T>(low, high, big); } \
    }
// One row per numeric type. Some texts use hex (0x7f, -0x10) or exponents, so each parser is
// checked on those spellings as well as on extreme values.
const TypeCase kTypes[] = {
    TYPE("u8", std::uint8_t, "0", 0, "255", 255),
    TYPE("s8", std::int8_t, "-128", -128, "0x7f", 127),
    TYPE("u16", std::uint16_t, "0", 0, "65535", 65535),
    TYPE("s16", std::int16_t, "-32768", -32768, "32767", 32767),
    TYPE("u32", std::uint32_t, "1200", 1200, "4294967295", 4294967295u),
    TYPE("s32", std::int32_t, "-2147483648", std::numeric_limits<std::int32_t>::min(), "-0x10", -16),
    TYPE("u64", std::uint64_t, "0", 0, "0xffffffffffffffff", ~std::uint64_t{0}),
    TYPE("s64", std::int64_t, "-9223372036854775808", std::numeric_limits<std::int64_t>::min(),
         "9223372036854775807", std::numeric_limits<std::int64_t>::max()),
    TYPE("f32", float, "-3.4028234663852886e38", -std::numeric_limits<float>::max(), "1.17549435e-38",
         std::numeric_limits<float>::min()),
    TYPE("f64", double, "-1.7976931348623157e308", -std::numeric_limits<double>::max(), "2.5e-3", 2.5e-3),
};
#undef TYPE

TEST(CliPatch, EveryTypeInBothOrdersAtItsLimits)
{
    TempDir dir;
    // The input is 16 zeros, and every run rewrites out.dat, so each check sees only that run's
    // bytes. The input must survive all twenty runs unchanged.
    const std::string file = dir.Write("save.dat", std::string(16, '\0'));
    for (const TypeCase& c : kTypes) {
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + (big ? " big-endian" : " little-endian"));
            std::vector<std::string> args = {"patch",
                                             "--type",
                                             c.type,
                                             "-o",
                                             dir.File("out.dat"),
                                             file,
                                             std::string("0=") + c.low,
                                             std::string("8=") + c.high};
            // Inserted right after the type's name, before -o, so both orders otherwise pass
            // identical arguments.
            if (big) args.insert(args.begin() + 3, "--big-endian");
            const Result result = RunCli(dir, args);
            ASSERT_EQ(result.status, 0) << result.err;
            // A successful patch still prints its writes to stdout, so only stderr is required to
            // be empty.
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(ReadFile(dir.File("out.dat")), c.stored(big));
        }
    }
    EXPECT_EQ(ReadFile(file), std::string(16, '\0')) << "FILE is left as it was";
}

TEST(CliPatch, TextsInEveryEncodingAndWhatIsPrinted)
{
    TempDir dir;
    // Twelve bytes: a little-endian u32 at 0 and eight text bytes at 4. Later runs patch this
    // input both as a number and as text.
    const std::string file = dir.Write("save.dat", std::string("\x4b\x04\0\0HERO....", 12));
    struct Case {
        const char* encoding;
        std::string bytes;  // of "あA" at 4
    };
    const Case cases[] = {
        {"cp932",
         "\x82\xa0"
         "A"},
        {"utf-8",
         "\xe3\x81\x82"
         "A"},
        {"utf-16le", std::string("\x42\x30"
                                 "A\0",
                                 4)},
        {"utf-16be", std::string("\x30\x42\0A", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const Result result = RunCli(dir, {"patch", "--type", "text", "--encoding", c.encoding, "-o",
                                           dir.File("out.dat"), file, "4=あA"});
        ASSERT_EQ(result.status, 0) << result.err;
        // The expected result replaces only as many bytes as the encoding produced. The bytes
        // after the new text must remain as they were, so the text is neither padded nor
        // terminated.
        std::string expected = ReadFile(file);
        expected.replace(4, c.bytes.size(), c.bytes);
        EXPECT_EQ(ReadFile(dir.File("out.dat")), expected);
    }

    // Each write on a line: the offset, the old and new bytes, the old and new value.
    const Result printed =
        RunCli(dir, {"patch", "--type=u32", "-o", dir.File("out.dat"), file, "0=1200", "0x8=0x2e2e2e2e"});
    EXPECT_EQ(printed.status, 0);
    // The stored u32 reads 4b 04 00 00, which is 0x44b or 1099. The value 1200 is 0x4b0, stored as
    // b0 04 00 00. A write of the value already there still gets its own line.
    EXPECT_EQ(printed.out,
              "    0(0x0000)  4b 04 00 00 -> b0 04 00 00  1099 -> 1200\n"
              "    8(0x0008)  2e 2e 2e 2e -> 2e 2e 2e 2e  774778414 -> 774778414\n");
    const Result text = RunCli(dir, {"patch", "--type", "text", "--encoding", "cp932", "-o",
                                     dir.File("out.dat"), file, "4=ゆうしゃ"});
    // The cp932 text fills exactly the eight bytes the old text held. Old and new values are
    // printed quoted, as text, not as numbers.
    EXPECT_EQ(text.out,
              "    4(0x0004)  48 45 52 4f 2e 2e 2e 2e -> 82 e4 82 a4 82 b5 82 e1  \"HERO....\" -> "
              "\"ゆうしゃ\"\n");
}

// Every refusal: exit 2, one line saying why, nothing on standard output,
// and nothing written or made.
TEST(CliPatch, RefusalsWriteNothing)
{
    TempDir dir;
    // The 'x' bytes are checked after every case. Names must show only save.dat, so out.dat may
    // never be created, even when the refused argument comes last.
    const std::string file = dir.Write("save.dat", std::string(16, 'x'));
    const std::string out = dir.File("out.dat");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string firstLine;
    };
    // With 16 bytes, a u32 at 13 needs bytes 13 to 16 and is refused. The all-ones offset must
    // also be called past the end. 8=2 covers bytes 8 to 11 and 10=3 covers 10 to 13, so they
    // overlap while 0=1 does not. -1=1 is taken as an option.
    const std::vector<Case> cases = {
        {"TooLarge",
         {"--type", "u8", "-o", out, file, "0=256"},
         "quarnel-cli: '0=256': '256' is out of range for u8 (0 to 255)"},
        {"HexIsANumber",
         {"--type", "s8", "-o", out, file, "0=0xFF"},
         "quarnel-cli: '0=0xFF': '0xFF' is out of range for s8 (-128 to 127)"},
        {"F32PastItsRange",
         {"--type", "f32", "-o", out, file, "0=3.5e38"},
         "quarnel-cli: '0=3.5e38': '3.5e38' is out of range for f32"},
        {"TextCp932Lacks",
         {"--type", "text", "--encoding", "cp932", "-o", out, file, "0=caf\xc3\xa9"},
         "quarnel-cli: '0=caf\xc3\xa9': cp932 cannot hold '\xc3\xa9' (U+00E9)"},
        {"OnePastTheEnd",
         {"--type", "u32", "-o", out, file, "0=1", "13=7"},
         "quarnel-cli: '13=7' runs past the end of " + file + " (16 bytes)"},
        {"FarPastTheEnd",
         {"--type", "u16", "-o", out, file, "0xffffffffffffffff=7"},
         "quarnel-cli: '0xffffffffffffffff=7' runs past the end of " + file + " (16 bytes)"},
        {"Overlap",
         {"--type", "u32", "-o", out, file, "0=1", "8=2", "10=3"},
         "quarnel-cli: '8=2' and '10=3' write the same bytes"},
        {"TextOverlap",
         {"--type", "text", "--encoding", "utf-8", "-o", out, file, "0=abc", "2=x"},
         "quarnel-cli: '0=abc' and '2=x' write the same bytes"},
        {"NeitherOutput", {"--type", "u8", file, "0=1"}, "quarnel-cli: patch needs -o OUT or --in-place"},
        {"BothOutputs",
         {"--type", "u8", "-o", out, "--in-place", file, "0=1"},
         "quarnel-cli: patch takes -o OUT or --in-place, not both"},
        {"NoType", {"-o", out, file, "0=1"}, "quarnel-cli: patch needs --type"},
        {"UnknownType", {"--type", "u128", "-o", out, file, "0=1"}, "quarnel-cli: unknown type: u128"},
        {"TextWithoutEncoding",
         {"--type", "text", "-o", out, file, "0=a"},
         "quarnel-cli: --type text needs --encoding (cp932, utf-8, utf-16le or utf-16be)"},
        {"EncodingForANumber",
         {"--type", "u8", "--encoding", "cp932", "-o", out, file, "0=1"},
         "quarnel-cli: --encoding is for --type text"},
        {"NotAnOffset", {"--type", "u8", "-o", out, file, "-1=1"}, "quarnel-cli: unknown argument: -1"},
        {"BadOffset",
         {"--type", "u8", "-o", out, file, "1e3=1"},
         "quarnel-cli: '1e3=1': '1e3' is not an offset (decimal or 0x hexadecimal)"},
        {"NoEquals", {"--type", "u8", "-o", out, file, "12"}, "quarnel-cli: '12': expected OFFSET=VALUE"},
        {"NoWrite",
         {"--type", "u8", "-o", out, file},
         "quarnel-cli: patch needs FILE and at least one OFFSET=VALUE"},
        {"OutputIsTheFile",
         {"--type", "u8", "-o", file, file, "0=1"},
         "quarnel-cli: -o names FILE itself; --in-place patches it and keeps its old bytes as " + file +
             ".bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // "patch" is put first so the table above lists only options and operands.
        args.insert(args.begin(), "patch");
        const Result result = RunCli(dir, args);
        // Refusals exit 2, while failing to open or save, as in the next test, exits 1.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FirstLine(result.err), c.firstLine);
        EXPECT_EQ(ReadFile(file), std::string(16, 'x'));
        EXPECT_EQ(Names(dir), std::set<std::string>{"save.dat"});
    }
    // The last byte itself is in the file.
    EXPECT_EQ(RunCli(dir, {"patch", "--type", "u32", "-o", out, file, "12=0x41424344"}).status, 0);
    // 0x41424344 stored little-endian is 44 43 42 41, the letters DCBA, filling bytes 12 to 15 of
    // the 16.
    EXPECT_EQ(ReadFile(out), std::string(12, 'x') + "DCBA");
}

TEST(CliPatch, FilesThatCannotBeReadOrWritten)
{
    TempDir dir;
    const std::string file = dir.Write("save.dat", "abcd");
    const Result missing =
        RunCli(dir, {"patch", "--type", "u8", "-o", dir.File("o"), dir.File("none"), "0=1"});
    // A missing input exits 1 with a fixed first line, then a line giving the system's reason for
    // that path.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "ﾌｧｲﾙが開けません。\nquarnel-cli: " + dir.File("none") + ": No such file or directory\n");
    // /dev/full opens but fails every write for lack of space. Nothing reaches stdout, so no write
    // line is printed before the save succeeds.
    const Result full = RunCli(dir, {"patch", "--type", "u8", "-o", "/dev/full", file, "0=1"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "") << "nothing is said to be written";
    EXPECT_EQ(full.err, "ﾌｧｲﾙが保存できません。\nquarnel-cli: /dev/full: No space left on device\n");
    // The output's folder does not exist. Only the status is checked for it, along with an
    // unchanged folder and input.
    const Result noFolder =
        RunCli(dir, {"patch", "--type", "u8", "-o", dir.File("none/out.dat"), file, "0=1"});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(Names(dir), std::set<std::string>{"save.dat"});
    EXPECT_EQ(ReadFile(file), "abcd");
}

TEST(CliPatch, InPlaceKeepsTheOldFileAsAFreeBackup)
{
    TempDir dir;
    const std::string file = dir.Write("save.dat", "abcdefgh");
    // u16 0x4142 big-endian stores 41 42 over "cd" at offset 2. The old bytes 63 64 read
    // big-endian as 25444, the new as 16706.
    const Result first =
        RunCli(dir, {"patch", "--type", "u16", "--big-endian", "--in-place", file, "2=0x4142"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out,
              "    2(0x0002)  63 64 -> 41 42  25444 -> 16706\nold file kept as " + file + ".bak\n");
    EXPECT_EQ(ReadFile(file), "abABefgh");
    EXPECT_EQ(ReadFile(file + ".bak"), "abcdefgh");
    // An existing backup is kept: the next one is numbered.
    const Result second = RunCli(dir, {"patch", "--type", "u8", "--in-place", file, "7=0x5a"});
    ASSERT_EQ(second.status, 0) << second.err;
    // The second run prints its write line first, so the message is on the line after the first
    // newline. .bak keeps the original bytes, and .bak.1 holds the file as the first patch left
    // it.
    EXPECT_EQ(FirstLine(second.out.substr(second.out.find('\n') + 1)), "old file kept as " + file + ".bak.1");
    EXPECT_EQ(ReadFile(file), "abABefgZ");
    EXPECT_EQ(ReadFile(file + ".bak"), "abcdefgh");
    EXPECT_EQ(ReadFile(file + ".bak.1"), "abABefgh");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"save.dat", "save.dat.bak", "save.dat.bak.1"}));
}

// Two hard links: patched in place, both names show the patch and stay one
// file; a copy leaves both as they were.
TEST(CliPatch, AFileWithTwoHardLinks)
{
    TempDir dir;
    const std::string file = dir.Write("save.dat", "abcdefgh");
    const std::string other = dir.File("other.dat");
    // A second name for the same file lets the runs tell a file rewritten where it is from one
    // replaced by a new file.
    fs::create_hard_link(file, other);
    const Result copy = RunCli(dir, {"patch", "--type", "u8", "-o", dir.File("copy.dat"), file, "0=0x41"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(ReadFile(dir.File("copy.dat")), "Abcdefgh");
    EXPECT_EQ(ReadFile(other), "abcdefgh");
    // A link count of 1 shows the copy is a separate file, not a link to the input.
    EXPECT_EQ(fs::hard_link_count(dir.File("copy.dat")), 1u);

    const Result inPlace = RunCli(dir, {"patch", "--type", "u8", "--in-place", file, "1=0x42"});
    ASSERT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(ReadFile(file), "aBcdefgh");
    EXPECT_EQ(ReadFile(other), "aBcdefgh");
    // Both names still refer to one file with two links. So the in-place patch wrote into the
    // existing file instead of putting a new file under its name. The backup is separate.
    EXPECT_TRUE(fs::equivalent(file, other));
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    EXPECT_EQ(ReadFile(file + ".bak"), "abcdefgh");
}

// A file the user may read but not write: a copy is made; in place is
// refused with the system's reason, nothing made. CI runs as root, who may
// write any file: there the companion runs as another user.
TEST(CliPatch, AReadOnlyFile)
{
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    // Folder mode 0777 lets the other user create copy.dat here. The file's 0444 then makes only
    // the file itself unwritable.
    const std::string file = dir.Write("save.dat", "abcdefgh");
    ::chmod(file.c_str(), 0444);
    // The user is changed only when running as root. Otherwise the companion runs as the test's
    // own user, whom 0444 already stops from writing.
    const bool root = ::geteuid() == 0;
    const auto asUser = [root] {
        // Runs in the child before the program starts. The group is set first, since after setuid
        // to a non-root id setgid would no longer be permitted. Exit 125 reports a failed switch.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(125);
    };
    // The other user runs a copy of the program from a folder it may enter,
    // for the build folder may lie where it cannot go (a private checkout).
    TempDir programs;
    ::chmod(programs.Path().c_str(), 0755);
    const std::string program = programs.File("quarnel-cli");
    // QUARNEL_CLI is the path of the built program. The copy, made executable by all, is what the
    // other user runs.
    fs::copy_file(QUARNEL_CLI, program);
    ::chmod(program.c_str(), 0755);
    const auto run = [&](std::vector<std::string> args) {
        return quarnel::testing::WaitForCli(dir, StartCli(dir, std::move(args), {}, asUser, program));
    };
    const Result copy = run({"patch", "--type", "u8", "-o", dir.File("copy.dat"), file, "0=0x41"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(ReadFile(dir.File("copy.dat")), "Abcdefgh");
    // Removed so the final Names check sees only save.dat.
    fs::remove(dir.File("copy.dat"));

    const Result inPlace = run({"patch", "--type", "u8", "--in-place", file, "0=0x41"});
    // The folder is writable, so the refusal must come from the file's own mode. No backup may be
    // left beside the file.
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(inPlace.out, "");
    EXPECT_EQ(inPlace.err, "ﾌｧｲﾙが保存できません。\nquarnel-cli: " + file + ": Permission denied\n");
    EXPECT_EQ(ReadFile(file), "abcdefgh");
    EXPECT_EQ(Names(dir), std::set<std::string>{"save.dat"});
}

// `size` bytes that are not all alike, made a word at a time.
std::string Noise(std::size_t size)
{
    // Each 8-byte word takes the next state of a shift-and-xor sequence from a fixed start, so
    // every run gives the same bytes. A size that is not a multiple of 8 leaves its last few bytes
    // zero.
    std::string bytes(size, '\0');
    std::uint64_t state = 88172645463325252u;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + at, &state, 8);
    }
    return bytes;
}

// A large file's bytes in one read (ReadFile's byte-by-byte way is slow in a
// sanitizer build).
std::string ReadLarge(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Sized from the file. A short read would leave trailing zeros, not a shorter string.
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// A signal while a large file is written: the child is held with SIGSTOP
// once it has written `from` bytes, given the signal and let go, so that the
// signal lands part-way however fast the disk is.
Result InterruptAt(const TempDir& dir, std::vector<std::string> args, std::uint64_t from,
                   std::uint64_t before, int signal)
{
    // Started without waiting, so the test can watch how many bytes the child has written.
    const pid_t pid = StartCli(dir, std::move(args));
    WaitUntil(
        pid, [&] { return BytesWritten(pid) >= from; }, "the bytes before the signal");
    ::kill(pid, SIGSTOP);
    // Checked while the child is stopped, so the count cannot grow before the signal is sent. A
    // count already at `before` means the write finished and nothing was interrupted.
    EXPECT_LT(BytesWritten(pid), before) << "the write ended before the signal";
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    // The signal stays pending while the child is stopped and is delivered on SIGCONT, so it lands
    // near the byte count just checked.
    return quarnel::testing::WaitForCli(dir, pid);
}

TEST(CliPatch, ASignalPartWayLeavesTheOldFileAndNothingBeside)
{
    TempDir dir;
    // 256 MiB, so the write is still running when the first MiB is reached.
    constexpr std::size_t kSize = std::size_t{256} << 20;
    const std::string bytes = Noise(kSize);
    const std::string file = dir.Write("save.dat", bytes);
    // An existing output with known text shows that an interrupted copy neither truncates nor
    // replaces it.
    const std::string out = dir.Write("out.dat", "the old copy");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const Result copy =
            InterruptAt(dir, {"patch", "--type", "u8", "-o", out, file, "5=1"}, 1 << 20, kSize, signal);
        // The status is 128 plus the signal number. Stdout stays empty because no write line is
        // printed before the copy completes.
        EXPECT_EQ(copy.status, 128 + signal);
        EXPECT_EQ(copy.out, "");
        EXPECT_EQ(ReadFile(out), "the old copy");
        EXPECT_EQ(Names(dir), (std::set<std::string>{"save.dat", "out.dat"}));
    }
    // In place: while the backup is written, and while the file is.
    for (const std::uint64_t from : {std::uint64_t{1} << 20, kSize + (std::uint64_t{1} << 20)}) {
        SCOPED_TRACE(from);
        const Result inPlace = InterruptAt(dir, {"patch", "--type", "u8", "--in-place", file, "5=1"}, from,
                                           from + kSize / 2, SIGTERM);
        EXPECT_EQ(inPlace.status, 128 + SIGTERM);
        // Compared with == so a mismatch does not print 256 MiB of bytes.
        EXPECT_TRUE(ReadLarge(file) == bytes) << "the file is as it was";
        EXPECT_EQ(Names(dir), (std::set<std::string>{"save.dat", "out.dat"}))
            << "no backup is left beside it";
    }
}

// --progress: bytes done of both copies, no lines (a copy finds none), and
// the line cleared before what was written is printed.
TEST(CliPatch, ProgressLineShowsTheBytesOfBothCopies)
{
    TempDir dir;
    // 128 MiB patched in place is copied twice, once to the backup and once into the file, hence
    // the total of 256.0 MiB.
    const std::string file = dir.Write("save.dat", Noise(std::size_t{128} << 20));
    const Result result = RunCli(dir, {"patch", "--type", "u8", "--progress", "--in-place", file, "0=7"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(FirstLine(result.out).substr(0, 13), "    0(0x0000)");
    ASSERT_GE(result.err.size(), 4u);
    // Progress goes to stderr, and each update starts with a carriage return so it overwrites the
    // last.
    EXPECT_EQ(result.err.substr(0, 1), "\r");
    EXPECT_NE(result.err.find("MiB / 256.0 MiB"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("line"), std::string::npos);
    // ESC [K erases to the end of the line, so the progress line is blank before stdout's write
    // lines appear.
    EXPECT_EQ(result.err.substr(result.err.size() - 4), "\r\x1b[K") << "cleared at the end";
}

// ---- probe ------------------------------------------------------------------

TEST(CliProbe, OneCopyWithADifferentValueAtEachCandidateAndItsTable)
{
    TempDir dir;
    std::string bytes(32, '\0');
    // Three candidates hold 1200 little-endian. Offset 24 holds 1202 but is not given as a
    // candidate.
    for (const std::size_t at : {4u, 12u, 20u}) bytes.replace(at, 4, Stored<std::uint32_t>(1200, false));
    bytes.replace(24, 4, Stored<std::uint32_t>(1202, false));
    const std::string file = dir.Write("game.sav", bytes);
    // 0x14 is offset 20. Values go to candidates in the order given, not sorted, so 20 gets the
    // first value.
    const Result result = RunCli(dir, {"probe", "--type", "u32", file, "0x14", "4", "12"});
    ASSERT_EQ(result.status, 0) << result.err;
    // From the first candidate's 1200 on; 1202 at 24 is no candidate's value,
    // so it is not passed over.
    const std::string table =
        "copy,value,offset\ngame-probe.sav,1201,20\ngame-probe.sav,1202,4\n"
        "game-probe.sav,1203,12\n";
    EXPECT_EQ(result.out, table);
    std::string crlf = table;
    // A \r is inserted before each \n, and the search resumes two places on so the same newline is
    // not found again. The CSV file uses CRLF; stdout uses LF.
    for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
    // The copy is named from the input's stem with -probe before the extension. The table sits
    // beside it with .probe.csv added.
    EXPECT_EQ(ReadFile(dir.File("game-probe.sav.probe.csv")), crlf);
    std::string expected = bytes;
    expected.replace(20, 4, Stored<std::uint32_t>(1201, false));
    expected.replace(4, 4, Stored<std::uint32_t>(1202, false));
    expected.replace(12, 4, Stored<std::uint32_t>(1203, false));
    EXPECT_EQ(ReadFile(dir.File("game-probe.sav")), expected);
    EXPECT_EQ(ReadFile(file), bytes);

    // The user's values, big-endian, into a copy named with -o.
    const Result given = RunCli(dir, {"probe", "--type", "s16", "--big-endian", "--values", "-1,-0x2", "-o",
                                      dir.File("try.sav"), file, "0", "30"});
    ASSERT_EQ(given.status, 0) << given.err;
    // Values are used in order, one per candidate. -0x2 is read as -2 and printed in decimal.
    EXPECT_EQ(given.out, "copy,value,offset\ntry.sav,-1,0\ntry.sav,-2,30\n");
    std::string tried = bytes;
    // -1 is stored big-endian as ff ff, and -2 as ff fe.
    tried.replace(0, 2, Stored<std::int16_t>(-1, true));
    tried.replace(30, 2, Stored<std::int16_t>(-2, true));
    EXPECT_EQ(ReadFile(dir.File("try.sav")), tried);
}

// Candidates whose bytes overlap go into numbered copies, and no unnumbered
// one is made; the table says which copy holds which.
TEST(CliProbe, OverlappingCandidatesAreSplitOverNumberedCopies)
{
    TempDir dir;
    const std::string bytes(16, '\0');
    const std::string file = dir.Write("game.sav", bytes);
    const Result result =
        RunCli(dir, {"probe", "--type", "u32", "-o", dir.File("p.sav"), file, "0", "2", "4", "8"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "copy,value,offset\np.sav.1,1,0\np.sav.2,2,2\np.sav.1,3,4\np.sav.1,4,8\n");
    // The table takes the unnumbered name p.sav plus .probe.csv, though no p.sav is made.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"game.sav", "p.sav.1", "p.sav.2", "p.sav.probe.csv"}));
    std::string first = bytes, second = bytes;
    first.replace(0, 4, Stored<std::uint32_t>(1, false));
    first.replace(4, 4, Stored<std::uint32_t>(3, false));
    first.replace(8, 4, Stored<std::uint32_t>(4, false));
    second.replace(2, 4, Stored<std::uint32_t>(2, false));
    EXPECT_EQ(ReadFile(dir.File("p.sav.1")), first);
    EXPECT_EQ(ReadFile(dir.File("p.sav.2")), second);
}

// The candidates of track --csv, from the search to the copy.
TEST(CliProbe, TakesTheCandidatesOfATrackingCsv)
{
    TempDir dir;
    std::string before(12, '\x11'), after(12, '\x11');
    // Only bytes 3 and 7 are 10 in s1 and change in s2. Every other byte stays 0x11, so track's
    // CSV should name just offsets 3 and 7.
    before[3] = 10, after[3] = 9;
    before[7] = 10, after[7] = 9;
    const std::string s1 = dir.Write("s1.sav", before), s2 = dir.Write("s2.sav", after);
    const Result tracked =
        RunCli(dir, {"track", "--type", "u8", "--csv", "-o", dir.File("found.csv"), s1, "=10", s2, "-1"});
    ASSERT_EQ(tracked.status, 0) << tracked.err;
    const Result result = RunCli(dir, {"probe", "--type", "u8", "--candidates", dir.File("found.csv"), s2});
    ASSERT_EQ(result.status, 0) << result.err;
    // The first candidate holds 9, so values count up from 10. Byte 7 gets 11 even though it also
    // held 9.
    EXPECT_EQ(result.out, "copy,value,offset\ns2-probe.sav,10,3\ns2-probe.sav,11,7\n");
    std::string expected = after;
    expected[3] = 10, expected[7] = 11;
    EXPECT_EQ(ReadFile(dir.File("s2-probe.sav")), expected);
}

TEST(CliProbe, Refusals)
{
    TempDir dir;
    // Offsets 0 and 1 both hold 5 and offset 2 holds 7, which ValueHeldNow relies on. The file is
    // 4 bytes, for PastTheEnd.
    const std::string file = dir.Write("game.sav", std::string("\x05\x05\x07\x00", 4));
    const std::string csv = dir.Write("bad.csv", "offset,a\r\nten,1\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string firstLine;
    };
    // 1 and 0x1 are the same offset. A u16 at 3 needs bytes 3 and 4 of a four-byte file. A CSV
    // that cannot be opened exits 1; every other case exits 2.
    const std::vector<Case> cases = {
        {"NoType", {file, "0"}, 2, "quarnel-cli: probe needs --type"},
        {"Text",
         {"--type", "text", file, "0"},
         2,
         "quarnel-cli: probe writes numbers: --type takes u8 to f64"},
        {"NoOffset",
         {"--type", "u8", file},
         2,
         "quarnel-cli: probe needs FILE and at least one OFFSET, or --candidates CSV"},
        {"Both",
         {"--type", "u8", "--candidates", csv, file, "0"},
         2,
         "quarnel-cli: probe takes OFFSETs or --candidates CSV, not both"},
        {"ValueTooLarge",
         {"--type", "u8", "--values", "1,256", file, "0", "1"},
         2,
         "quarnel-cli: '--values=1,256': '256' is out of range for u8 (0 to 255)"},
        {"ValueHeldNow",
         {"--type", "u8", "--values", "1,7", file, "0", "2"},
         2,
         "quarnel-cli: a candidate holds 7 now; the copy could not tell it from one left as it was"},
        {"SameValueTwice",
         {"--type", "u8", "--values", "9,9", file, "0", "1"},
         2,
         "quarnel-cli: the value 9 is given twice; the copy could not tell its candidates apart"},
        {"TooFewValues",
         {"--type", "u8", "--values", "9", file, "0", "1"},
         2,
         "quarnel-cli: 1 value for 2 candidates; give one value per candidate"},
        {"PastTheEnd",
         {"--type", "u16", file, "0", "3"},
         2,
         "quarnel-cli: offset 3 runs past the end of " + file + " (4 bytes)"},
        {"OffsetTwice", {"--type", "u8", file, "1", "0x1"}, 2, "quarnel-cli: offset 1 is given twice"},
        {"BadCsv",
         {"--type", "u8", "--candidates", csv, file},
         2,
         "quarnel-cli: " + csv + ": line 2: 'ten' is not an offset"},
        {"MissingCsv", {"--type", "u8", "--candidates", dir.File("none.csv"), file}, 1, "ﾌｧｲﾙが開けません。"},
        {"CopyIsTheFile",
         {"--type", "u8", "-o", file, file, "0"},
         2,
         "quarnel-cli: " + file + " is FILE itself; name another with -o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "probe");
        const Result result = RunCli(dir, args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FirstLine(result.err), c.firstLine);
        // No copy or table is made for any refusal, and bad.csv stays as written.
        EXPECT_EQ(Names(dir), (std::set<std::string>{"game.sav", "bad.csv"}));
    }
    // The input keeps its four bytes through every case.
    EXPECT_EQ(ReadFile(file), std::string("\x05\x05\x07\x00", 4));
}

}  // namespace
