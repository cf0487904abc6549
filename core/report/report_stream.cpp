// Formatting on the search's thread, writing on a second one. The buffers go
// round a ring: the search fills one while the writer empties the others.
#include "core/report/report_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "core/report/range_format.h"
#include "core/values/track_format.h"

namespace quarnel {

ReportStream::ReportStream(Output output, ReportEncoding encoding)
    : m_output(std::move(output)),
      m_lineEnd(encoding == ReportEncoding::Utf8Lf ? "\n" : "\r\n"),
      m_utf8(encoding == ReportEncoding::Utf8Lf),
      m_buffers(kBuffers)
{}

ReportStream::~ReportStream()
{
    if (!m_writer.joinable()) return;
    // An empty buffer ends the writer; it writes nothing more before it. A
    // writer that stopped on a failure freed the buffer it failed on, so a
    // buffer is always to be had.
    m_dropping.store(true);
    if (!m_writerDone.load()) {
        if (const std::optional<std::uint32_t> free = m_handoff.AcquireFree()) {
            m_buffers[*free].size = 0;
            m_handoff.Publish();
        }
    }
    m_writer.join();
}

std::error_code ReportStream::Failure() const
{
    return m_error.load(std::memory_order_acquire) != 0 ? m_firstError : std::error_code{};
}

std::error_code ReportStream::Write(std::string_view bytes)
{
    if (!m_utf8) return m_output(bytes);
    const std::string converted = m_converter.Convert(bytes);
    return m_output(converted);
}

// The writing thread: each buffer handed over, in order, until the end (a
// buffer of size 0) or the first failure.
void ReportStream::WriteBuffers()
{
    for (;;) {
        Buffer& buffer = m_buffers[m_handoff.AcquireFilled()];
        if (buffer.size == 0) break;
        if (!m_dropping.load()) {
            if (const std::error_code error = Write(std::string_view(buffer.bytes.get(), buffer.size))) {
                m_firstError = error;
                m_error.store(1, std::memory_order_release);
                m_handoff.Release();
                break;
            }
        }
        m_handoff.Release();
    }
    m_writerDone.store(true);
}

std::error_code ReportStream::HandOver(bool last)
{
    if (!m_current) return Failure();
    Buffer& buffer = m_buffers[*m_current];
    if (buffer.size == 0) return Failure();
    if (!m_threaded && !last) {
        // The first buffer that fills up: from here on a second thread
        // writes. Where none can be had, this one goes on writing.
        try {
            m_writer = std::thread([this] { WriteBuffers(); });
            m_threaded = true;
        } catch (const std::system_error&) {}
    }
    if (m_threaded) {
        m_handoff.Publish();
        m_current.reset();
        return Failure();
    }
    const std::error_code error = Write(std::string_view(buffer.bytes.get(), buffer.size));
    buffer.size = 0;
    if (error) {
        m_firstError = error;
        m_error.store(1);
    }
    return error;
}

std::error_code ReportStream::Reserve(std::size_t room)
{
    if (const std::error_code error = Failure()) return error;
    if (m_current && kBufferSize - m_buffers[*m_current].size >= room) return {};
    if (const std::error_code error = HandOver(false)) return error;
    if (!m_current) {
        const std::optional<std::uint32_t> free = m_threaded ? m_handoff.AcquireFree() : std::optional{0u};
        if (!free) return Failure();
        Buffer& buffer = m_buffers[*free];
        try {
            // Not zero-filled: a small report touches only the pages it uses.
            if (!buffer.bytes) buffer.bytes = std::make_unique_for_overwrite<char[]>(kBufferSize);
        } catch (const std::bad_alloc&) {
            return std::make_error_code(std::errc::not_enough_memory);
        }
        buffer.size = 0;
        m_current = *free;
    }
    return Failure();
}

std::error_code ReportStream::AppendLine(std::string_view cp932)
{
    // A text line ends the match run.
    m_lines.reset();
    m_values.reset();
    m_ranges = false;
    return Append(cp932);
}

std::error_code ReportStream::Append(std::string_view cp932)
{
    m_appended += cp932.size() + m_lineEnd.size();
    // A line longer than a buffer (a long path) goes in pieces.
    for (const std::string_view part : {cp932, m_lineEnd}) {
        std::string_view rest = part;
        while (!rest.empty()) {
            if (const std::error_code error = Reserve(1)) return error;
            Buffer& buffer = m_buffers[*m_current];
            const std::size_t take = std::min(rest.size(), kBufferSize - buffer.size);
            std::memcpy(buffer.bytes.get() + buffer.size, rest.data(), take);
            buffer.size += take;
            rest.remove_prefix(take);
        }
    }
    return Failure();
}

std::error_code ReportStream::BeginMatchRun(const MatchRun& run)
{
    m_run = run;
    m_values.reset();
    m_ranges = false;
    m_lines.emplace(run.layout, m_lineEnd);
    return Failure();
}

std::error_code ReportStream::BeginValueRun(const ValueRun& run)
{
    m_lines.reset();
    m_values = run;
    m_ranges = false;
    m_valueWidth = VariantValueWidth(run.variants);
    m_textColumn = TextColumnWidth(run.textBytes, run.snapshots);
    return Failure();
}

std::error_code ReportStream::AppendMatches(const MatchBlock& block)
{
    if (!m_lines) return std::make_error_code(std::errc::invalid_argument);
    for (std::size_t group = 0; group * 64 < block.size; ++group) {
        for (std::uint64_t bits = block.masks[group]; bits != 0; bits &= bits - 1) {
            const std::size_t i = group * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            const std::uint8_t a = m_run.fixedA ? *m_run.fixedA : block.a[i];
            const std::uint8_t b = m_run.fixedB   ? *m_run.fixedB
                                   : m_run.bFromA ? static_cast<std::uint8_t>(a + *m_run.bFromA)
                                                  : block.b[i];
            if (const std::error_code error = Reserve(kLineRoom)) return error;
            Buffer& buffer = m_buffers[*m_current];
            const std::size_t size = m_lines->Write(buffer.bytes.get() + buffer.size, block.base + i, a, b);
            buffer.size += size;
            m_appended += size;
        }
    }
    return Failure();
}

// A tracking search's lines: few as a rule, and as long as the snapshots are
// many, so each is made whole and then copied like a text line.
std::error_code ReportStream::AppendValues(const ValueBlock& block)
{
    if (!m_values) return std::make_error_code(std::errc::invalid_argument);
    const ValueRun& run = *m_values;
    std::vector<std::uint64_t> values(run.snapshots);
    std::vector<std::string_view> texts(run.snapshots);
    std::string line;
    const std::error_code error = ForEachCandidate(run, block, [&](std::size_t i, std::size_t v) {
        line.clear();
        if (run.textBytes > 0) {
            for (std::size_t j = 0; j < texts.size(); ++j)
                texts[j] =
                    std::string_view(reinterpret_cast<const char*>(block.snapshots[j] + i), run.textBytes);
            AppendTextCandidateLine(line, block.base + i, run.encoding, m_textColumn, texts);
        } else {
            const ValueVariant variant =
                run.variants.empty() ? ValueVariant{run.type, run.order} : run.variants[v];
            for (std::size_t j = 0; j < values.size(); ++j)
                values[j] = ReadValueBits(block.snapshots[j] + i, variant.type, variant.order);
            if (run.variants.empty())
                AppendCandidateLine(line, block.base + i, run.type, values);
            else
                AppendVariantCandidateLine(line, block.base + i, variant, m_valueWidth, values);
        }
        return Append(line);
    });
    if (error) return error;
    return Failure();
}

std::error_code ReportStream::BeginRangeRun(const RangeRun&)
{
    m_lines.reset();
    m_values.reset();
    m_ranges = true;
    return Failure();
}

// A ranges search's lines: one per run of differing bytes, so made whole and
// copied like text lines.
std::error_code ReportStream::AppendRanges(const RangeBlock& block)
{
    if (!m_ranges) return std::make_error_code(std::errc::invalid_argument);
    std::string line;
    for (const DiffRange& range : block.ranges) {
        line.clear();
        AppendRangeLine(line, range);
        if (const std::error_code error = Append(line)) return error;
    }
    return Failure();
}

std::error_code ReportStream::Finish()
{
    if (const std::error_code error = HandOver(true)) return error;
    if (m_threaded) {
        // An empty buffer tells the writer that nothing more comes.
        if (const std::optional<std::uint32_t> free = m_handoff.AcquireFree()) {
            m_buffers[*free].size = 0;
            m_handoff.Publish();
        }
        m_writer.join();
        m_threaded = false;
    }
    if (const std::error_code error = Failure()) return error;
    if (m_utf8) {
        const std::string rest = m_converter.Finish();
        if (!rest.empty()) return m_output(rest);
    }
    return {};
}

}  // namespace quarnel
