// The companion's sinks for ranges --csv and --json: the ranges as rows or
// objects as the search finds them, buffered. Text lines are not theirs and
// are left out, but the first one after the run (the end marker of a search
// that ran to its end) closes the JSON's array: one cut short leaves it open,
// so that it cannot pass for a whole answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/report/report_sink.h"

namespace quarnel {

enum class RangeTableFormat : std::uint8_t {
    Csv,  // the header record at the run's start, then one record per range
    Json  // "[", the objects separated by ",", "]"; CR LF between them
};

class RangeTableStream final : public ReportSink {
public:
    // Where the bytes go, in order; returns why a write failed.
    using Output = std::function<std::error_code(std::string_view bytes)>;

    RangeTableStream(Output output, RangeTableFormat format);

    std::error_code AppendLine(std::string_view cp932) override;
    std::error_code BeginRangeRun(const RangeRun& run) override;
    std::error_code AppendRanges(const RangeBlock& block) override;
    // Writes what is still buffered; returns the first error of any write.
    [[nodiscard]] std::error_code Finish();

private:
    std::error_code Flush(std::size_t above);

    Output m_output;
    RangeTableFormat m_format;
    bool m_open = false;  // a run has begun and not yet ended
    bool m_first = true;  // no range written yet in the run
    std::string m_buffer;
    std::error_code m_error;
};

}  // namespace quarnel
