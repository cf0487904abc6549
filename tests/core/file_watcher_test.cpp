// The watcher against a writer in the test that rewrites the live file in
// the ways programs do: each finished state is taken exactly once, and no
// half-written one is kept. Time is the test's own (the watcher is given it
// at each look), so nothing depends on how busy the machine is; one case
// runs on the real clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/io/platform.h"
#include "core/workspace/file_watcher.h"
#include "core/workspace/snapshot_check.h"
#include "core/workspace/workspace_paths.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFile;
using testing::TempDir;

constexpr auto kSettle = 100ms;
constexpr auto kLook = 10ms;  // how often the rig looks, as a window's timer would

// A live file, its writer and a watcher, on the test's clock.
class WatchRig {
public:
    explicit WatchRig(std::string lastDigest = {}, FileWatcher::Copier copy = {})
        : live(dir.File("save.dat")),
          folder(dir.File("snaps")),
          watcher({live, folder, kSettle}, std::move(lastDigest), std::move(copy))
    {}

    // Rewrites the live file in place (opened without truncation, written
    // from `offset`), as a program that seeks and writes does.
    void WriteAt(std::size_t offset, const std::string& bytes)
    {
        std::fstream file(live, std::ios::in | std::ios::out | std::ios::binary);
        if (!file) file.open(live, std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        Touch(live);
    }
    void WriteAll(const std::string& bytes)
    {
        std::ofstream(live, std::ios::binary | std::ios::trunc) << bytes;
        Touch(live);
    }
    void Truncate()
    {
        std::ofstream(live, std::ios::binary | std::ios::trunc);
        Touch(live);
    }
    void WriteNewAndRename(const std::string& bytes)
    {
        const std::string fresh = dir.File("save.dat.new");
        std::ofstream(fresh, std::ios::binary) << bytes;
        Touch(fresh);
        fs::rename(fresh, live);
    }
    // Each write is given its own time, a second after the last: Linux
    // stamps files from a coarse clock, so two writes a few milliseconds
    // apart can carry the same time, which no two saves seconds apart do.
    void Touch(const std::string& path) { fs::last_write_time(path, m_fileTime += 1s); }

    // Lets `span` of the test's time pass, looking every kLook.
    void Wait(std::chrono::milliseconds span)
    {
        for (const auto end = now + span; now < end;) {
            now += kLook;
            WatchStep step = watcher.Poll(now);
            EXPECT_FALSE(step.error) << step.error.message() << " " << step.errorPath;
            if (step.taken) taken.push_back(*step.taken);
        }
    }

    // The contents of the copies taken, in order.
    std::vector<std::string> TakenContents() const
    {
        std::vector<std::string> contents;
        for (const WorkspaceSnapshot& snapshot : taken) contents.push_back(ReadFile(snapshot.path));
        return contents;
    }
    // The names in the snapshot folder: nothing but the copies kept.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    std::string live;
    std::string folder;
    FileWatcher watcher;
    std::chrono::steady_clock::time_point now{};
    std::vector<WorkspaceSnapshot> taken;

private:
    fs::file_time_type m_fileTime = fs::file_time_type::clock::now() - 1000h;
};

using Contents = std::vector<std::string>;

TEST(FileWatcher, TakesTheFileAsItIsAtStartThenEachRewriteWrittenAllAtOnce)
{
    WatchRig rig;
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    rig.WriteAll("BBBBBBBB");
    rig.Wait(300ms);
    rig.WriteAll("CCCCCCCC");
    rig.Wait(300ms);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}));
    EXPECT_EQ(rig.FolderNames(), (Contents{"001-save.dat", "002-save.dat", "003-save.dat"}));
    ASSERT_EQ(rig.taken.size(), 3u);
    EXPECT_EQ(rig.taken[0].condition, "*");
    EXPECT_EQ(rig.taken[0].size, 8u);
    EXPECT_EQ(rig.taken[0].sha256.size(), 64u);
    EXPECT_FALSE(rig.taken[0].label.empty());
    EXPECT_EQ(rig.taken[1].path, AbsolutePath(rig.folder + "/002-save.dat"));
}

