// How a save reaches the file a path names: replaced through a file without a
// name, in place, through a descriptor, refused; and what a failure, a full
// disk or a signal part-way leaves in the folder.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/io/results_file_writer.h"
#include "core/report/results_file.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

std::error_code Errno(int error)
{
    return {error, std::generic_category()};
}

// Every name in `folder`, hidden ones too.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) ADD_FAILURE() << path << ": " << std::strerror(errno);
    return info;
}

// Begins a save of `path`, writes `bytes` and commits: the first error.
std::error_code Save(const std::string& path, std::string_view bytes,
                     TemporaryFile temporary = TemporaryFile::Unnamed)
{
    auto begun = ResultsFileWriter::Begin(path, bytes.size(), temporary);
    if (auto* error = std::get_if<std::error_code>(&begun)) return *error;
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
    if (const std::error_code error = writer.Write(bytes)) return error;
    return writer.Commit();
}

const char* NameOf(TemporaryFile temporary)
{
    return temporary == TemporaryFile::Unnamed ? "Unnamed" : "Named";
}

// What a child process made of `body`: its exit and what it said ("" when
// all was well). The child may change its user, limits or mounts freely.
struct ChildOutcome {
    int exitStatus = -1;  // -1 when killed
    int signal = 0;
    std::string said;
};

ChildOutcome InChild(const std::function<std::string()>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {-1, 0, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string said = body();
        std::ignore = ::write(pipeFds[1], said.data(), said.size());
        _exit(0);
    }
    ::close(pipeFds[1]);
    ChildOutcome outcome;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        outcome.said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

TEST(ResultsFileWriter, NewFileHasNoNameUntilCommitThenReplacesTheOld)
{
    for (const TemporaryFile temporary : {TemporaryFile::Unnamed, TemporaryFile::Named}) {
        SCOPED_TRACE(NameOf(temporary));
        TempDir dir;
        const std::string path = dir.Write("report.txt", "old contents");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const ino_t oldInode = StatOf(path).st_ino;
        auto begun = ResultsFileWriter::Begin(path, std::nullopt, temporary);
        ASSERT_TRUE(std::holds_alternative<ResultsFileWriter>(begun));
        ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
        EXPECT_EQ(writer.Method(), SaveMethod::Replace);
        EXPECT_FALSE(writer.NeedsSize());
        ASSERT_FALSE(writer.Write("new "));
        ASSERT_FALSE(writer.Write("contents"));
        EXPECT_EQ(ReadFile(path), "old contents");
        const std::set<std::string> during = Names(dir.Path());
        if (temporary == TemporaryFile::Unnamed) {
            EXPECT_EQ(during, std::set<std::string>{"report.txt"});
        } else {
            // A short hidden name, whatever the target's length.
            ASSERT_EQ(during.size(), 2u);
            EXPECT_EQ(during.begin()->substr(0, 9), ".quarnel-");
            EXPECT_EQ(during.begin()->size(), 19u);
        }
        ASSERT_FALSE(writer.Commit());
        EXPECT_EQ(ReadFile(path), "new contents");
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"report.txt"});
        EXPECT_NE(StatOf(path).st_ino, oldInode);
        EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    }
}

TEST(ResultsFileWriter, AbortLeavesTheFolderAsItWas)
{
    for (const TemporaryFile temporary : {TemporaryFile::Unnamed, TemporaryFile::Named}) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(temporary)) + (exists ? " over a file" : " new file"));
            TempDir dir;
            const std::string path = exists ? dir.Write("report.txt", "old") : dir.File("report.txt");
            const std::set<std::string> before = Names(dir.Path());
            {
                auto begun = ResultsFileWriter::Begin(path, std::nullopt, temporary);
                ASSERT_TRUE(std::holds_alternative<ResultsFileWriter>(begun));
                ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
                ASSERT_FALSE(writer.Write("new"));
                if (exists) {
                    writer.Abort();
                    EXPECT_EQ(writer.Commit(), Errno(EINVAL));
                }
                // Else the writer is dropped without Commit.
            }
            EXPECT_EQ(Names(dir.Path()), before);
            if (exists) {
                EXPECT_EQ(ReadFile(path), "old");
            }
        }
    }
}

