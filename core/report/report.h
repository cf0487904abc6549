// The report: the ordered list of CP932 (Shift_JIS) text lines that a search
// writes and the results window shows, counts, reads and saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/line_source.h"
#include "core/report/record_store.h"
#include "core/report/report_sink.h"

namespace quarnel {
namespace detail {
struct ReportRun;  // how a run of match lines is stored (report.cpp)
}

// A match line's numbers: its offset, and the values it shows (file A's and
// file B's bytes, or one value per snapshot as its type's bits).
struct MatchRecord {
    std::uint64_t offset = 0;
    std::vector<std::uint64_t> values;
    // A tracking search of every type: the line's type and byte order.
    std::optional<ValueVariant> variant;
    // A text search: each snapshot's text as stored (`values` is then empty).
    std::vector<std::string> texts;
};

// Holds every line exactly as the search appended it. Heading lines are kept
// as text; match lines, which can number in the billions, are kept as compact
// records (offset deltas and the bytes that vary) and formatted when read, so
// a line reads back the same as if its text had been stored. The records stay
// in memory up to a budget and go to a temporary file past it.
//
// One thread may append (a search) while others read (a window painting, a
// save): every public member locks, except AppendMatch, which is for a single
// thread filling a report of its own.
//
// As a sink it fails only when neither memory nor the temporary file can
// take more (SearchError::ReportFull); the lines taken before stay.
class Report final : public ReportSink, public LineSource {
public:
    explicit Report(std::uint64_t memoryBudget = DefaultReportMemory());
    ~Report() override;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Appends one text line; `cp932` carries no line end.
    std::error_code AppendLine(std::string_view cp932) override;

    // Starts a run of match lines. Bytes that the run fixes are not stored per
    // line, and a b derived from a (match and change search) is not stored
    // either: such a run stores one byte per line, or none.
    std::error_code BeginMatchRun(const MatchRun& run) override;
    std::error_code AppendMatches(const MatchBlock& block) override;
    // A tracking search's run: each line stores its values' bytes.
    std::error_code BeginValueRun(const ValueRun& run) override;
    std::error_code AppendValues(const ValueBlock& block) override;
    // A ranges search's run: its lines are few next to the bytes searched,
    // and are kept as text lines.
    std::error_code BeginRangeRun(const RangeRun& run) override;
    std::error_code AppendRanges(const RangeBlock& block) override;
    // Appends one match line of a byte search's run. Offsets must
    // increase; a byte the run fixes is not read. Throws std::logic_error
    // without an open run, std::bad_alloc when nothing can hold the line.
    void AppendMatch(std::uint64_t offset, std::uint8_t a, std::uint8_t b);

    // Removes every line.
    void Clear();

    [[nodiscard]] std::uint64_t LineCount() const;
    // The text of line `index` (< LineCount()), without line end.
    [[nodiscard]] std::string Line(std::uint64_t index) const;
    // The numbers of line `index` when it is a match line.
    [[nodiscard]] std::optional<MatchRecord> Record(std::uint64_t index) const;
    // Calls `visit` with the numbers of every match line, in order (for an
    // export); stops when `visit` returns false, and returns false then.
    bool ForEachRecord(const std::function<bool(const MatchRecord&)>& visit) const;
    // What the candidate lines of the report's (last) tracking search share,
    // when it holds one: what an export of them needs to know.
    [[nodiscard]] std::optional<ValueRun> CandidateRun() const;
    // The byte length of the longest line appended so far (for a view's width).
    [[nodiscard]] std::size_t LongestLine() const;

    // Calls `visit` with consecutive slices of the report's text, in order, each
    // line followed by `lineEnd`. Slices are at most a few MiB and valid only
    // during the call. Returns false as soon as `visit` does.
    bool ForEachText(std::string_view lineEnd, const std::function<bool(std::string_view)>& visit) const;

    // Reads the report's text in order, each line followed by a line end, a
    // buffer at a time. Lines appended meanwhile are read too.
    class TextReader {
    public:
        TextReader(const Report& report, std::string_view lineEnd);
        ~TextReader();
        TextReader(const TextReader&) = delete;
        TextReader& operator=(const TextReader&) = delete;
        // Fills `buffer` with the next bytes of the text and returns how many;
        // 0 at the end. `capacity` must be at least kMinTextBuffer.
        [[nodiscard]] std::size_t Read(char* buffer, std::size_t capacity);

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };
    static constexpr std::size_t kMinTextBuffer = 256;

    // The size in bytes of the text a TextReader gives, without making it.
    [[nodiscard]] std::uint64_t TextSize(std::string_view lineEnd) const;

    // Called after Clear() and after every text line, on the thread that
    // changed the report and without the report's lock held; match lines do
    // not call it (a view reads the count when it paints). May be empty.
    void SetChangeListener(std::function<void()> listener);
    // Tells the listener now, e.g. before a message box shows over a view.
    void NotifyChanged() const;

    // Bytes held for match records in memory, and in the temporary file.
    [[nodiscard]] std::uint64_t MatchStorageBytes() const;
    [[nodiscard]] std::uint64_t MatchFileBytes() const;

private:
    struct Store;
    friend class TextReader;
    std::error_code BeginRun(detail::ReportRun run);
    void AppendMatchLocked(std::uint64_t offset, const std::uint8_t* stored);
    void StartBlock(std::uint64_t offset);
    void CloseMatchRun();
    void Notify() const;

    std::uint64_t m_budget;
    mutable std::mutex m_mutex;
    std::unique_ptr<Store> m_store;
    std::function<void()> m_listener;
};

}  // namespace quarnel
