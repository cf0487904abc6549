// CSV rows from the search as it goes, and from a report afterwards.
#include "core/report/track_csv.h"

#include <bit>

#include "core/values/track_format.h"

namespace quarnel {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

}  // namespace

CsvStream::CsvStream(CsvOutput output, std::vector<std::string> snapshotNames)
    : m_output(std::move(output)), m_names(std::move(snapshotNames))
{}

std::error_code CsvStream::Flush(std::size_t above)
{
    if (m_error || m_buffer.size() <= above) return m_error;
    m_error = m_output(m_buffer);
    m_buffer.clear();
    return m_error;
}

std::error_code CsvStream::AppendLine(std::string_view)
{
    return m_error;
}

std::error_code CsvStream::BeginValueRun(const ValueRun& run)
{
    m_run = run;
    AppendCsvHeader(m_buffer, m_names);
    return Flush(kFlushAt);
}

std::error_code CsvStream::AppendValues(const ValueBlock& block)
{
    if (!m_run) return std::make_error_code(std::errc::invalid_argument);
    const ValueRun& run = *m_run;
    std::vector<std::uint64_t> values(run.snapshots);
    for (std::size_t group = 0; group * 64 < block.size; ++group) {
        for (std::uint64_t bits = block.masks[group]; bits != 0; bits &= bits - 1) {
            const std::size_t i = group * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            for (std::size_t j = 0; j < values.size(); ++j) {
                values[j] = ReadValueBits(block.snapshots[j] + i, run.type, run.order);
            }
            AppendCsvRow(m_buffer, block.base + i, run.type, values);
            if (const std::error_code error = Flush(kFlushAt)) return error;
        }
    }
    return m_error;
}

std::error_code CsvStream::Finish()
{
    return Flush(0);
}

std::error_code WriteTrackCsv(const Report& report, std::span<const std::string> snapshotNames,
                              ValueType type, const CsvOutput& output)
{
    std::string buffer;
    AppendCsvHeader(buffer, snapshotNames);
    std::error_code error;
    report.ForEachRecord([&](const MatchRecord& record) {
        AppendCsvRow(buffer, record.offset, type, record.values);
        if (buffer.size() >= kFlushAt) {
            error = output(buffer);
            buffer.clear();
        }
        return !error;
    });
    if (!error && !buffer.empty()) error = output(buffer);
    return error;
}

}  // namespace quarnel
