// The workspace file: written and read back whole, broken files refused with
// their reasons, relative paths that move with the workspace, and snapshots
// that changed or went missing found by the check.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <variant>

#include "core/io/sha256.h"
#include "core/workspace/snapshot_check.h"
#include "core/workspace/workspace.h"
#include "core/workspace/workspace_paths.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

// Builds a snapshot the way a loaded workspace holds it and has DescribeSnapshot record the file
// as it is now, so a later check has something to compare against. A true result from
// DescribeSnapshot is a failure. EXPECT_FALSE records it with the path but still returns the
// snapshot, so the test carries on. The condition defaults to "*".
WorkspaceSnapshot Described(const std::string& path, const std::string& condition = "*")
{
    WorkspaceSnapshot snapshot;
    // As a workspace reads paths back: absolute, in the system's own form.
    snapshot.path = AbsolutePath(path);
    snapshot.condition = condition;
    EXPECT_FALSE(DescribeSnapshot(snapshot)) << path;
    return snapshot;
}

// Unwraps LoadWorkspace's variant. On a read error it records a non-fatal failure with the error's
// description and returns an empty Workspace, so the comparisons that follow fail rather than
// crash.
Workspace Loaded(const std::string& path)
{
    std::variant<Workspace, WorkspaceReadError> read = LoadWorkspace(path);
    if (const auto* error = std::get_if<WorkspaceReadError>(&read)) {
        ADD_FAILURE() << DescribeWorkspaceError(*error);
        return {};
    }
    return std::get<Workspace>(read);
}

