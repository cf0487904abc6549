// quarnel-cli watch and track --workspace as a script uses them: snapshots
// taken while another program rewrites a file and Ctrl+C ends it with 0,
// the workspace they go into searched as given on the command line, and the
// refusals of broken workspaces, changed snapshots and bad arguments.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using quarnel::testing::ReadFile;
using quarnel::testing::StartCli;
using quarnel::testing::TempDir;
using quarnel::testing::WaitForCli;
using quarnel::testing::WaitUntil;
using Result = quarnel::testing::CliResult;

// Starts the CLI in `dir` and blocks until it exits, so it only suits commands that end on their
// own; the watch test starts and stops its child by hand instead.
Result RunCli(const TempDir& dir, std::vector<std::string> args)
{
    return WaitForCli(dir, StartCli(dir, std::move(args)));
}

// Splits on newlines with getline, so a trailing newline adds no empty last element and empty text
// gives no lines; the size is then the count of printed lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Replaces the live file as a program that saves by renaming does.
void Rewrite(const TempDir& dir, const std::string& bytes)
{
    // Write returns the path it made, which is then renamed over save.dat, so the watcher sees a
    // new file replace the one at the watched path rather than an edit in place.
    fs::rename(dir.Write("game/save.new", bytes), dir.File("game/save.dat"));
}

TEST(WorkspaceCli, WatchTakesEachRewriteIntoTheWorkspaceAndCtrlCEndsItWithZero)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "game");
    // Eight bytes with the u32 5 at offset 4; the size 8 is what each printed snapshot line is
    // later expected to report.
    dir.Write("game/save.dat", std::string("GOLD\x05\x00\x00\x00", 8));
    const std::string workspace = dir.File("run.quarnel");
    // The workspace is named run.quarnel, so its snapshots are expected in a run-snapshots folder
    // beside it in `dir`.
    const pid_t pid =
        StartCli(dir, {"watch", "--settle", "40", "--workspace", workspace, dir.File("game/save.dat")});
    // What the child has printed so far (its standard output may not be made yet).
    const auto linesIn = [](const TempDir& where) {
        return fs::exists(where.File("stdout")) ? Lines(ReadFile(where.File("stdout"))).size() : 0u;
    };
    const auto linesOut = [&] { return linesIn(dir); };
    // The file's content at start already counts as the first snapshot, before any rewrite
    // happens.
    ASSERT_TRUE(WaitUntil(
        pid, [&] { return linesOut() == 1; }, "the first snapshot"));
    // Each rewrite waits for the previous snapshot's line, so the three contents are never
    // replaced within one settle period and each one is expected to give its own snapshot.
    Rewrite(dir, std::string("GOLD\x07\x00\x00\x00", 8));
    ASSERT_TRUE(WaitUntil(
        pid, [&] { return linesOut() == 2; }, "the second snapshot"));
    Rewrite(dir, std::string("GOLD\x09\x00\x00\x00", 8));
    ASSERT_TRUE(WaitUntil(
        pid, [&] { return linesOut() == 3; }, "the third snapshot"));
    // SIGINT is the signal Ctrl+C sends; the run is expected to end with status 0 and nothing on
    // standard error.
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const Result result = WaitForCli(dir, pid);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");

    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 3u);
    // The folder is the workspace's stem "run" plus "-snapshots", in the workspace's own folder.
    const std::string folder = (dir.Path() / "run-snapshots").string();
    for (int i = 0; i < 3; ++i) {
        // Snapshots are numbered from 001; prefixing "00" to the number is enough here because i +
        // 1 stays below 10.
        const std::string name = "00" + std::to_string(i + 1) + "-save.dat";
        SCOPED_TRACE(lines[i]);
        // rfind with position 0 tests that the line starts with the snapshot's full path, a tab,
        // the size 8 and a tab; anything after the second tab is not checked.
        EXPECT_EQ(lines[i].rfind(folder + "/" + name + "\t8\t", 0), 0u);
        // Byte 4 of snapshot i holds the value written for it: indexing "\x05\x07\x09" by i gives
        // 5, 7 and 9 for i = 0, 1 and 2.
        EXPECT_EQ(ReadFile(folder + "/" + name)[4], "\x05\x07\x09"[i]);
    }
    // The workspace is checked only by substrings: paths relative to the workspace's folder, the
    // settle time, and the condition "*" appearing somewhere.
    const std::string json = ReadFile(workspace);
    for (const char* member :
         {"\"path\": \"run-snapshots/001-save.dat\"", "\"path\": \"run-snapshots/003-save.dat\"",
          "\"settleMs\": 40", "\"condition\": \"*\""})
        EXPECT_NE(json.find(member), std::string::npos) << member;

    // Started again on the same workspace, an unchanged file is not taken twice.
    TempDir run;
    // The second run gets its own TempDir, so its stdout file and linesIn(run) count only this
    // child's lines, not the first run's three.
    const pid_t again =
        StartCli(run, {"watch", "--settle", "40", "--workspace", workspace, dir.File("game/save.dat")});
    // Three snapshots are already recorded, so the one new content is expected to get the number
    // 004 and be the only line printed.
    Rewrite(dir, std::string("GOLD\x0b\x00\x00\x00", 8));
    ASSERT_TRUE(WaitUntil(
        again, [&] { return linesIn(run) == 1; }, "the fourth snapshot"));
    ASSERT_EQ(kill(again, SIGINT), 0);
    const Result second = WaitForCli(run, again);
    EXPECT_EQ(second.status, 0);
    ASSERT_EQ(Lines(second.out).size(), 1u);
    EXPECT_NE(second.out.find("/004-save.dat\t8\t"), std::string::npos) << second.out;
}

