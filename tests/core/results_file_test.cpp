// Saving a report: the exact bytes, and a failed save that leaves the old
// file as it was.
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "core/report/results_file.h"
#include "tests/support/report_test_support.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using testing::ReadFile;
using testing::TempDir;

class ResultsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_report.AppendLine("\x83\x74\x83\x40\x83\x43\x83\x8b 100%s");  // ファイル 100%s
        m_report.BeginMatchRun({.layout = MatchLayout::OneColumn, .fixedA = 65});
        m_report.AppendMatch(16, 0, 0);
        m_report.AppendLine("");
    }

    Report m_report;
    TempDir m_dir;
};

constexpr char kSaved[] = "\x83\x74\x83\x40\x83\x43\x83\x8b 100%s\r\n   16(0x0010)|   65(0x0041)\r\n\r\n";

TEST_F(ResultsFileTest, WritesEveryLineWithCrLf)
{
    const std::string path = m_dir.File("report.txt");
    ASSERT_TRUE(SaveReportFile(m_report, path).ok);
    EXPECT_EQ(ReadFile(path), kSaved);
    EXPECT_EQ((std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write),
              std::filesystem::perms::owner_write);
}

TEST_F(ResultsFileTest, Utf8WritesLf)
{
    const std::string path = m_dir.File("report.txt");
    ASSERT_TRUE(SaveReportFile(m_report, path, ReportEncoding::Utf8Lf).ok);
    EXPECT_EQ(ReadFile(path), "ファイル 100%s\n   16(0x0010)|   65(0x0041)\n\n");
}

// The text is converted a few MiB at a time. A long line of two-byte
// characters after a run of match lines is cut where a slice ends: with one
// more byte before it, one of the two cuts falls inside a character.
TEST_F(ResultsFileTest, Utf8IsWholeWhereASliceEndsInsideACharacter)
{
    for (const std::size_t lead : {0, 1}) {
        SCOPED_TRACE(lead);
        Report report;
        report.BeginMatchRun({.layout = MatchLayout::TwoColumns});
        for (std::uint64_t offset = 0; offset < 90000; ++offset) report.AppendMatch(offset, 1, 2);
        std::string line(lead, 'x');
        for (int i = 0; i < 300000; ++i) line += "\x82\xa0";  // あ
        report.AppendLine(line);
        const std::string path = m_dir.File("report.txt");
        ASSERT_TRUE(SaveReportFile(report, path, ReportEncoding::Utf8Lf).ok);
        const std::string saved = ReadFile(path);
        std::string expected(lead, 'x');
        for (int i = 0; i < 300000; ++i) expected += "あ";
        expected += "\n";
        ASSERT_GT(saved.size(), expected.size());
        EXPECT_EQ(saved.substr(saved.size() - expected.size()), expected);
        EXPECT_EQ(saved.find('?'), std::string::npos);
    }
}

TEST_F(ResultsFileTest, EmptyReportGivesEmptyFile)
{
    const std::string path = m_dir.Write("old.txt", "old contents");
    ASSERT_TRUE(SaveReportFile(Report(), path).ok);
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(ResultsFileTest, ReplacesALongerFileWhollyAndKeepsItsModeAndLinks)
{
    const std::string path = m_dir.Write("old.txt", std::string(100000, 'x'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = m_dir.File("link.txt");
    std::filesystem::create_symlink(path, link);
    ASSERT_TRUE(SaveReportFile(m_report, link).ok);
    EXPECT_EQ(ReadFile(path), kSaved);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 2);
}

TEST_F(ResultsFileTest, FullDeviceFailsWithNoSpace)
{
    const SaveOutcome outcome = SaveReportFile(m_report, "/dev/full");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, ENOSPC);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_TRUE(SaveReportFile(m_report, "/dev/null").ok);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A file-size limit makes a write fail part-way (EFBIG), as a full disk
// would; an in-place save finds it before it writes.
TEST_F(ResultsFileTest, FailedWriteLeavesTheOldFileAsItWas)
{
    struct Case {
        const char* name;
        TemporaryFile temporary;
        bool hardLinked;
    };
    const Case cases[] = {
        {"Replace", TemporaryFile::Unnamed, false},
        {"ReplaceThroughANamedFile", TemporaryFile::Named, false},
        {"InPlace", TemporaryFile::Unnamed, true},
    };
    Report big;
    big.BeginMatchRun({.layout = MatchLayout::TwoColumns});
    for (std::uint64_t i = 0; i < 200000; ++i) big.AppendMatch(i, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("old.txt", "precious");
        if (c.hardLinked) std::filesystem::create_hard_link(path, dir.File("other.txt"));

        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const SaveOutcome outcome = SaveReportFile(big, path, ReportEncoding::Cp932Crlf, c.temporary);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previousHandler);

        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, EFBIG);
        EXPECT_EQ(ReadFile(path), "precious");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), c.hardLinked ? 2 : 1);
    }
}