// Writes each byte as two lowercase hex digits: a byte of 0xba becomes "ba". The cast to unsigned
// char stops bytes above 0x7f from sign-extending into "ffffffba". digits holds two digits plus
// snprintf's terminator.
std::string Hex(const std::string& bytes)
{
    std::string text;
    for (const char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}

// SHA-256 works on 64-byte blocks, and padding needs one 0x80 byte plus an 8-byte length. So 55
// bytes still fit in one block, while 56 spill into a second. The lengths 55/56, 63/64/65 and
// 119/120 sit on each side of those edges. Feeding one byte per Add checks that partial blocks are
// buffered across calls.
TEST(Workspace, Sha256MatchesKnownDigestsAtEveryPaddingEdgeFedWholeOrBytewise)
{
    struct Case {
        const char* name;
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"FipsTwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"Bytes55", std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {"Bytes56", std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {"Bytes63", std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
        {"Bytes64", std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {"Bytes65", std::string(65, 'x'), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
        {"Bytes119", std::string(119, 'x'),
         "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
        {"Bytes120", std::string(120, 'x'),
         "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sha256 whole;
        whole.Add(c.text.data(), c.text.size());
        EXPECT_EQ(Hex(whole.Finish()), c.digest);
        Sha256 bytewise;
        for (const char byte : c.text) bytewise.Add(&byte, 1);
        EXPECT_EQ(Hex(bytewise.Finish()), c.digest);
        // Finish starts it anew.
        whole.Add(c.text.data(), c.text.size());
        EXPECT_EQ(Hex(whole.Finish()), c.digest);
    }
}

TEST(Workspace, DigestIsSha256OfTheWholeFile)
{
    TempDir dir;
    std::string digest;
    // HashFile returns an error code that is false on success and leaves the lowercase hex digest
    // in its out parameter.
    ASSERT_FALSE(HashFile(dir.Write("abc", "abc"), digest));
    EXPECT_EQ(digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Past one read block, so that blocks are joined right.
    ASSERT_FALSE(HashFile(dir.Write("big", std::string(3u << 20, 'a')), digest));
    EXPECT_EQ(digest, "6f850bc94ae6f7de14297c01616c36d712d22864497b28a63b81d776b035e656");
    // Failures come back as std::errc values, so a missing file and a directory can be told apart.
    EXPECT_EQ(HashFile(dir.File("missing"), digest), std::errc::no_such_file_or_directory);
    EXPECT_EQ(HashFile(dir.Path().string(), digest), std::errc::is_a_directory);
}

TEST(Workspace, UtcTimeTextCountsDaysAndLeapYears)
{
    // The argument is nanoseconds since the Unix epoch.
    EXPECT_EQ(UtcTimeText(0), "1970-01-01T00:00:00Z");
    // 951,782,400 seconds lands on 29 February 2000. 2000 is a leap year because it divides by
    // 400, so this date only exists if the century rule is handled.
    EXPECT_EQ(UtcTimeText(951'782'400'000'000'000), "2000-02-29T00:00:00Z");
    // The trailing 123,456,789 nanoseconds are dropped rather than rounded, leaving 22:13:20.
    EXPECT_EQ(UtcTimeText(1'700'000'000'123'456'789), "2023-11-14T22:13:20Z");
    // Minus one second must floor to the previous day. Truncating toward zero would give the epoch
    // itself.
    EXPECT_EQ(UtcTimeText(-1'000'000'000), "1969-12-31T23:59:59Z");
}

TEST(Workspace, RoundTripKeepsEveryMemberAndWritesPathsBelowItRelative)
{
    TempDir dir;
    TempDir elsewhere;
    fs::create_directories(dir.Path() / "snaps");
    Workspace workspace;
    workspace.snapshots.push_back(Described(dir.Write("snaps/001-save.dat", "abcd"), "*"));
    workspace.snapshots.push_back(Described(dir.Write("snaps/002-save.dat", "abce"), "+1"));
    workspace.snapshots.push_back(Described(elsewhere.Write("other.dat", "xyz0"), "==@1"));
    // Non-ASCII text, a newline and embedded quotes check that the JSON writer escapes and the
    // reader restores them.
    workspace.snapshots[1].label = "二番目";
    workspace.snapshots[1].note = "宿屋に泊まった\n\"引用\"";
    // Every type names no one type: the default stays.
    workspace.search = {TrackSubject::EveryType, ValueType::U32, ByteOrders::Both, TextEncoding::Utf16Be,
                        true};
    workspace.narrowing = WorkspaceNarrowing{4, {4, 1, 1}};
    workspace.watch =
        WorkspaceWatch{AbsolutePath(dir.File("live.dat")), AbsolutePath(dir.File("snaps")), 250};

    const std::string path = dir.File("game.quarnel");
    ASSERT_FALSE(SaveWorkspace(workspace, path));
    // Workspace equality compares every member, so any member lost or altered in the round trip
    // fails here.
    EXPECT_EQ(Loaded(path), workspace);

    const std::string json = ReadFile(path);
    EXPECT_NE(json.find("\"format\": \"quarnel-workspace\""), std::string::npos);
    EXPECT_NE(json.find("\"version\": 1"), std::string::npos);
    // A snapshot below the workspace's folder is written relative to it, with a forward slash on
    // every platform.
    EXPECT_NE(json.find("\"path\": \"snaps/001-save.dat\""), std::string::npos);
    // The watch folder is written relative as well, though it was given absolute.
    EXPECT_NE(json.find("\"folder\": \"snaps\""), std::string::npos);
    // A snapshot outside the workspace's folder keeps its absolute path.
    std::string outside = AbsolutePath(elsewhere.File("other.dat"));
    // JSON doubles the backslashes of a Windows path.
    for (std::size_t at = 0; (at = outside.find('\\', at)) != std::string::npos; at += 2)
        outside.insert(at, 1, '\\');
    EXPECT_NE(json.find("\"path\": \"" + outside + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"sha256\": \"88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589\""),
              std::string::npos);
}

TEST(Workspace, MovedTogetherWithItsSnapshotsItFindsThemWhereTheyAreNow)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "old" / "snaps");
    Workspace workspace;
    workspace.snapshots.push_back(Described(dir.Write("old/snaps/001-save.dat", "one"), "*"));
    workspace.snapshots.push_back(Described(dir.Write("old/snaps/002-save.dat", "two"), "!="));
    ASSERT_FALSE(SaveWorkspace(workspace, dir.File("old/w.quarnel")));

    // Renaming the folder moves the workspace and its snapshots together. The relative paths
    // stored in the file must now resolve against the new folder.
    fs::rename(dir.Path() / "old", dir.Path() / "new");
    const Workspace moved = Loaded(dir.File("new/w.quarnel"));
    ASSERT_EQ(moved.snapshots.size(), 2u);
    EXPECT_EQ(moved.snapshots[0].path, AbsolutePath(dir.File("new/snaps/001-save.dat")));
    EXPECT_EQ(moved.snapshots[1].path, AbsolutePath(dir.File("new/snaps/002-save.dat")));
    // The contents are untouched by the move, so each recorded digest still matches and every
    // check reports Same.
    const std::vector<SnapshotCheck> checks = CheckSnapshots(moved.snapshots);
    for (const SnapshotCheck& check : checks) EXPECT_EQ(check.state, SnapshotState::Same);
}

// A workspace text with one snapshot, its members given.
std::string OneSnapshot(const std::string& snapshot,
                        const std::string& top = R"("format": "quarnel-workspace", "version": 1)")
{
    // top replaces the format and version members so cases can break them. The search block is
    // fixed and valid, so only the snapshot or top members under test can cause a refusal.
    return "{" + top +
           R"(, "search": {"type": "u32", "byteOrder": "le", "encoding": "cp932", "aligned": false}, "snapshots": [)" +
           snapshot + "]}";
}

// A well-formed 64-digit digest member, reused so that a case breaks only the member it names.
constexpr char kDigest[] = R"("sha256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")";

TEST(Workspace, BrokenFilesAreRefusedWithTheirReasons)
{
    // a.dat is never written, so a good load resolves paths without requiring the snapshot files
    // to exist.
    const std::string good =
        std::string(R"({"path": "a.dat", "size": 3, )") + kDigest + R"(, "condition": "*"})";
    struct Case {
        const char* name;
        std::string json;
        WorkspaceFault fault;
        std::string detail;
    };
    // Detail names the member by its JSON path, e.g. "snapshots[0].size". Broken syntax and empty
    // input give "not JSON", while valid JSON of another shape gives "not a workspace". A member
    // of the wrong kind counts as missing, like the text "1" for version or a negative size. A
    // present member with an unusable value, like a four-digit digest, is BadValue. "both" is
    // refused for a single type, though EveryType accepted it in the round trip. An empty path and
    // any ".." that climbs above the workspace's folder are EscapingPath.
    const Case cases[] = {
        {"Good", OneSnapshot(good), WorkspaceFault::None, ""},
        {"NotJson", "{\"format\": \"quarnel-workspace\", ", WorkspaceFault::NotJson, "not JSON"},
        {"EmptyFile", "", WorkspaceFault::NotJson, "not JSON"},
        {"OtherJson", R"({"name": "package"})", WorkspaceFault::NotJson, "not a workspace"},
        {"AnArray", "[1, 2]", WorkspaceFault::NotJson, "not a workspace"},
        {"NewerVersion", OneSnapshot(good, R"("format": "quarnel-workspace", "version": 2)"),
         WorkspaceFault::NewerVersion, "2"},
        {"NoVersion", OneSnapshot(good, R"("format": "quarnel-workspace")"), WorkspaceFault::MissingField,
         "version"},
        {"VersionAsText", OneSnapshot(good, R"("format": "quarnel-workspace", "version": "1")"),
         WorkspaceFault::MissingField, "version"},
        {"NoSearch", R"({"format": "quarnel-workspace", "version": 1, "snapshots": []})",
         WorkspaceFault::MissingField, "search"},
        {"NoSnapshots",
         R"({"format": "quarnel-workspace", "version": 1, "search": {"type": "u8", "byteOrder": "le", "encoding": "cp932", "aligned": true}})",
         WorkspaceFault::MissingField, "snapshots"},
        {"NoDigest", OneSnapshot(R"({"path": "a.dat", "size": 3, "condition": "*"})"),
         WorkspaceFault::MissingField, "snapshots[0].sha256"},
        {"NegativeSize",
         OneSnapshot(std::string(R"({"path": "a.dat", "size": -3, )") + kDigest + R"(, "condition": "*"})"),
         WorkspaceFault::MissingField, "snapshots[0].size"},
        {"NoCondition", OneSnapshot(std::string(R"({"path": "a.dat", "size": 3, )") + kDigest + "}"),
         WorkspaceFault::MissingField, "snapshots[0].condition"},
        {"ShortDigest", OneSnapshot(R"({"path": "a.dat", "size": 3, "sha256": "ba78", "condition": "*"})"),
         WorkspaceFault::BadValue, "snapshots[0].sha256"},
        {"UnknownType",
         R"({"format": "quarnel-workspace", "version": 1, "search": {"type": "u128", "byteOrder": "le", "encoding": "cp932", "aligned": false}, "snapshots": []})",
         WorkspaceFault::BadValue, "search.type: u128"},
        {"BothOrdersForOneType",
         R"({"format": "quarnel-workspace", "version": 1, "search": {"type": "u16", "byteOrder": "both", "encoding": "cp932", "aligned": false}, "snapshots": []})",
         WorkspaceFault::BadValue, "search.byteOrder: both"},
        {"EscapingPath",
         OneSnapshot(std::string(R"({"path": "../secret.dat", "size": 3, )") + kDigest +
                     R"(, "condition": "*"})"),
         WorkspaceFault::EscapingPath, "snapshots[0].path: ../secret.dat"},
        {"EscapingThroughAFolder",
         OneSnapshot(std::string(R"({"path": "snaps/../../secret.dat", "size": 3, )") + kDigest +
                     R"(, "condition": "*"})"),
         WorkspaceFault::EscapingPath, "snapshots[0].path: snaps/../../secret.dat"},
        {"EmptyPath",
         OneSnapshot(std::string(R"({"path": "", "size": 3, )") + kDigest + R"(, "condition": "*"})"),
         WorkspaceFault::EscapingPath, "snapshots[0].path: "},
    };
    // One temporary folder serves every case, with each file named after its case so the files do
    // not overwrite one another.
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(std::string(c.name) + ".quarnel", c.json);
        std::variant<Workspace, WorkspaceReadError> read = LoadWorkspace(path);
        if (c.fault == WorkspaceFault::None) {
            ASSERT_TRUE(std::holds_alternative<Workspace>(read))
                << DescribeWorkspaceError(std::get<WorkspaceReadError>(read));
            EXPECT_EQ(std::get<Workspace>(read).snapshots.at(0).path, AbsolutePath(dir.File("a.dat")));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<WorkspaceReadError>(read));
        EXPECT_EQ(std::get<WorkspaceReadError>(read).fault, c.fault);
        EXPECT_EQ(std::get<WorkspaceReadError>(read).detail, c.detail);
    }
}

TEST(Workspace, UnreadableWorkspaceFilesAreToldWithTheSystemsReason)
{
    TempDir dir;
    // A missing file and a directory both fail as Unreadable, with the system's error code set
    // rather than a parse fault.
    for (const std::string& path : {dir.File("missing.quarnel"), dir.Path().string()}) {
        std::variant<Workspace, WorkspaceReadError> read = LoadWorkspace(path);
        ASSERT_TRUE(std::holds_alternative<WorkspaceReadError>(read)) << path;
        EXPECT_EQ(std::get<WorkspaceReadError>(read).fault, WorkspaceFault::Unreadable);
        EXPECT_TRUE(std::get<WorkspaceReadError>(read).error) << path;
    }
}

TEST(Workspace, FailedSaveLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.Write("w.quarnel", "old");
    Workspace workspace;
    // A missing parent folder and a target that is a directory must both fail, and neither may
    // touch the existing w.quarnel.
    EXPECT_TRUE(SaveWorkspace(workspace, dir.File("no-folder/w.quarnel")));
    EXPECT_TRUE(SaveWorkspace(workspace, dir.Path().string()));
    EXPECT_EQ(ReadFile(path), "old");
#ifndef _WIN32
    // Opening /dev/full succeeds but every write fails with ENOSPC. This checks that the save
    // reports errors from writing, not only from opening.
    EXPECT_EQ(SaveWorkspace(workspace, "/dev/full"), std::errc::no_space_on_device);
#endif
}

TEST(Workspace, CheckMarksSnapshotsThatChangedOrWentMissing)
{
    TempDir dir;
    std::vector<WorkspaceSnapshot> snapshots = {
        Described(dir.Write("same", "abcd")),       Described(dir.Write("edited", "abcd")),
        Described(dir.Write("grown", "abcd")),      Described(dir.Write("removed", "abcd")),
        Described(dir.Write("now-a-folder", "ab")),
    };
    // Same four-byte size with one byte different, so only the digest can reveal the change.
    dir.Write("edited", "abce");
    // The size now differs, and the description gives the new size first and the recorded size
    // after it.
    dir.Write("grown", "abcde");
    fs::remove(dir.Path() / "removed");
    // Replacing the file with a folder of the same name must read as Missing, not as Changed.
    fs::remove(dir.Path() / "now-a-folder");
    fs::create_directory(dir.Path() / "now-a-folder");

    const std::vector<SnapshotCheck> checks = CheckSnapshots(snapshots);
    ASSERT_EQ(checks.size(), 5u);
    EXPECT_EQ(checks[0].state, SnapshotState::Same);
    EXPECT_EQ(checks[1].state, SnapshotState::Changed);
    EXPECT_EQ(DescribeCheck(checks[1], snapshots[1]), "changed: same size, other contents");
    EXPECT_EQ(checks[2].state, SnapshotState::Changed);
    EXPECT_EQ(DescribeCheck(checks[2], snapshots[2]), "changed: 5 bytes, was 4");
    EXPECT_EQ(checks[3].state, SnapshotState::Missing);
    // The Missing description carries the system's own text for the error.
    EXPECT_EQ(DescribeCheck(checks[3], snapshots[3]), "missing: No such file or directory");
    EXPECT_EQ(checks[4].state, SnapshotState::Missing);
}

}  // namespace
}  // namespace quarnel