TEST(ResultsFileWriter, NewFileGetsTheUsualModeForEitherKindOfNewFile)
{
    const mode_t saved = ::umask(027);
    for (const TemporaryFile temporary : {TemporaryFile::Unnamed, TemporaryFile::Named}) {
        SCOPED_TRACE(NameOf(temporary));
        TempDir dir;
        const std::string path = dir.File("new.txt");
        EXPECT_FALSE(Save(path, "new", temporary));
        EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    }
    ::umask(saved);
}

// A link stays a link: the save writes the file it names, made relative to
// the link's own folder when it does not exist, or fails with the reason.
TEST(ResultsFileWriter, FollowsLinksAndLeavesThemLinks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link name -> what it names
        std::string path;                                        // what the save is given
        std::error_code error;
        std::string written;  // the file that gets the contents
    };
    const Case cases[] = {
        {"ToAFile", {{"link", "file.txt"}}, "link", {}, "file.txt"},
        {"Dangling", {{"link", "made.txt"}}, "link", {}, "made.txt"},
        {"DanglingFromASubfolder", {{"sub/link", "../made.txt"}}, "sub/link", {}, "made.txt"},
        {"ChainEndingNowhere", {{"one", "two"}, {"two", "sub/three.txt"}}, "one", {}, "sub/three.txt"},
        {"Loop", {{"one", "two"}, {"two", "one"}}, "one", Errno(ELOOP), ""},
        {"Itself", {{"self", "self"}}, "self", Errno(ELOOP), ""},
        {"IntoAMissingFolder", {{"link", "nowhere/made.txt"}}, "link", Errno(ENOENT), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir.Path() / "sub");
        dir.Write("file.txt", "old");
        for (const auto& [link, named] : c.links) fs::create_symlink(named, dir.Path() / link);
        EXPECT_EQ(Save(dir.File(c.path), "new"), c.error);
        for (const auto& [link, named] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir.Path() / link)) << link;
            EXPECT_EQ(fs::read_symlink(dir.Path() / link), named);
        }
        if (!c.written.empty()) {
            EXPECT_EQ(ReadFile(dir.File(c.written)), "new");
        }
        if (c.written != "file.txt") {
            EXPECT_EQ(ReadFile(dir.File("file.txt")), "old");
        }
    }
}

// /dev/fd/N and /proc/self/fd/N name a descriptor: it is written from where
// it stands, appending when it was opened to append, never cut or replaced.
TEST(ResultsFileWriter, DescriptorNamesAreWrittenThroughTheDescriptor)
{
    struct Case {
        const char* name;
        std::string prefix;  // "/dev/fd/" or "/proc/self/fd/"
        int flags;
        off_t seek;
        bool closeFirst;
        std::error_code error;
        std::string after;
    };
    const Case cases[] = {
        {"Appending", "/dev/fd/", O_WRONLY | O_APPEND, 0, false, {}, "0123456789new"},
        {"AtItsOffset", "/proc/self/fd/", O_WRONLY, 2, false, {}, "01new56789"},
        {"ReadOnly", "/dev/fd/", O_RDONLY, 0, false, Errno(EBADF), "0123456789"},
        {"Closed", "/dev/fd/", O_WRONLY, 0, true, Errno(EBADF), "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string log = dir.Write("log.txt", "0123456789");
        const ino_t inode = StatOf(log).st_ino;
        const int fd = ::open(log.c_str(), c.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, c.seek, SEEK_SET), c.seek);
        if (c.closeFirst) ::close(fd);
        EXPECT_EQ(Save(c.prefix + std::to_string(fd), "new"), c.error);
        if (!c.closeFirst) ::close(fd);
        EXPECT_EQ(ReadFile(log), c.after);
        EXPECT_EQ(StatOf(log).st_ino, inode);
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"log.txt"});
    }
}

// quarnel-cli ... -o /dev/stdout >> log.txt
TEST(ResultsFileWriter, StandardOutputAppendsToTheFileItWasOpenedOn)
{
    TempDir dir;
    const std::string log = dir.Write("log.txt", "earlier\n");
    const ChildOutcome child = InChild([&] {
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return std::string("cannot redirect");
        const std::error_code error = Save("/dev/stdout", "report\n");
        return error ? error.message() : std::string();
    });
    EXPECT_EQ(child.said, "");
    EXPECT_EQ(ReadFile(log), "earlier\nreport\n");
}