TEST(FileWatcher, WaitsForTheSettleTimeBeforeTaking)
{
    WatchRig rig;
    rig.WriteAll("AAAA");
    rig.Wait(kSettle - 2 * kLook);
    EXPECT_TRUE(rig.taken.empty());
    rig.Wait(4 * kLook);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAA"}));
}

TEST(FileWatcher, TwoHalvesWithAPauseShorterThanTheSettleTimeAreOneSnapshot)
{
    WatchRig rig;
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    rig.WriteAt(0, "BBBB");
    rig.Wait(kSettle / 2);
    rig.WriteAt(4, "BBBB");
    rig.Wait(300ms);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAAAAAA", "BBBBBBBB"}));
}

TEST(FileWatcher, TwoHalvesWithAPauseLongerThanTheSettleTimeAreTwoSnapshots)
{
    // The watcher cannot tell a pause from an end: a half that stays
    // unchanged for the settle time is a state of the file like any other,
    // and the finished one follows it.
    WatchRig rig;
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    rig.WriteAt(0, "BBBB");
    rig.Wait(kSettle * 2);
    rig.WriteAt(4, "BBBB");
    rig.Wait(300ms);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAAAAAA", "BBBBAAAA", "BBBBBBBB"}));
}

TEST(FileWatcher, ANewFileRenamedOverIsTakenOnce)
{
    WatchRig rig;
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    rig.WriteNewAndRename("BBBBBBBB");
    rig.Wait(300ms);
    rig.WriteNewAndRename("CCCCCCCC");
    rig.Wait(300ms);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}));
}

TEST(FileWatcher, TruncatingThenWritingKeepsNeitherTheEmptyFileNorAPart)
{
    WatchRig rig;
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    rig.Truncate();
    rig.Wait(kSettle / 2);
    rig.WriteAt(0, "BBBBBBBB");
    rig.Wait(300ms);
    // Left empty past the settle time, it is still no snapshot.
    rig.Truncate();
    rig.Wait(kSettle * 3);
    rig.WriteAt(0, "CCCCCCCC");
    rig.Wait(300ms);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}));
    EXPECT_EQ(rig.FolderNames(), (Contents{"001-save.dat", "002-save.dat", "003-save.dat"}));
}

TEST(FileWatcher, ARewriteWithTheSameBytesIsNotKept)
{
    WatchRig rig;
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    rig.WriteAll("BBBBBBBB");
    rig.Wait(300ms);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAAAAAA", "BBBBBBBB"}));
    EXPECT_EQ(rig.FolderNames(), (Contents{"001-save.dat", "002-save.dat"}));
}

TEST(FileWatcher, AtStartTheFileIsNotTakenWhenItEqualsTheWorkspacesLastSnapshot)
{
    TempDir other;
    std::string digest;
    ASSERT_FALSE(HashFile(other.Write("last", "AAAAAAAA"), digest));
    WatchRig rig(digest);
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    EXPECT_TRUE(rig.taken.empty());
    EXPECT_TRUE(rig.FolderNames().empty());
    rig.WriteAll("BBBBBBBB");
    rig.Wait(300ms);
    EXPECT_EQ(rig.TakenContents(), (Contents{"BBBBBBBB"}));
}

TEST(FileWatcher, ACopyCaughtMidWriteIsDroppedAndTheFinishedStateTakenAgain)
{
    // The writer's second half lands while the first copy is made: the copy
    // holds the first half only, and the look after the copy sees the change.
    WatchRig* rigAt = nullptr;
    int copies = 0;
    WatchRig rig({}, [&](const std::string& from, const std::string& to) {
        const std::error_code error = platform::CopyFileCheaply(from, to);
        if (++copies == 2) rigAt->WriteAt(4, "BBBB");
        return error;
    });
    rigAt = &rig;
    rig.WriteAll("AAAAAAAA");
    rig.Wait(300ms);
    rig.WriteAt(0, "BBBB");
    rig.Wait(300ms);
    EXPECT_EQ(copies, 3);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAAAAAA", "BBBBBBBB"}));
    EXPECT_EQ(rig.FolderNames(), (Contents{"001-save.dat", "002-save.dat"}));
}

