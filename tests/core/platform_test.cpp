// The platform layer as each system's build sees it: the same cases on Linux
// and Windows (a save old-or-new, a hard-linked file written in place, a
// device, the spill file, holes, names), with each system's own paths.
#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "core/io/platform.h"
#include "core/io/results_file_writer.h"
#include "core/io/search_file.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

// Collects only the bare file names in `folder`, so a leftover temporary or backup file shows up
// as an extra name whatever its path.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Points the system's folder for temporary files at `folder` while it lives,
// so that what other programs make and remove there meanwhile is not seen.
class TemporaryFolderSetting {
public:
    // Made before anything that creates temporary files; on Windows the TMP variable is set,
    // elsewhere TMPDIR with overwrite on.
    explicit TemporaryFolderSetting(const fs::path& folder)
    {
#ifdef _WIN32
        ::SetEnvironmentVariableW(L"TMP", folder.wstring().c_str());
#else
        // Keeps any earlier TMPDIR so the destructor can put it back rather than leave the test's
        // folder set for later tests.
        if (const char* old = std::getenv("TMPDIR")) m_old = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
#endif
    }
    // On Windows TMP is cleared; elsewhere the saved TMPDIR returns, or the variable is removed if
    // there was none before.
    ~TemporaryFolderSetting()
    {
#ifdef _WIN32
        ::SetEnvironmentVariableW(L"TMP", nullptr);
#else
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
#endif
    }
    // Not copyable, since two copies would each undo the setting on destruction.
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    std::optional<std::string> m_old;
};

#ifdef _WIN32
// The null device by its system name; the writer is expected to open it as a device, not replace
// it.
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

TEST(Platform, SaveReplacesTheFileOnlyWhenWholeAndAbortLeavesItAsItWas)
{
    TempDir dir;
    const std::string path = dir.Write("report.txt", "old contents");
    // The aborted pass runs first, so the committed pass still starts from "old contents".
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "aborted");
        {
            auto begun = ResultsFileWriter::Begin(path);
            ASSERT_TRUE(std::holds_alternative<ResultsFileWriter>(begun));
            ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
            EXPECT_EQ(writer.Method(), SaveMethod::Replace);
            ASSERT_FALSE(writer.Write("new "));
            ASSERT_FALSE(writer.Write("contents"));
            // Until Commit the written bytes are not at `path`: with SaveMethod::Replace the old
            // file stays readable.
            EXPECT_EQ(ReadFile(path), "old contents");
            if (commit) {
                ASSERT_FALSE(writer.Commit());
            }
        }
        // Leaving the scope without Commit is what aborts; the writer's destruction must drop the
        // new bytes.
        EXPECT_EQ(ReadFile(path), commit ? "new contents" : "old contents");
        // After either pass nothing else is left in the folder, so whatever the writer used
        // besides the file itself is gone.
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"report.txt"});
    }
    // A new file, in a folder named by a relative path as well.
    const std::string made = dir.File("made.txt");
    auto begun = ResultsFileWriter::Begin(made, 3);
    ASSERT_TRUE(std::holds_alternative<ResultsFileWriter>(begun));
    ASSERT_FALSE(std::get<ResultsFileWriter>(begun).Write("new"));
    ASSERT_FALSE(std::get<ResultsFileWriter>(begun).Commit());
    EXPECT_EQ(ReadFile(made), "new");
}

TEST(Platform, HardLinkedFileIsWrittenInPlaceAndADeviceWhereItIs)
{
    TempDir dir;
    const std::string path = dir.Write("report.txt", std::string(100, 'x'));
    fs::create_hard_link(path, dir.File("other.txt"));
    auto begun = ResultsFileWriter::Begin(path);
    ASSERT_TRUE(std::holds_alternative<ResultsFileWriter>(begun));
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
    // A second hard link makes the writer choose InPlace, since replacing the file would leave
    // `other.txt` on the old contents.
    EXPECT_EQ(writer.Method(), SaveMethod::InPlace);
    ASSERT_FALSE(writer.Reserve(3));
    ASSERT_FALSE(writer.Write("new"));
    ASSERT_FALSE(writer.Commit());
    // The linked name reads only the 3 written bytes, not "new" followed by 97 'x', so the
    // in-place write leaves no tail of the 100-byte file.
    EXPECT_EQ(ReadFile(dir.File("other.txt")), "new");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"other.txt", "report.txt"}));

    auto device = ResultsFileWriter::Begin(kNullDevice);
    ASSERT_TRUE(std::holds_alternative<ResultsFileWriter>(device));
    // A device is written where it is, with no temporary file beside it.
    EXPECT_EQ(std::get<ResultsFileWriter>(device).Method(), SaveMethod::Device);
    ASSERT_FALSE(std::get<ResultsFileWriter>(device).Write("gone"));
    // Committing to the null device reports no error even though nothing is kept.
    EXPECT_FALSE(std::get<ResultsFileWriter>(device).Commit());
}

// A read-only file is refused with the words Linux has for it (as root on
// Linux every file is writable, so there only the other user's case of the
// writer's own tests shows it).
TEST(Platform, ReadOnlyFileIsRefused)
{
#ifdef _WIN32
    TempDir dir;
    const std::string path = dir.Write("report.txt", "old");
    // Removing every write bit marks the file read-only, which is all Windows keeps of these
    // permissions.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    auto begun = ResultsFileWriter::Begin(path);
    ASSERT_TRUE(std::holds_alternative<std::error_code>(begun));
    const std::error_code error = std::get<std::error_code>(begun);
    EXPECT_EQ(error, std::errc::permission_denied);
    // ErrorText gives the Linux wording on Windows too, so messages read the same on both systems.
    EXPECT_EQ(platform::ErrorText(error), "Permission denied");
    EXPECT_EQ(ReadFile(path), "old");
    // Write access is given back so the file can be deleted when the folder is removed.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
#else
    GTEST_SKIP() << "Linux: ResultsFileWriter.PermissionsAsTheyAreForAnotherUser";
#endif
}