// The new file's name is short and fixed, so a target named at the limit
// can be replaced through either kind of new file.
TEST(ResultsFileWriter, NamesAtTheLengthLimit)
{
    for (const TemporaryFile temporary : {TemporaryFile::Unnamed, TemporaryFile::Named}) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(temporary)) + (exists ? " over a file" : " new file"));
            TempDir dir;
            const std::string longest(NAME_MAX, 'n');
            const std::string path = exists ? dir.Write(longest, "old") : dir.File(longest);
            EXPECT_FALSE(Save(path, "new", temporary));
            EXPECT_EQ(ReadFile(path), "new");
            EXPECT_EQ(Names(dir.Path()), std::set<std::string>{longest});
            EXPECT_EQ(Save(dir.File(longest + "x"), "new", temporary), Errno(ENAMETOOLONG));
        }
    }
}

// Several names of one file stay one file: it is written in place, once its
// size is known and reserved.
TEST(ResultsFileWriter, HardLinkedFileIsWrittenInPlaceOnceItsSizeIsKnown)
{
    TempDir dir;
    const std::string path = dir.Write("report.txt", std::string(100, 'x'));
    const std::string other = dir.File("other.txt");
    fs::create_hard_link(path, other);
    const ino_t inode = StatOf(path).st_ino;

    auto begun = ResultsFileWriter::Begin(path);
    ASSERT_TRUE(std::holds_alternative<ResultsFileWriter>(begun));
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
    EXPECT_EQ(writer.Method(), SaveMethod::InPlace);
    ASSERT_TRUE(writer.NeedsSize());
    EXPECT_EQ(writer.Write("new"), Errno(EINVAL));
    EXPECT_EQ(writer.Commit(), Errno(EINVAL));
    EXPECT_EQ(ReadFile(path), std::string(100, 'x'));
    ASSERT_FALSE(writer.Reserve(3));
    EXPECT_FALSE(writer.NeedsSize());
    ASSERT_FALSE(writer.Write("new"));
    ASSERT_FALSE(writer.Commit());

    EXPECT_EQ(ReadFile(other), "new");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_nlink, 2u);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"other.txt", "report.txt"}));
}

