// Patches as the core writes them: the plan's check (past the end, overlaps),
// offsets, the names beside a file, the patched copy across block edges, and
// a patch in place with its backup, a hard-linked file and a stop. The same
// cases on Linux and Windows, with what each system lacks left out.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/base/search_error.h"
#include "core/edit/copy_names.h"
#include "core/edit/patch_plan.h"
#include "core/edit/patch_save.h"
#include "core/edit/patch_source.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// `source` with each write put over it: the reference a patched copy is held to.
std::string Patched(std::string source, const PatchPlan& plan)
{
    for (const ByteWrite& write : plan.writes) source.replace(write.offset, write.bytes.size(), write.bytes);
    return source;
}

// Bytes that differ from their neighbours, so a misplaced write shows.
std::string Counting(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

TEST(PatchPlan, WritesMustEndInTheFileAndShareNoByte)
{
    struct Case {
        const char* name;
        std::vector<ByteWrite> writes;
        std::uint64_t size;
        PlanCheck expected;
    };
    const Case cases[] = {
        {"AtTheVeryEnd", {{6, "ab"}}, 8, {}},
        {"OnePastTheEnd", {{7, "ab"}}, 8, {PlanFault::PastTheEnd, 0, 0}},
        {"StartingAtTheEnd", {{8, "a"}}, 8, {PlanFault::PastTheEnd, 0, 0}},
        {"WrappingPast2To64", {{0, "a"}, {kMax, "ab"}}, 8, {PlanFault::PastTheEnd, 1, 0}},
        {"EmptyFile", {{0, "a"}}, 0, {PlanFault::PastTheEnd, 0, 0}},
        {"Adjacent", {{4, "ab"}, {0, "abcd"}, {6, "ab"}}, 8, {}},
        {"OneByteShared", {{0, "abcd"}, {5, "x"}, {3, "ab"}}, 8, {PlanFault::Overlap, 0, 2}},
        {"SameOffset", {{2, "a"}, {2, "b"}}, 8, {PlanFault::Overlap, 0, 1}},
        {"InsideAnother", {{4, "b"}, {1, "aaaaaa"}}, 8, {PlanFault::Overlap, 0, 1}},
        {"EmptyWriteTouchesNothing", {{2, ""}, {1, "aa"}}, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanCheck check = CheckPlan({c.writes}, c.size);
        EXPECT_EQ(check.fault, c.expected.fault);
        EXPECT_EQ(check.first, c.expected.first);
        EXPECT_EQ(check.second, c.expected.second);
    }
}

TEST(PatchPlan, OffsetsAreDecimalOrHexadecimal)
{
    EXPECT_EQ(ParseOffset("0"), 0u);
    EXPECT_EQ(ParseOffset("2612"), 2612u);
    EXPECT_EQ(ParseOffset("0xA34"), 0xa34u);
    EXPECT_EQ(ParseOffset("0X0a34"), 0xa34u);
    EXPECT_EQ(ParseOffset("18446744073709551615"), kMax);
    EXPECT_EQ(ParseOffset("0xffffffffffffffff"), kMax);
    for (const char* bad : {"", "-1", "+1", " 1", "1 ", "0x", "18446744073709551616", "0x1g", "1e3", "0b1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseOffset(bad));
    }
}

TEST(CopyNames, BesideTheFileWithTheSuffixBeforeTheExtension)
{
    EXPECT_EQ(NameBeside("saves/game.dat", "-probe"), "saves/game-probe.dat");
    EXPECT_EQ(NameBeside("game.dat", "-patched"), "game-patched.dat");
    EXPECT_EQ(NameBeside("/a.b/game", "-probe"), "/a.b/game-probe");
    EXPECT_EQ(NameBeside("dir/.config", "-probe"), "dir/.config-probe");
    EXPECT_EQ(NameBeside("a.tar.gz", "-probe"), "a.tar-probe.gz");
    EXPECT_EQ(SplitCopyName("game-probe.dat", 2), "game-probe.dat.2");
    EXPECT_EQ(ProbeTableName("game-probe.dat"), "game-probe.dat.probe.csv");

    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& name) { return taken.count(name) > 0; };
    EXPECT_EQ(FreeBackupName("s.dat", isTaken), "s.dat.bak");
    taken = {"s.dat.bak"};
    EXPECT_EQ(FreeBackupName("s.dat", isTaken), "s.dat.bak.1");
    taken = {"s.dat.bak", "s.dat.bak.1", "s.dat.bak.2"};
    EXPECT_EQ(FreeBackupName("s.dat", isTaken), "s.dat.bak.3");
    EXPECT_FALSE(FreeBackupName("s.dat", [](const std::string&) { return true; }));

    // On the file system, anything there takes its name: a file, a folder, and
    // (where links can be made) a link to nothing.
    TempDir dir;
    dir.Write("s.dat.bak", "old");
    fs::create_directory(dir.File("s.dat.bak.1"));
    EXPECT_EQ(FreeBackupName(dir.File("s.dat")), dir.File("s.dat.bak.2"));
#ifndef _WIN32
    fs::create_symlink("nowhere", dir.File("s.dat.bak.2"));
    EXPECT_EQ(FreeBackupName(dir.File("s.dat")), dir.File("s.dat.bak.3"));
#endif
}

// Writes on both sides of the first block edge (a MiB), across it, at the
// first and the last byte: the copy is the source with exactly those bytes new.
TEST(PatchSave, APatchedCopyIsTheSourceWithTheWritesOverItAcrossBlockEdges)
{
    TempDir dir;
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    const std::string bytes = Counting(2 * kBlock + 3);
    const std::string path = dir.Write("save.dat", bytes);
    const PatchPlan plan{{{0, "\xff"},
                          {kBlock - 2, "ABCD"},
                          {kBlock + 8, "x"},
                          {kBlock - 9, "y"},
                          {2 * kBlock, "\x01\x02"},
                          {2 * kBlock + 2, "z"}}};
    PatchSource source;
    ASSERT_FALSE(source.Open(path));
    ASSERT_EQ(CheckPlan(plan, source.Size()).fault, PlanFault::None);
    const std::string target = dir.File("save-patched.dat");
    const EditOutcome outcome = SavePatchedCopy(source, plan, target);
    ASSERT_TRUE(outcome.Ok()) << outcome.error.message();
    EXPECT_TRUE(ReadFile(target) == Patched(bytes, plan));
    EXPECT_TRUE(ReadFile(path) == bytes) << "the source is left as it was";
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"save.dat", "save-patched.dat"}));

    // The bytes a write replaces, as the companion prints them.
    std::string old;
    EXPECT_FALSE(source.Read(kBlock - 2, 4, old));
    EXPECT_EQ(old, bytes.substr(kBlock - 2, 4));
    EXPECT_EQ(source.Read(2 * kBlock + 2, 2, old), make_error_code(SearchError::EndedEarly));
}

