// Writing a report to a file or descriptor: the report's text made a buffer
// at a time and handed to a ResultsFileWriter, which makes it the file's.
#include "core/results_file.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/cp932.h"
#include "core/slot_handoff.h"

namespace quarnel {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// A buffer of text: large enough that a write costs little per byte, small
// enough to cost nothing to set up for a small report, which gets one of its
// own size.
constexpr std::size_t kBufferSize = std::size_t{4} << 20;

std::error_code WriteUtf8(const Report& report, ResultsFileWriter& writer)
{
    // A slice may end inside a two-byte character: the stream holds its first
    // byte back for the next slice.
    if (writer.NeedsSize()) {
        // Only an in-place save asks; the text is converted twice then.
        Cp932ToUtf8Stream counter;
        std::uint64_t size = 0;
        report.ForEachText("\n", [&](std::string_view slice) {
            size += counter.Convert(slice).size();
            return true;
        });
        size += counter.Finish().size();
        if (const std::error_code error = writer.Reserve(size)) return error;
    }
    Cp932ToUtf8Stream utf8;
    std::error_code error;
    report.ForEachText("\n", [&](std::string_view slice) {
        error = writer.Write(utf8.Convert(slice));
        return !error;
    });
    if (!error) error = writer.Write(utf8.Finish());
    return error;
}

std::error_code WriteCp932(const Report& report, ResultsFileWriter& writer)
{
    const std::uint64_t size = report.TextSize(kCrLf);
    if (const std::error_code error = writer.Reserve(size)) return error;
    struct Filled {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    const std::size_t capacity =
        std::max<std::size_t>(Report::kMinTextBuffer, std::min<std::uint64_t>(size, kBufferSize));
    Report::TextReader reader(report, kCrLf);
    std::error_code error;
    const auto writeOnThisThread = [&](Filled& buffer) {
        while (!error) {
            buffer.size = reader.Read(buffer.bytes.get(), capacity);
            if (buffer.size == 0) break;
            error = writer.Write(std::string_view(buffer.bytes.get(), buffer.size));
        }
        return error;
    };
    Filled first{std::make_unique_for_overwrite<char[]>(capacity)};
    if (size <= capacity) return writeOnThisThread(first);

    // Formatting a large report costs as much as writing it, so a thread
    // formats the next buffers while this one writes.
    constexpr std::uint32_t kBuffers = 3;
    std::vector<Filled> buffers;
    buffers.push_back(std::move(first));
    for (std::uint32_t i = 1; i < kBuffers; ++i)
        buffers.push_back({std::make_unique_for_overwrite<char[]>(capacity)});
    SlotHandoff handoff(kBuffers);
    std::thread formatter;
    try {
        formatter = std::thread([&] {
            for (;;) {
                const std::optional<std::uint32_t> slot = handoff.AcquireFree();
                if (!slot) return;
                Filled& filled = buffers[*slot];
                filled.size = reader.Read(filled.bytes.get(), capacity);
                handoff.Publish();
                if (filled.size == 0) return;
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had (a tight process limit): slower, not lost.
        return writeOnThisThread(buffers[0]);
    }
    for (;;) {
        const Filled& filled = buffers[handoff.AcquireFilled()];
        if (filled.size == 0) break;
        error = writer.Write(std::string_view(filled.bytes.get(), filled.size));
        if (error) break;
        handoff.Release();
    }
    handoff.Stop();
    formatter.join();
    return error;
}

SaveOutcome OutcomeOf(std::error_code error)
{
    return {!error, error.value()};
}

}  // namespace

std::error_code WriteReportText(const Report& report, ReportEncoding encoding, ResultsFileWriter& writer)
{
    return encoding == ReportEncoding::Utf8Lf ? WriteUtf8(report, writer) : WriteCp932(report, writer);
}

SaveOutcome WriteReport(const Report& report, int fd, ReportEncoding encoding)
{
    ResultsFileWriter writer = ResultsFileWriter::ToDescriptor(fd);
    std::error_code error = WriteReportText(report, encoding, writer);
    if (!error) error = writer.Commit();
    return OutcomeOf(error);
}

SaveOutcome SaveReportFile(const Report& report, const std::string& path, ReportEncoding encoding,
                           TemporaryFile temporary)
{
    std::variant<ResultsFileWriter, std::error_code> begun =
        ResultsFileWriter::Begin(path, std::nullopt, temporary);
    if (const std::error_code* error = std::get_if<std::error_code>(&begun)) return OutcomeOf(*error);
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
    std::error_code error = WriteReportText(report, encoding, writer);
    if (!error) error = writer.Commit();
    return OutcomeOf(error);
}

}  // namespace quarnel