TEST(FileWatcher, AMissingLiveFileIsWaitedForAndTheFolderMadeWhenFirstNeeded)
{
    WatchRig rig;
    rig.Wait(300ms);
    EXPECT_TRUE(rig.taken.empty());
    EXPECT_FALSE(fs::exists(rig.folder));
    rig.WriteAll("AAAA");
    rig.Wait(300ms);
    fs::remove(rig.live);
    rig.Wait(300ms);
    rig.WriteAll("BBBB");
    rig.Wait(300ms);
    EXPECT_EQ(rig.TakenContents(), (Contents{"AAAA", "BBBB"}));
}

TEST(FileWatcher, AFailedCopyIsToldAndTriedAgain)
{
    TempDir dir;
    const std::string live = dir.Write("save.dat", "AAAA");
    // The folder's place holds a file: no folder can be made there.
    const std::string blocked = dir.Write("snaps", "");
    FileWatcher watcher({live, blocked, kSettle});
    std::chrono::steady_clock::time_point now{};
    int failures = 0;
    for (int i = 0; i < 40; ++i) {
        const WatchStep step = watcher.Poll(now += kLook);
        EXPECT_FALSE(step.taken);
        if (step.error) {
            ++failures;
            EXPECT_EQ(step.errorPath, blocked);
        }
    }
    // Once per settle time, not at every look.
    EXPECT_GE(failures, 2);
    EXPECT_LE(failures, 4);
}

TEST(FileWatcher, CopiesAreNumberedOnFromTheHighestInTheFolder)
{
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::string next;
    };
    const Case cases[] = {
        {"Empty", {}, "001-save.dat"},
        {"AfterTwo", {"001-save.dat", "002-save.dat"}, "003-save.dat"},
        {"AfterAGap", {"001-save.dat", "007-other.bin"}, "008-save.dat"},
        {"PastNineHundredNinetyNine", {"999-save.dat"}, "1000-save.dat"},
        {"OthersIgnored", {"12-save.dat", "abc-save.dat", "0042save.dat", "notes.txt"}, "001-save.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const std::string& name : c.present) dir.Write(name, "x");
        EXPECT_EQ(FileWatcher::NextCopyName(dir.Path().string(), "/games/x/save.dat"), c.next);
    }
}

TEST(FileWatcher, OnTheRealClockEachRewriteIsTakenOnce)
{
    TempDir dir;
    const std::string live = dir.File("save.dat");
    FileWatcher watcher({live, dir.File("snaps"), 30ms});
    std::vector<std::string> taken;
    for (const std::string state : {"first state", "second one!", "third state"}) {
        const std::string fresh = dir.Write("save.dat.new", state);
        fs::rename(fresh, live);
        // However slow the machine, the copy comes; a hang fails at the deadline.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (taken.size() < 3 && std::chrono::steady_clock::now() < deadline) {
            const WatchStep step = watcher.Poll(std::chrono::steady_clock::now());
            ASSERT_FALSE(step.error) << step.error.message();
            if (step.taken) {
                taken.push_back(ReadFile(step.taken->path));
                break;
            }
            std::this_thread::sleep_for(3ms);
        }
    }
    // Looks after the last one take nothing more.
    for (int i = 0; i < 30; ++i) {
        EXPECT_FALSE(watcher.Poll(std::chrono::steady_clock::now()).taken);
        std::this_thread::sleep_for(3ms);
    }
    EXPECT_EQ(taken, (Contents{"first state", "second one!", "third state"}));
}

}  // namespace
}  // namespace quarnel