// Another user's view: a file they may not write is refused, not replaced,
// even their own; a folder where they may not make files leaves a writable
// file to be written in place; a file that is someone else's keeps its owner.
// As root the child becomes nobody (65534); otherwise it stays this user, and
// the cases that need a file of another owner are left out.
TEST(ResultsFileWriter, PermissionsAsTheyAreForAnotherUser)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t folderMode;
        std::optional<mode_t> fileMode;  // none: no file yet
        bool childOwnsFile;              // else root owns it (when root)
        bool needsRoot;
        std::error_code error;
        bool sameInode;
    };
    const Case cases[] = {
        {"OwnReadOnlyFileInAWritableFolder", 0777, 0444, true, false, Errno(EACCES), true},
        {"OthersReadOnlyFileInAWritableFolder", 0777, 0444, false, true, Errno(EACCES), true},
        {"WritableFileInALockedFolder", 0555, 0666, false, false, {}, true},
        {"NewFileInALockedFolder", 0555, std::nullopt, false, false, Errno(EACCES), false},
        {"AnotherOwnersWritableFile", 0777, 0666, false, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) continue;
        TempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        const fs::path folder = dir.Path() / "folder";
        fs::create_directory(folder);
        const std::string path = (folder / "report.txt").string();
        if (c.fileMode) {
            dir.Write("folder/report.txt", "old contents");
            ASSERT_EQ(::chmod(path.c_str(), *c.fileMode), 0);
            if (root && c.childOwnsFile) {
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            }
        }
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        struct stat before {};
        if (c.fileMode) before = StatOf(path);

        const ChildOutcome child = InChild([&] {
            // From the test's folder, the folders above it (a private
            // temporary folder) are not in the other user's way.
            if (::chdir(dir.Path().c_str()) != 0) return std::string("cannot enter the folder");
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                return std::string("cannot become nobody");
            return Save("folder/report.txt", "new").message();
        });
        EXPECT_EQ(child.said, c.error ? c.error.message() : std::error_code().message());

        EXPECT_EQ(Names(folder), c.fileMode ? std::set<std::string>{"report.txt"} : std::set<std::string>{});
        if (!c.fileMode) continue;
        const struct stat after = StatOf(path);
        EXPECT_EQ(ReadFile(path), c.error ? "old contents" : "new");
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

// Gives this (child) process mounts of its own: as root directly, otherwise
// as root of a new user namespace where the system allows one.
bool PrivateMountNamespace()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        const auto put = [](const char* file, const std::string& text) { std::ofstream(file) << text; };
        put("/proc/self/setgroups", "deny");
        put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A full disk, made real with a 1 MiB file system in the child's own mount
// namespace: a replacing save and an in-place one both leave the old file
// whole and nothing beside it.
TEST(ResultsFileWriter, FullDiskLeavesTheOldFileWhole)
{
    struct Case {
        const char* name;
        bool hardLinked;
        TemporaryFile temporary;
    };
    const Case cases[] = {
        {"Replace", false, TemporaryFile::Unnamed},
        {"ReplaceThroughANamedFile", false, TemporaryFile::Named},
        {"InPlaceFindsItWhenReserving", true, TemporaryFile::Unnamed},
    };
    const std::string old(300 * 1024, 'o');
    const std::string report(2 * 1024 * 1024, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path mountPoint = dir.Path() / "small";
        fs::create_directory(mountPoint);
        const ChildOutcome child = InChild([&]() -> std::string {
            if (!PrivateMountNamespace() ||
                ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
                return std::string("skip: ") + std::strerror(errno);
            }
            const std::string path = (mountPoint / "report.txt").string();
            {
                std::ofstream(path, std::ios::binary) << old;
            }
            std::set<std::string> expected{"report.txt"};
            if (c.hardLinked) {
                fs::create_hard_link(path, mountPoint / "other.txt");
                expected.insert("other.txt");
            }
            const std::error_code error = Save(path, report, c.temporary);
            if (error != Errno(ENOSPC)) return "saved with: " + error.message();
            if (ReadFile(path) != old) return "the old file changed";
            if (Names(mountPoint) != expected) return "the folder changed";
            return "";
        });
        if (child.said.starts_with("skip: "))
            GTEST_SKIP() << "cannot mount a small file system: " << child.said.substr(6);
        EXPECT_EQ(child.said, "");
        EXPECT_EQ(child.exitStatus, 0);
    }
}

// A save stopped part-way by a signal. SIGKILL cannot be caught, and needs
// nothing: the new file has no name. The named new file is removed by the
// handler the companion installs for the signals that can be caught.
TEST(ResultsFileWriter, InterruptedSaveLeavesTheFolderAsItWas)
{
    struct Case {
        const char* name;
        int signal;
        TemporaryFile temporary;
    };
    const Case cases[] = {
        {"KilledWhileUnnamed", SIGKILL, TemporaryFile::Unnamed},
        {"TerminatedWhileNamed", SIGTERM, TemporaryFile::Named},
        {"InterruptedWhileNamed", SIGINT, TemporaryFile::Named},
        {"HungUpWhileNamed", SIGHUP, TemporaryFile::Named},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("report.txt", "old contents");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            const auto leave = [](int signal) {
                RemovePendingSaveFiles();
                _exit(128 + signal);
            };
            for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, +leave);
            auto begun = ResultsFileWriter::Begin(path, std::nullopt, c.temporary);
            if (!std::holds_alternative<ResultsFileWriter>(begun)) _exit(1);
            const std::string chunk(1 << 20, 'n');
            for (int i = 0; i < 8; ++i) {
                if (std::get<ResultsFileWriter>(begun).Write(chunk)) _exit(1);
            }
            std::ignore = ::write(ready[1], "w", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char written = 0;
        ASSERT_EQ(::read(ready[0], &written, 1), 1);
        ::close(ready[0]);
        // Part-way: the new file holds 8 MiB, under a name or none.
        EXPECT_EQ(Names(dir.Path()).size(), c.temporary == TemporaryFile::Named ? 2u : 1u);
        ::kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (c.signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        }
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"report.txt"});
        EXPECT_EQ(ReadFile(path), "old contents");
    }
}

}  // namespace
}  // namespace quarnel
