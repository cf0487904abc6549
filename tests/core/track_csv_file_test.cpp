// Saving a tracking search's candidates as CSV to a file: exactly the bytes
// WriteTrackCsv makes, with the care of a report's save (the old file as it
// was on failure or stop, hard links kept one file, a full device told).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/report/report.h"
#include "core/report/results_file.h"
#include "core/report/track_csv.h"
#include "core/search/searcher.h"
#include "core/values/track_condition.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using testing::FixedClock;
using testing::ReadFile;
using testing::TempDir;

// Says stop after `calls` calls, keeping what it was told.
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

// Two snapshots of `size` bytes that differ at every offset, u8, "*" then
// "!=": every offset a candidate, its CSV row "offset,a,b".
class TrackCsvFileTest : public ::testing::Test {
protected:
    void Search(std::size_t size)
    {
        std::string a(size, '\0');
        std::string b(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            a[i] = static_cast<char>(i % 200);
            b[i] = static_cast<char>(i % 200 + 1);
        }
        TrackRequest request;
        request.query.type = ValueType::U8;
        request.paths = {m_snapshots.Write("a,1.bin", a), m_snapshots.Write("b.bin", b)};
        m_names = request.paths;
        for (const char* text : {"*", "!="})
            request.query.conditions.push_back(
                ParseCondition(text, ValueType::U8, request.query.conditions.empty()).condition);
        const FixedClock clock;
        Searcher searcher({.report = &m_report, .clock = &clock});
        ASSERT_TRUE(searcher.Run(request).Finished());
    }
    // What WriteTrackCsv makes of the report.
    std::string Expected() const
    {
        std::string bytes;
        const std::error_code error =
            WriteTrackCsv(m_report, m_names, ValueType::U8, [&](std::string_view part) {
                bytes += part;
                return std::error_code{};
            });
        EXPECT_FALSE(error);
        return bytes;
    }

    TempDir m_snapshots;
    TempDir m_dir;
    Report m_report;
    std::vector<std::string> m_names;
};

TEST_F(TrackCsvFileTest, WritesTheBytesOfWriteTrackCsvHoweverTheFileIsReached)
{
    Search(1000);
    const std::string expected = Expected();
    ASSERT_EQ(expected.substr(0, expected.find("\r\n") + 2),
              "offset,\"" + m_names[0] + "\"," + m_names[1] + "\r\n");
    EXPECT_NE(expected.find("\r\n999,199,200\r\n"), std::string::npos);
    struct Case {
        const char* name;
        TemporaryFile temporary;
        bool hardLinked;  // written in place
    };
    const Case cases[] = {
        {"Replace", TemporaryFile::Unnamed, false},
        {"ReplaceThroughANamedFile", TemporaryFile::Named, false},
        {"InPlace", TemporaryFile::Unnamed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("old.csv", std::string(100000, 'x'));
        const std::string other = dir.File("other.csv");
        if (c.hardLinked) std::filesystem::create_hard_link(path, other);
        const SaveOutcome outcome = SaveTrackCsvFile(m_report, m_names, ValueType::U8, path, c.temporary);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_TRUE(ReadFile(path) == expected);
        if (c.hardLinked) {
            EXPECT_TRUE(std::filesystem::equivalent(path, other)) << "the links became two files";
#ifndef _WIN32  // the Windows C library's stat counts every file's links as 1
            EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
#endif
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), c.hardLinked ? 2 : 1);
    }
}

TEST_F(TrackCsvFileTest, FullDeviceFailsWithNoSpace)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that is always full";
#endif
    Search(10);
    const SaveOutcome outcome = SaveTrackCsvFile(m_report, m_names, ValueType::U8, "/dev/full");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, ENOSPC);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// The hook hears of the bytes written, from 0 before the first; a stop
// before the end aborts the save (ECANCELED) and leaves the old file and
// nothing beside it, except once a save in place has begun writing: it goes
// on to its end, the file whole. Only a save in place, which counts the
// bytes first to reserve them, knows their whole.
TEST_F(TrackCsvFileTest, ProgressIsToldAndAStopLeavesTheOldFile)
{
    Search(std::size_t{1} << 20);
    const std::string expected = Expected();
    ASSERT_GT(expected.size(), std::size_t{8} << 20);
    constexpr std::size_t kNever = 1000000;
    struct Case {
        const char* name;
        TemporaryFile temporary;
        bool hardLinked;
        std::size_t calls;  // calls answered "go on"
        bool saved;
    };
    const Case cases[] = {
        {"RunsToItsEnd", TemporaryFile::Unnamed, false, kNever, true},
        {"StopBeforeTheFirstByte", TemporaryFile::Unnamed, false, 0, false},
        {"StopPartWay", TemporaryFile::Unnamed, false, 3, false},
        {"StopPartWayThroughANamedFile", TemporaryFile::Named, false, 3, false},
        {"InPlaceRunsToItsEnd", TemporaryFile::Unnamed, true, kNever, true},
        {"InPlaceStopBeforeTheFirstByte", TemporaryFile::Unnamed, true, 0, false},
        {"InPlaceGoesOnOnceWriting", TemporaryFile::Unnamed, true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("old.csv", "precious");
        if (c.hardLinked) std::filesystem::create_hard_link(path, dir.File("other.csv"));
        StopAfter hook(c.calls);
        const SaveOutcome outcome =
            SaveTrackCsvFile(m_report, m_names, ValueType::U8, path, c.temporary, &hook);

        EXPECT_EQ(outcome.ok, c.saved);
        EXPECT_EQ(outcome.error, c.saved ? 0 : ECANCELED);
        if (c.saved) {
            EXPECT_TRUE(ReadFile(path) == expected);
        } else {
            EXPECT_EQ(ReadFile(path), "precious");
            EXPECT_EQ(hook.seen.size(), c.calls + 1) << "went on after a stop";
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), c.hardLinked ? 2 : 1);

        ASSERT_FALSE(hook.seen.empty());
        EXPECT_EQ(hook.seen.front().done, 0u);
        for (std::size_t i = 1; i < hook.seen.size(); ++i) {
            EXPECT_GT(hook.seen[i].done, hook.seen[i - 1].done);
            EXPECT_EQ(hook.seen[i].total, hook.seen[0].total);
        }
        EXPECT_EQ(hook.seen.front().total, c.hardLinked ? expected.size() : 0u);
        if (c.saved) {
            EXPECT_EQ(hook.seen.back().done, expected.size());
        }
    }
}

}  // namespace
}  // namespace quarnel