TEST(PatchSave, ACopyThatCannotBeWrittenLeavesNothing)
{
    TempDir dir;
    const std::string path = dir.Write("save.dat", "abcdefgh");
    PatchSource source;
    ASSERT_FALSE(source.Open(path));
    const PatchPlan plan{{{1, "X"}}};
#ifndef _WIN32  // Windows has no device that is always full
    const EditOutcome full = SavePatchedCopy(source, plan, "/dev/full");
    EXPECT_EQ(full.end, EditEnd::CannotSave);
    EXPECT_EQ(full.error, std::errc::no_space_on_device);
    EXPECT_EQ(full.path, "/dev/full");
#endif
    const EditOutcome missing = SavePatchedCopy(source, plan, dir.File("none/copy.dat"));
    EXPECT_EQ(missing.end, EditEnd::CannotSave);
    EXPECT_EQ(missing.error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"save.dat"});

    EXPECT_EQ(PatchSource().Open(dir.File("absent")), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(PatchSource().Open(dir.Path().string())) << "a folder is no file to patch";
}

TEST(PatchSave, InPlaceKeepsTheOldFileAsTheFirstFreeBackup)
{
    TempDir dir;
    const std::string path = dir.Write("save.dat", "0123456789");
#ifndef _WIN32  // Windows keeps only whether a file is read-only
    const fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, perms);
#endif
    const PatchPlan plan{{{2, "ab"}, {9, "z"}}};
    for (const char* expected : {"save.dat.bak", "save.dat.bak.1"}) {
        SCOPED_TRACE(expected);
        const std::string before = ReadFile(path);
        PatchSource source;
        ASSERT_FALSE(source.Open(path));
        const EditOutcome outcome = PatchInPlace(source, plan, nullptr);
        ASSERT_TRUE(outcome.Ok()) << outcome.path << ": " << outcome.error.message();
        EXPECT_EQ(outcome.backup, dir.File(expected));
        EXPECT_EQ(ReadFile(outcome.backup), before) << "the backup holds the old bytes";
        EXPECT_EQ(ReadFile(path), Patched(before, plan));
        EXPECT_EQ(fs::status(outcome.backup).permissions(), fs::status(path).permissions());
#ifndef _WIN32
        EXPECT_EQ(fs::status(path).permissions(), perms) << "the file keeps its permissions";
#endif
    }
    // The older backup was kept as it was.
    EXPECT_EQ(ReadFile(dir.File("save.dat.bak")), "0123456789");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"save.dat", "save.dat.bak", "save.dat.bak.1"}));
}

