// The report written as the search finds it, in the results file's bytes:
// the companion's sink. Lines are formatted into a few buffers that a second
// thread writes, so writing overlaps the search and memory stays bounded
// whatever the number of lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/base/cp932.h"
#include "core/io/slot_handoff.h"
#include "core/report/line_format.h"
#include "core/report/report_encoding.h"
#include "core/report/report_sink.h"

namespace quarnel {

class ReportStream final : public ReportSink {
public:
    // Where the bytes go, in order; returns why a write failed. Called on
    // the writing thread (or the caller's, where no second thread can be had).
    using Output = std::function<std::error_code(std::string_view bytes)>;

    ReportStream(Output output, ReportEncoding encoding);
    // Stops the writing thread; what was not finished is dropped.
    ~ReportStream() override;
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;

    // Each fails with the first error the output gave, after which nothing
    // more is written.
    std::error_code AppendLine(std::string_view cp932) override;
    std::error_code BeginMatchRun(const MatchRun& run) override;
    std::error_code AppendMatches(const MatchBlock& block) override;
    std::error_code BeginValueRun(const ValueRun& run) override;
    std::error_code AppendValues(const ValueBlock& block) override;
    std::error_code BeginRangeRun(const RangeRun& run) override;
    std::error_code AppendRanges(const RangeBlock& block) override;

    // Writes what is still buffered and waits until everything is written;
    // returns the first error of any write.
    [[nodiscard]] std::error_code Finish();

    // The report's text bytes handed over so far (before any conversion).
    [[nodiscard]] std::uint64_t BytesAppended() const { return m_appended; }

private:
    static constexpr std::uint32_t kBuffers = 4;
    // Large enough that most of a buffer has left the formatting processor's
    // own cache when the writer copies it: copying lines straight out of
    // another processor's cache made the writing thread several times slower
    // than the disk (a 13 GB report took 15 to 20 s with 1 MiB buffers,
    // 11.5 to 12.7 s with these, against 7.6 to 10.7 s for write() and
    // fsync() of as many bytes).
    static constexpr std::size_t kBufferSize = std::size_t{8} << 20;
    // Room a match line and its line end may take, with the writer's slack.
    static constexpr std::size_t kLineRoom = kMaxMatchLine + 32;

    struct Buffer {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    // Makes sure the current buffer has `room` bytes free, handing it over
    // when it has not.
    std::error_code Reserve(std::size_t room);
    // Hands the current buffer to the writer; `last` when no more follows,
    // which spares a small report a thread.
    std::error_code HandOver(bool last);
    // One line and its line end, in as many pieces as buffers it takes.
    std::error_code Append(std::string_view cp932);
    std::error_code Write(std::string_view bytes);
    void WriteBuffers();
    [[nodiscard]] std::error_code Failure() const;

    Output m_output;
    std::string_view m_lineEnd;
    bool m_utf8;
    Cp932ToUtf8Stream m_converter;  // used by whichever thread writes
    std::vector<Buffer> m_buffers;
    std::optional<std::uint32_t> m_current;  // the buffer being filled
    SlotHandoff m_handoff{kBuffers};
    std::thread m_writer;
    bool m_threaded = false;              // buffers go to m_writer, not straight out
    std::atomic<bool> m_dropping{false};  // the stream is going: write nothing more
    std::atomic<bool> m_writerDone{false};
    std::atomic<int> m_error{0};
    std::error_code m_firstError;  // written by the writer before m_error is set
    MatchRun m_run;
    std::optional<MatchLineWriter> m_lines;  // while a byte search's run is open
    std::optional<ValueRun> m_values;        // while a tracking search's run is open
    bool m_ranges = false;                   // while a ranges search's run is open
    std::size_t m_valueWidth = 0;            // its value columns, of every type
    std::size_t m_textColumn = 0;            // its text columns
    std::uint64_t m_appended = 0;
};

}  // namespace quarnel
