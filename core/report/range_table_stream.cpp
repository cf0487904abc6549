// Ranges as CSV records or JSON objects, as they come.
#include "core/report/range_table_stream.h"

#include "core/report/range_format.h"

namespace quarnel {
namespace {

// Once the buffer holds more than 1 MiB, it is handed to the output.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

}  // namespace

RangeTableStream::RangeTableStream(Output output, RangeTableFormat format)
    : m_output(std::move(output)), m_format(format)
{}

// Writes only when the buffer holds more than `above` bytes, and clears the buffer even when the
// write fails. After a failure, the stored error is returned and nothing more is written.
std::error_code RangeTableStream::Flush(std::size_t above)
{
    if (m_error || m_buffer.size() <= above) return m_error;
    m_error = m_output(m_buffer);
    m_buffer.clear();
    return m_error;
}

std::error_code RangeTableStream::AppendLine(std::string_view)
{
    // Only an open JSON run needs closing, since CSV has no closing mark; the line's own text is
    // never written.
    if (m_open && m_format == RangeTableFormat::Json) m_buffer.append("\r\n]\r\n");
    m_open = false;
    return Flush(kFlushAt);
}

std::error_code RangeTableStream::BeginRangeRun(const RangeRun&)
{
    m_open = true;
    m_first = true;
    m_buffer.append(m_format == RangeTableFormat::Csv ? kRangeCsvHeader : std::string_view("["));
    return Flush(kFlushAt);
}

std::error_code RangeTableStream::AppendRanges(const RangeBlock& block)
{
    // Ranges that arrive before BeginRangeRun are refused.
    if (!m_open) return std::make_error_code(std::errc::invalid_argument);
    for (const DiffRange& range : block.ranges) {
        if (m_format == RangeTableFormat::Csv) {
            AppendRangeCsvRow(m_buffer, range);
        } else {
            m_buffer.append(m_first ? "\r\n" : ",\r\n");
            AppendRangeJson(m_buffer, range);
        }
        m_first = false;
        if (const std::error_code error = Flush(kFlushAt)) return error;
    }
    return m_error;
}

std::error_code RangeTableStream::Finish()
{
    // With 0 as the threshold, any buffered byte is written.
    return Flush(0);
}

}  // namespace quarnel