// A file with two hard links stays one file: both names show the patch, and
// the backup is a file of its own.
TEST(PatchSave, InPlaceKeepsHardLinksOneFile)
{
    TempDir dir;
    const std::string path = dir.Write("save.dat", "0123456789");
    const std::string other = dir.File("other.dat");
    fs::create_hard_link(path, other);
    PatchSource source;
    ASSERT_FALSE(source.Open(path));
    const EditOutcome outcome = PatchInPlace(source, {{{0, "AB"}}}, nullptr);
    ASSERT_TRUE(outcome.Ok()) << outcome.error.message();
    EXPECT_EQ(ReadFile(path), "AB23456789");
    EXPECT_EQ(ReadFile(other), "AB23456789");
    EXPECT_TRUE(fs::equivalent(path, other));
#ifndef _WIN32  // the Windows C library's stat counts every file's links as 1
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(fs::hard_link_count(outcome.backup), 1u);
#endif
    EXPECT_EQ(ReadFile(outcome.backup), "0123456789");
}

// Stops at any point of either copy leave the file as it was and nothing
// beside it; in a file written in place, a stop is not heeded once it has
// begun (it would leave the file half patched).
class StopAfter final : public SearchProgress {
public:
    explicit StopAfter(int calls) : m_calls(calls) {}
    bool Continue(const SearchProgressInfo& info) override
    {
        seen.push_back(info);
        return --m_calls > 0;
    }
    std::vector<SearchProgressInfo> seen;

private:
    int m_calls;
};

TEST(PatchSave, AStoppedPatchLeavesTheFileAsItWasAndNothingBeside)
{
    TempDir dir;
    const std::string bytes = Counting((std::size_t{3} << 20) + 5);
    const std::string path = dir.Write("save.dat", bytes);
    const PatchPlan plan{{{100, "x"}}};
    // Before the first copy, part-way through it, before the second, and part-way through that.
    for (const int calls : {1, 2, 5, 7}) {
        SCOPED_TRACE(calls);
        PatchSource source;
        ASSERT_FALSE(source.Open(path));
        StopAfter stop(calls);
        const EditOutcome outcome = PatchInPlace(source, plan, &stop);
        EXPECT_EQ(outcome.end, EditEnd::Stopped);
        EXPECT_EQ(outcome.backup, "");
        EXPECT_TRUE(ReadFile(path) == bytes);
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"save.dat"});
        // Told of both copies as one piece of work.
        EXPECT_EQ(stop.seen.back().total, 2 * bytes.size());
    }
    {
        PatchSource source;
        ASSERT_FALSE(source.Open(path));
        StopAfter stop(3);
        const EditOutcome copy = SavePatchedCopy(source, plan, dir.File("copy.dat"), &stop);
        EXPECT_EQ(copy.end, EditEnd::Stopped);
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"save.dat"});
    }

    // Hard links: written in place, so once begun it goes on to its end.
    fs::create_hard_link(path, dir.File("other.dat"));
    PatchSource source;
    ASSERT_FALSE(source.Open(path));
    StopAfter stop(7);
    const EditOutcome linked = PatchInPlace(source, plan, &stop);
    EXPECT_TRUE(linked.Ok());
    EXPECT_TRUE(ReadFile(dir.File("other.dat")) == Patched(bytes, plan));
    EXPECT_TRUE(ReadFile(linked.backup) == bytes);
}

// A file this process may not write is refused before anything is made.
TEST(PatchSave, InPlaceRefusesAFileItMayNotWriteWithNothingMade)
{
    TempDir dir;
    const std::string path = dir.Write("save.dat", "0123456789");
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    PatchSource source;
    ASSERT_FALSE(source.Open(path));
    const EditOutcome outcome = PatchInPlace(source, {{{0, "A"}}}, nullptr);
#ifndef _WIN32
    if (::geteuid() == 0) {
        // Root may write any file: the patch is made.
        EXPECT_TRUE(outcome.Ok());
        GTEST_SKIP() << "root writes a read-only file; the companion's test runs this as another user";
    }
#endif
    EXPECT_EQ(outcome.end, EditEnd::CannotSave);
    EXPECT_EQ(outcome.error, std::errc::permission_denied);
    EXPECT_EQ(outcome.path, path);
    EXPECT_EQ(ReadFile(path), "0123456789");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"save.dat"});
}

}  // namespace
}  // namespace quarnel