// Larger than one buffer, the text is made on one thread and written on
// another: the file still holds every line in order, replaced or in place.
TEST_F(ResultsFileTest, ReportLargerThanItsBuffersIsSavedLineForLine)
{
    Report big;
    big.AppendLine("\x83\x74\x83\x40\x83\x43\x83\x8b");  // ファイル
    big.BeginMatchRun({.layout = MatchLayout::TwoColumns});
    for (std::uint64_t i = 0; i < 250000; ++i) big.AppendMatch(i * 3, static_cast<std::uint8_t>(i), 7);
    big.AppendLine("");
    std::string crlf, lf;
    for (const std::string& line : testing::Lines(big)) {
        crlf += line + "\r\n";
        lf += line + "\n";
    }
    lf.replace(0, 8, "ファイル");
    ASSERT_GT(crlf.size(), std::size_t{8} << 20);
    struct Case {
        const char* name;
        ReportEncoding encoding;
        bool hardLinked;
        const std::string& expected;
    };
    const Case cases[] = {
        {"Replace", ReportEncoding::Cp932Crlf, false, crlf},
        {"InPlace", ReportEncoding::Cp932Crlf, true, crlf},
        {"Utf8InPlace", ReportEncoding::Utf8Lf, true, lf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("old.txt", std::string(std::size_t{20} << 20, 'x'));
        if (c.hardLinked) std::filesystem::create_hard_link(path, dir.File("other.txt"));
        ASSERT_TRUE(SaveReportFile(big, path, c.encoding).ok);
        EXPECT_TRUE(ReadFile(path) == c.expected);
        if (c.hardLinked) {
            EXPECT_TRUE(ReadFile(dir.File("other.txt")) == c.expected);
        }
    }
}

// Where no thread can be made (a process limit), the text is made and
// written on the one thread there is. The child becomes nobody when root, as
// the limit does not hold for root.
TEST_F(ResultsFileTest, SavesOnOneThreadWhenNoThreadCanBeMade)
{
    Report big;
    big.BeginMatchRun({.layout = MatchLayout::TwoColumns});
    for (std::uint64_t i = 0; i < 250000; ++i) big.AppendMatch(i, 1, 2);
    std::string expected;
    for (const std::string& line : testing::Lines(big)) expected += line + "\r\n";
    ASSERT_GT(expected.size(), std::size_t{4} << 20);
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0777), 0);
    const std::string path = m_dir.File("report.txt");

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Started in the folder, nobody needs no way through the folders above
        // it (a private temporary folder).
        if (::chdir(m_dir.Path().c_str()) != 0) _exit(3);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(3);
        const struct rlimit one = {1, 1};
        if (::setrlimit(RLIMIT_NPROC, &one) != 0) _exit(3);
        try {
            std::thread([] {}).join();
            _exit(4);  // the limit did not hold
        } catch (const std::system_error&) {}
        _exit(SaveReportFile(big, "report.txt").ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "a thread could still be made under RLIMIT_NPROC 1";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ReadFile(path) == expected);
}