// A workspace of three snapshots of a u32 that went 5, 7, 9 at offset 4.
std::string MakeWorkspace(const TempDir& dir, const std::string& type = "u32")
{
    // Each file is 10 bytes: the u32 at offset 4 goes 5, 7, 9, and the last two bytes differ
    // between 001 and 002 but not between 002 and 003.
    fs::create_directories(dir.Path() / "snaps");
    dir.Write("snaps/001.dat", std::string("GOLD\x05\x00\x00\x00XY", 10));
    dir.Write("snaps/002.dat", std::string("GOLD\x07\x00\x00\x00XZ", 10));
    dir.Write("snaps/003.dat", std::string("GOLD\x09\x00\x00\x00XZ", 10));
    // One snapshot entry: its path relative to the workspace, its recorded size and sha256, and
    // the condition that the hand-given track run below passes after the same file.
    const auto snapshot = [](const std::string& name, const std::string& digest,
                             const std::string& condition) {
        return R"({"path": "snaps/)" + name + R"(", "size": 10, "sha256": ")" + digest +
               R"(", "time": "2024-01-01T00:00:00Z", "label": "", "note": "", "condition": ")" + condition +
               R"("})";
    };
    // The search settings come from here: the type (u32 unless another is given), little-endian
    // order and unaligned offsets; narrowing and watch are left null.
    return dir.Write(
        "w.quarnel",
        R"({"format": "quarnel-workspace", "version": 1,
  "search": {"type": ")" +
            type + R"(", "byteOrder": "le", "encoding": "cp932", "aligned": false},
  "snapshots": [)" +
            snapshot("001.dat", "ea3fae1acc0f5b2cf499004a1df37cc1f0fa8af4165c1f6a41cf3b897c9104e2", "=5") +
            ", " +
            snapshot("002.dat", "8a56f2499131e5104b77e8e7bdd2a935caf437e4f4c4c54f54262247d49f5744", "+2") +
            ", " +
            snapshot("003.dat", "9df3b59354976eb0564a0b8eee6614878f97a08219c217254b1c49c7188c9372", ">") +
            R"(], "narrowing": null, "watch": null})");
}

TEST(WorkspaceCli, TrackSearchesTheWorkspaceAsTheSameFilesAndConditionsGivenByHand)
{
    TempDir dir;
    const std::string workspace = MakeWorkspace(dir);
    // Both runs pass --utf8 so their output encodings match and the two reports can be compared
    // line by line.
    const Result byWorkspace = RunCli(dir, {"track", "--workspace", workspace, "--utf8"});
    ASSERT_EQ(byWorkspace.status, 0) << byWorkspace.err;
    const Result byHand = RunCli(dir, {"track", "--type", "u32", "--utf8", dir.File("snaps/001.dat"), "=5",
                                       dir.File("snaps/002.dat"), "+2", dir.File("snaps/003.dat"), ">"});
    ASSERT_EQ(byHand.status, 0) << byHand.err;
    // The reports differ only in the time they were made.
    const auto withoutTime = [](const std::string& report) {
        std::vector<std::string> lines = Lines(report);
        // Line index 1 is dropped from both reports because it holds the time the report was made,
        // the only line expected to differ.
        lines.erase(lines.begin() + 1);
        return lines;
    };
    EXPECT_EQ(withoutTime(byWorkspace.out), withoutTime(byHand.out));
    // Offset 4 is expected to be reported: its u32 is 5, then 7 (a rise of 2), then 9 (greater),
    // which meets =5, +2 and >.
    EXPECT_NE(byWorkspace.out.find("    4(0x0004)|"), std::string::npos) << byWorkspace.out;

    // An option on the command line overrides the workspace's: as u8 the
    // conditions hold at offset 4 too, and the CSV says u8's values.
    const Result asU8 = RunCli(dir, {"track", "--workspace", workspace, "--type", "u8", "--csv"});
    ASSERT_EQ(asU8.status, 0) << asU8.err;
    // Expected to find the CSV row for offset 4 with its three u8 values, lines ending in CRLF: as
    // bytes, offset 4 also goes 5, 7, 9.
    EXPECT_NE(asU8.out.find("\r\n4,5,7,9\r\n"), std::string::npos) << asU8.out;
}

