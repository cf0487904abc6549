// CSV rows from the search as it goes, and from a report afterwards.
#include "core/report/track_csv.h"

#include <bit>

#include "core/values/track_format.h"

namespace quarnel {
namespace {

// Once a buffer of CSV reaches about 1 MiB it is handed to the output, so a large export is
// written in steps of this size rather than held whole.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

}  // namespace

CsvStream::CsvStream(CsvOutput output, std::vector<std::string> snapshotNames)
    : m_output(std::move(output)), m_names(std::move(snapshotNames))
{}

// Writes the buffer only when it holds more than `above` bytes. After a failure nothing more is
// written, and every later call returns that same error.
std::error_code CsvStream::Flush(std::size_t above)
{
    if (m_error || m_buffer.size() <= above) return m_error;
    m_error = m_output(m_buffer);
    // The buffer is emptied even when the write failed, so failed rows are not kept.
    m_buffer.clear();
    return m_error;
}

// Text lines are dropped, but a write error kept from earlier still reaches the caller here.
std::error_code CsvStream::AppendLine(std::string_view)
{
    return m_error;
}

namespace {

// The header of a run's CSV: a search of every type names each row's type and order.
void AppendHeaderOf(std::string& out, const ValueRun& run, std::span<const std::string> names)
{
    if (run.variants.empty())
        AppendCsvHeader(out, names);
    else
        AppendVariantCsvHeader(out, names);
}

}  // namespace

std::error_code CsvStream::BeginValueRun(const ValueRun& run)
{
    // The run is copied so that AppendValues can read its layout on every later block.
    m_run = run;
    AppendHeaderOf(m_buffer, run, m_names);
    return Flush(kFlushAt);
}

std::error_code CsvStream::AppendValues(const ValueBlock& block)
{
    // Values that arrive before any BeginValueRun are refused.
    if (!m_run) return std::make_error_code(std::errc::invalid_argument);
    const ValueRun& run = *m_run;
    // There is one slot per snapshot, and the slots are reused for every candidate.
    std::vector<std::uint64_t> values(run.snapshots);
    std::vector<std::string_view> texts(run.snapshots);
    const std::error_code error = ForEachCandidate(run, block, [&](std::size_t i, std::size_t v) {
        if (run.textBytes > 0) {
            for (std::size_t j = 0; j < texts.size(); ++j)
                texts[j] =
                    std::string_view(reinterpret_cast<const char*>(block.snapshots[j] + i), run.textBytes);
            AppendTextCsvRow(m_buffer, block.base + i, run.encoding, texts);
        } else {
            // When the run has no variants, every candidate takes the run's own type and order;
            // otherwise the variant at index `v` is used.
            const ValueVariant variant =
                run.variants.empty() ? ValueVariant{run.type, run.order} : run.variants[v];
            for (std::size_t j = 0; j < values.size(); ++j)
                values[j] = ReadValueBits(block.snapshots[j] + i, variant.type, variant.order);
            if (run.variants.empty())
                AppendCsvRow(m_buffer, block.base + i, run.type, values);
            else
                AppendVariantCsvRow(m_buffer, block.base + i, variant, values);
        }
        // A write failure is returned from the callback, so ForEachCandidate is handed the error.
        return Flush(kFlushAt);
    });
    if (error) return error;
    return m_error;
}

std::error_code CsvStream::Finish()
{
    // A limit of 0 writes whatever is left; an empty buffer is skipped.
    return Flush(0);
}

std::error_code WriteTrackCsv(const Report& report, std::span<const std::string> snapshotNames,
                              ValueType type, const CsvOutput& output)
{
    // The report's own run says what its rows are; `type` stands for it in a
    // report that has none.
    const ValueRun run = report.CandidateRun().value_or(ValueRun{type, ByteOrder::Little, 0});
    std::string buffer;
    AppendHeaderOf(buffer, run, snapshotNames);
    std::error_code error;
    std::vector<std::string_view> texts;
    report.ForEachRecord([&](const MatchRecord& record) {
        if (run.textBytes > 0) {
            texts.assign(record.texts.begin(), record.texts.end());
            AppendTextCsvRow(buffer, record.offset, run.encoding, texts);
        } else if (record.variant) {
            AppendVariantCsvRow(buffer, record.offset, *record.variant, record.values);
        } else {
            AppendCsvRow(buffer, record.offset, run.type, record.values);
        }
        if (buffer.size() >= kFlushAt) {
            error = output(buffer);
            buffer.clear();
        }
        // Returning false stops the walk at the first failed write, so no row after it is made.
        return !error;
    });
    if (!error && !buffer.empty()) error = output(buffer);
    return error;
}

}  // namespace quarnel
