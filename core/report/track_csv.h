// A tracking search's candidates as CSV (RFC 4180): a header row naming the
// snapshots, then one row per candidate with its offset and its value in
// each snapshot, in decimal; CR LF after each row.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "core/report/report.h"
#include "core/report/report_sink.h"

namespace quarnel {

// Where CSV bytes go, in order; returns why a write failed.
using CsvOutput = std::function<std::error_code(std::string_view bytes)>;

// The companion's sink for --csv: the rows as the search finds them. Text
// lines are not CSV's and are left out; the header row comes with the run of
// candidates. Buffered; Finish writes the rest.
class CsvStream final : public ReportSink {
public:
    CsvStream(CsvOutput output, std::vector<std::string> snapshotNames);
    std::error_code AppendLine(std::string_view cp932) override;
    std::error_code BeginValueRun(const ValueRun& run) override;
    std::error_code AppendValues(const ValueBlock& block) override;
    [[nodiscard]] std::error_code Finish();

private:
    std::error_code Flush(std::size_t above);

    CsvOutput m_output;
    std::vector<std::string> m_names;
    std::optional<ValueRun> m_run;
    std::string m_buffer;
    std::error_code m_error;
};

// The same CSV from a tracking search's report (the window's export), as its
// run of candidates says (a search of every type's, a text's); `type` for a
// report with no such run.
[[nodiscard]] std::error_code WriteTrackCsv(const Report& report, std::span<const std::string> snapshotNames,
                                            ValueType type, const CsvOutput& output);

}  // namespace quarnel