TEST(WorkspaceCli, TrackRefusesAWorkspaceWhoseSnapshotsChangedOrWentMissing)
{
    TempDir dir;
    const std::string workspace = MakeWorkspace(dir);
    // Same 10 bytes with one value changed, so the size still matches the workspace but the
    // contents do not.
    dir.Write("snaps/002.dat", std::string("GOLD\x08\x00\x00\x00XZ", 10));
    fs::remove(dir.Path() / "snaps/003.dat");
    const Result result = RunCli(dir, {"track", "--workspace", workspace});
    // Status 1 with empty standard output: the search does not run when any snapshot fails its
    // check.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Each bad snapshot is listed with its number counted from 1, its full path and the reason.
    EXPECT_NE(result.err.find("  2  " + dir.File("snaps/002.dat") + "  changed: same size, other contents\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("  3  " + dir.File("snaps/003.dat") + "  missing: No such file or directory\n"),
              std::string::npos)
        << result.err;
    // Snapshot 1 is unchanged, so no line for it may appear.
    EXPECT_EQ(result.err.find("  1  "), std::string::npos) << result.err;
}

TEST(WorkspaceCli, BrokenWorkspacesAndBadArgumentsAreRefused)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "game");
    // The live file exists so that the refusals below come from the arguments or the workspace,
    // not from a missing FILE.
    const std::string live = dir.Write("game/save.dat", "data");
    // A workspace claiming format version 9, which the expected message says is newer than the
    // version 1 this program reads.
    const std::string broken =
        dir.Write("broken.quarnel", "{\"format\": \"quarnel-workspace\", \"version\": 9}");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;  // the first line of standard error
    };
    // Usage errors are expected to end with status 2, failures on files or workspaces with status
    // 1.
    const Case cases[] = {
        {"WatchWithoutFile", {"watch"}, 2, "quarnel-cli: watch needs the FILE to watch"},
        {"WatchTwoFiles", {"watch", live, live}, 2, "quarnel-cli: unexpected argument: " + live},
        {"SettleZero",
         {"watch", "--settle", "0", live},
         2,
         "quarnel-cli: --settle takes milliseconds 1..3600000, not 0"},
        {"SettleNotANumber",
         {"watch", "--settle", "5s", live},
         2,
         "quarnel-cli: --settle takes milliseconds 1..3600000, not 5s"},
        {"SettleWithoutValue", {"watch", live, "--settle"}, 2, "quarnel-cli: unexpected argument: --settle"},
        {"UnknownOption", {"watch", "--fast", live}, 2, "quarnel-cli: unknown argument: --fast"},
        {"WatchAFolder",
         {"watch", dir.File("game")},
         1,
         "quarnel-cli: " + dir.File("game") + ": Is a directory"},
        {"WatchIntoABrokenWorkspace",
         {"watch", "--workspace", broken, live},
         1,
         "quarnel-cli: " + broken + ": written by a newer version of the format (9; this program reads 1)"},
        {"TrackABrokenWorkspace",
         {"track", "--workspace", broken},
         1,
         "quarnel-cli: " + broken + ": written by a newer version of the format (9; this program reads 1)"},
        {"TrackAMissingWorkspace",
         {"track", "--workspace", dir.File("none.quarnel")},
         1,
         "quarnel-cli: " + dir.File("none.quarnel") + ": No such file or directory"},
        {"TrackWorkspaceAndFiles",
         {"track", "--workspace", broken, live, "*"},
         2,
         "quarnel-cli: track --workspace takes no FILE COND: " + live},
    };
    // Every case must leave standard output empty, so a refusal never prints a partial result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunCli(dir, c.args);
        EXPECT_EQ(result.status, c.status);
        // at(0) throws if standard error is empty, which fails the case instead of reading past
        // the end.
        EXPECT_EQ(Lines(result.err).at(0), c.err);
        EXPECT_EQ(result.out, "");
    }
    // Nothing was made by a refused watch, and the broken workspace is as it was.
    EXPECT_FALSE(fs::exists(dir.Path() / "game" / "save.dat-snapshots"));
    EXPECT_FALSE(fs::exists(dir.Path() / "broken-snapshots"));
    // The workspace file's contents are compared byte for byte with what was written, so no
    // refused command rewrote it.
    EXPECT_EQ(ReadFile(broken), "{\"format\": \"quarnel-workspace\", \"version\": 9}");
}

}  // namespace