// A progress hook that keeps what it was told and says stop after its
// first `calls` calls.
class StopAfter final : public SearchProgress {
public:
    explicit StopAfter(std::size_t calls) : m_calls(calls) {}
    bool Continue(const SearchProgressInfo& progress) override
    {
        seen.push_back(progress);
        return seen.size() <= m_calls;
    }
    std::vector<SearchProgressInfo> seen;

private:
    std::size_t m_calls;
};

// The hook hears of the text bytes done, up to the whole; a stop before the
// save's end aborts it (ECANCELED) and leaves the old file and nothing beside
// it, except once a save in place has begun writing: it goes on to its end,
// the file whole.
TEST_F(ResultsFileTest, ProgressIsToldAndAStopLeavesTheOldFile)
{
    Report big;
    big.BeginMatchRun({.layout = MatchLayout::TwoColumns});
    for (std::uint64_t i = 0; i < 250000; ++i) big.AppendMatch(i, 1, 2);
    std::string expected;
    for (const std::string& line : testing::Lines(big)) expected += line + "\r\n";
    ASSERT_GT(expected.size(), std::size_t{8} << 20);
    constexpr std::size_t kNever = 1000000;
    struct Case {
        const char* name;
        ReportEncoding encoding;
        TemporaryFile temporary;
        bool hardLinked;    // saved in place
        std::size_t calls;  // calls answered "go on"
        bool saved;
    };
    const Case cases[] = {
        {"RunsToItsEnd", ReportEncoding::Cp932Crlf, TemporaryFile::Unnamed, false, kNever, true},
        {"StopBeforeTheFirstByte", ReportEncoding::Cp932Crlf, TemporaryFile::Unnamed, false, 0, false},
        {"StopPartWay", ReportEncoding::Cp932Crlf, TemporaryFile::Unnamed, false, 3, false},
        {"StopPartWayThroughANamedFile", ReportEncoding::Cp932Crlf, TemporaryFile::Named, false, 3, false},
        {"Utf8StopPartWay", ReportEncoding::Utf8Lf, TemporaryFile::Unnamed, false, 1, false},
        {"InPlaceStopBeforeTheFirstByte", ReportEncoding::Cp932Crlf, TemporaryFile::Unnamed, true, 0, false},
        {"InPlaceGoesOnOnceWriting", ReportEncoding::Cp932Crlf, TemporaryFile::Unnamed, true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("old.txt", "precious");
        if (c.hardLinked) std::filesystem::create_hard_link(path, dir.File("other.txt"));
        StopAfter hook(c.calls);
        const SaveOutcome outcome = SaveReportFile(big, path, c.encoding, c.temporary, &hook);

        EXPECT_EQ(outcome.ok, c.saved);
        EXPECT_EQ(outcome.error, c.saved ? 0 : ECANCELED);
        if (c.saved) {
            EXPECT_TRUE(ReadFile(path) == expected);
        } else {
            EXPECT_EQ(ReadFile(path), "precious");
            EXPECT_EQ(hook.seen.size(), c.calls + 1) << "went on after a stop";
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), c.hardLinked ? 2 : 1);

        // Bytes done only grow, from 0 before the first write, towards a
        // whole that stays the same: every byte when the save ran through.
        ASSERT_FALSE(hook.seen.empty());
        EXPECT_EQ(hook.seen.front().done, 0u);
        for (std::size_t i = 1; i < hook.seen.size(); ++i) {
            EXPECT_GT(hook.seen[i].done, hook.seen[i - 1].done);
            EXPECT_EQ(hook.seen[i].total, hook.seen[0].total);
        }
        if (c.encoding == ReportEncoding::Cp932Crlf) {
            EXPECT_EQ(hook.seen.front().total, expected.size());
        }
        if (c.saved) {
            EXPECT_EQ(hook.seen.back().done, hook.seen.back().total);
        }
    }
}

TEST_F(ResultsFileTest, RefusesFoldersAndMissingFolders)
{
    for (const std::string& path : {m_dir.Path().string(), m_dir.File("no/such/folder.txt"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(SaveReportFile(m_report, path).ok);
    }
}

}  // namespace
}  // namespace quarnel