TEST(Platform, SpillFileIsReadAtOffsetsAndGoesWithItsHandle)
{
    TempDir dir;
    const fs::path temporary = dir.File("temporary");
    fs::create_directory(temporary);
    // Set before the spill file is opened, so it is made in `temporary`, where the check at the
    // end can see it.
    const TemporaryFolderSetting setting(temporary);
    {
        platform::File file;
        ASSERT_FALSE(platform::OpenSpillFile(file));
        // The second half is written before the first, so reads at an offset must not rely on the
        // order of writes.
        ASSERT_FALSE(platform::WriteAllAt(file, 5, "world", 5));
        ASSERT_FALSE(platform::WriteAllAt(file, 0, "hello", 5));
        char read[10];
        std::error_code error;
        EXPECT_EQ(platform::ReadAt(file, 0, read, sizeof read, error), 10u);
        EXPECT_FALSE(error);
        EXPECT_EQ(std::string(read, 10), "helloworld");
        // Reading from offset 10, the file's length, yields 0 bytes and marks the end.
        EXPECT_EQ(platform::ReadAt(file, 10, read, sizeof read, error), 0u) << "the end";
    }
    // Checked after the File is destroyed: closing its handle must leave no spill file behind.
    EXPECT_EQ(Names(temporary), std::set<std::string>{}) << "nothing of it left in " << temporary;
}

// A sparse file's holes are found, so that a search passes over them.
TEST(Platform, HolesOfASparseFileAreFound)
{
    TempDir dir;
    const std::string path = dir.Write("sparse.bin", "");
    // 1 << 20 fits in int before it is widened, so the multiples below stay exact.
    constexpr std::uint64_t kMiB = 1 << 20;
    {
        platform::File file;
        ASSERT_FALSE(platform::OpenForWriting(path, file));
#ifdef _WIN32
        // The result is ignored; if the file does not become sparse, the check of DataFrom below
        // decides whether the test runs.
        DWORD bytes = 0;
        DeviceIoControl(reinterpret_cast<HANDLE>(file.Get()), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0,
                        &bytes, nullptr);
#endif
        // The size is set before the single write, so 64 MiB minus the written block stays
        // unallocated.
        ASSERT_FALSE(platform::SetSize(file, 64 * kMiB));
        ASSERT_FALSE(platform::WriteAllAt(file, 32 * kMiB, "x", 1));
    }
    {
        platform::File file;
        ASSERT_FALSE(platform::OpenForReading(path, file));
        // A falsy answer from the platform call means it cannot report holes, and the test skips
        // instead of failing.
        if (!platform::DataFrom(file, 0)) {
            // wine 8 answers FSCTL_QUERY_ALLOCATED_RANGES with ERROR_NOT_SUPPORTED.
            GTEST_SKIP() << "the file system (or wine) cannot tell where the holes are";
        }
    }
    SearchFile file;
    ASSERT_FALSE(file.Open(path));
    // The data start may round down to an allocation unit, so anything above 16 MiB and up to 32
    // MiB is accepted for the byte written at 32 MiB.
    const std::uint64_t data = file.DataFrom(0);
    EXPECT_GT(data, 16 * kMiB);
    EXPECT_LE(data, 32 * kMiB);
    const std::uint64_t hole = file.HoleFrom(data);
    EXPECT_GT(hole, 32 * kMiB);
    EXPECT_LT(hole, 48 * kMiB);
    // With no data after the hole, DataFrom returns the file's length, 64 MiB.
    EXPECT_EQ(file.DataFrom(hole), 64 * kMiB) << "a hole to the end";
    EXPECT_EQ(file.HoleFrom(0), 0u) << "a hole starts at 0";
}

TEST(Platform, FileNamesInAnyScriptOpen)
{
    TempDir dir;
    const fs::path path = dir.Path() / fs::path(u8"データ.bin");
    std::ofstream(path, std::ios::binary) << "abc";
    // The path is passed to Open as UTF-8 bytes in a plain std::string, which the platform layer
    // must turn into the system's own file name.
    const auto utf8 = path.u8string();
    SearchFile file;
    ASSERT_FALSE(file.Open(std::string(utf8.begin(), utf8.end())));
    EXPECT_EQ(file.Length(), 3);
    std::error_code error;
    std::uint8_t read[3];
    EXPECT_EQ(file.ReadAt(0, read, 3, error), 3u);
    EXPECT_EQ(std::string(read, read + 3), "abc");
}

TEST(Platform, FolderAndNameOfAPath)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // A bare name's folder is "."; a root keeps its separator ("/", "C:\\", a share), while the
    // drive-relative "C:a" keeps only "C:".
    const Case cases[] = {
        {"a", ".", "a"},
        {"/a", "/", "a"},
        {"dir/a.txt", "dir", "a.txt"},
#ifdef _WIN32
        {"C:\\a", "C:\\", "a"},
        {"C:a", "C:", "a"},
        {"C:\\dir\\sub/a", "C:\\dir\\sub", "a"},
        {"\\\\server\\share\\a", "\\\\server\\share\\", "a"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::FolderOf(c.path), c.folder);
        EXPECT_EQ(platform::NameOf(c.path), c.name);
    }
    // The text is the POSIX wording on both systems.
    EXPECT_EQ(platform::ErrorText(std::make_error_code(std::errc::no_such_file_or_directory)),
              "No such file or directory");
}

}  // namespace
}  // namespace quarnel
