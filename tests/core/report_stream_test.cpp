// The companion's stream: the bytes the windows' save writes, for every mode
// and for a search cut short, through the writing thread and without it;
// and a failed write that stops the search.
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/report/report.h"
#include "core/report/report_stream.h"
#include "core/report/results_file.h"
#include "core/search/searcher.h"
#include "tests/support/test_support.h"

namespace quarnel {
namespace {

using testing::FixedClock;
using testing::ReadFile;
using testing::RecordingSink;
using testing::TempDir;

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() % 4);  // many matches in every mode
    return bytes;
}

class ReportStreamTest : public ::testing::Test {
protected:
    // What the windows save after running `request`.
    std::string Saved(const SearchRequest& request, ReportEncoding encoding, const Clock& clock)
    {
        Report report;
        Searcher searcher({.report = &report, .messages = &m_sink, .clock = &clock});
        m_savedResult = searcher.Run(request);
        const std::string path = m_dir.File("saved.txt");
        EXPECT_TRUE(SaveReportFile(report, path, encoding).ok);
        return ReadFile(path);
    }

    // What the stream writes while running `request`.
    std::string Streamed(const SearchRequest& request, ReportEncoding encoding, const Clock& clock)
    {
        std::string out;
        ReportStream stream(
            [&](std::string_view bytes) {
                out += bytes;
                return std::error_code{};
            },
            encoding);
        Searcher searcher({.report = &stream, .messages = &m_sink, .clock = &clock});
        m_streamedResult = searcher.Run(request);
        EXPECT_FALSE(stream.Finish());
        return out;
    }

    TempDir m_dir;
    RecordingSink m_sink;
    FixedClock m_clock;
    SearchResult m_savedResult, m_streamedResult;
};

TEST_F(ReportStreamTest, WritesWhatTheSaveWritesForEveryMode)
{
    struct Case {
        const char* name;
        SearchMode mode;
        std::size_t size;  // of file A; file B is 100 bytes longer
        int valueA, valueB;
        ChangeDirection direction;
        FileSlot target;
    };
    // The large cases write several MiB: the writing thread takes them.
    const Case cases[] = {
        {"SingleValueOnB", SearchMode::SingleValue, 3000, 2, 0, ChangeDirection::Increase, FileSlot::B},
        {"ValuePair", SearchMode::ValuePair, 3000, 1, 3, ChangeDirection::Increase, FileSlot::A},
        {"Match", SearchMode::Match, 300000, 0, 0, ChangeDirection::Increase, FileSlot::A},
        {"ChangeDown", SearchMode::Change, 3000, 2, 0, ChangeDirection::Decrease, FileSlot::A},
        {"DifferenceLarge", SearchMode::Difference, 500000, 0, 0, ChangeDirection::Increase, FileSlot::A},
        {"Empty", SearchMode::Difference, 0, 0, 0, ChangeDirection::Increase, FileSlot::A},
    };
    for (const Case& c : cases) {
        SearchRequest request{
            c.mode,
            {m_dir.Write("a", RandomBytes(c.size, 1)), m_dir.Write("b", RandomBytes(c.size + 100, 2))},
            c.valueA,
            c.valueB,
            c.direction,
            c.target};
        for (const ReportEncoding encoding : {ReportEncoding::Cp932Crlf, ReportEncoding::Utf8Lf}) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << (encoding == ReportEncoding::Utf8Lf ? " utf8" : " cp932"));
            const std::string saved = Saved(request, encoding, m_clock);
            const std::string streamed = Streamed(request, encoding, m_clock);
            EXPECT_TRUE(m_streamedResult.Finished());
            ASSERT_EQ(streamed.size(), saved.size());
            EXPECT_TRUE(streamed == saved);
        }
    }
    EXPECT_TRUE(m_sink.messages.empty());
}

// A clock that halves a file when the timestamp is taken: after the lengths
// were read and before the scan starts.
class ShrinkingClock final : public Clock {
public:
    ShrinkingClock(std::string path, std::size_t size) : m_path(std::move(path)), m_size(size) {}
    std::tm LocalNow() const override
    {
        if (::truncate(m_path.c_str(), static_cast<off_t>(m_size / 2)) != 0) ADD_FAILURE() << "truncate";
        return FixedClock().LocalNow();
    }

private:
    std::string m_path;
    std::size_t m_size;
};

TEST_F(ReportStreamTest, ASearchCutShortLacksItsEndInBoth)
{
    const std::string b = RandomBytes(3 << 20, 4);
    const SearchRequest request{SearchMode::Difference,
                                {m_dir.Write("a", RandomBytes(3 << 20, 3)), m_dir.Write("b", b)}};
    const ShrinkingClock clock(request.paths[1], b.size());
    const std::string saved = Saved(request, ReportEncoding::Cp932Crlf, clock);
    m_dir.Write("b", b);
    const std::string streamed = Streamed(request, ReportEncoding::Cp932Crlf, clock);
    EXPECT_EQ(m_savedResult.status, SearchStatus::ReadFailed);
    EXPECT_EQ(m_streamedResult.status, SearchStatus::ReadFailed);
    EXPECT_EQ(m_streamedResult.input, std::size_t{1});  // file B
    ASSERT_GT(streamed.size(), std::size_t{20} << 20);
    EXPECT_TRUE(streamed == saved);
    EXPECT_EQ(streamed.find("---------------\x8f\x49\x97\xb9"), std::string::npos) << "no end marker";
}

// The first failed write ends the search: an output that takes a few MiB
// and then fails, one that fails at once, and a stream dropped unfinished.
TEST_F(ReportStreamTest, AFailedWriteStopsTheSearch)
{
    const SearchRequest request{
        SearchMode::Difference,
        {m_dir.Write("a", RandomBytes(1 << 20, 5)), m_dir.Write("b", RandomBytes(1 << 20, 6))}};
    for (const std::size_t takes : {std::size_t{0}, std::size_t{3} << 20}) {
        SCOPED_TRACE(takes);
        std::size_t written = 0;
        ReportStream stream(
            [&](std::string_view bytes) {
                if (written + bytes.size() > takes) return std::make_error_code(std::errc::io_error);
                written += bytes.size();
                return std::error_code{};
            },
            ReportEncoding::Cp932Crlf);
        Searcher searcher({.report = &stream, .clock = &m_clock});
        const SearchResult result = searcher.Run(request);
        const std::error_code finished = stream.Finish();
        EXPECT_EQ(finished, std::errc::io_error);
        if (takes > 0) {
            EXPECT_EQ(result.status, SearchStatus::OutputFailed);
            EXPECT_EQ(result.error, std::errc::io_error);
            EXPECT_LT(stream.BytesAppended(), std::uint64_t{30} << 20) << "the search stopped early";
        }
    }
    {
        ReportStream dropped([](std::string_view) { return std::error_code{}; }, ReportEncoding::Utf8Lf);
        Searcher searcher({.report = &dropped, .clock = &m_clock});
        EXPECT_TRUE(searcher.Run(request).Finished());
    }  // no Finish: the writer is stopped, and nothing hangs
}

}  // namespace
}  // namespace quarnel
