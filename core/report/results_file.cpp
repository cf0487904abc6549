// Writing a report to a file or descriptor: the report's text made a buffer
// at a time and handed to a ResultsFileWriter, which makes it the file's.
#include "core/report/results_file.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/cp932.h"
#include "core/io/slot_handoff.h"
#include "core/report/track_csv.h"

namespace quarnel {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// A buffer of text: large enough that a write costs little per byte, small
// enough to cost nothing to set up for a small report, which gets one of its
// own size.
constexpr std::size_t kBufferSize = std::size_t{4} << 20;
// How much is written between two calls of the progress hook: small enough
// that a stop is heeded at once even where writes are slow.
constexpr std::size_t kProgressStep = std::size_t{1} << 20;

// A save's progress: the text bytes done of the whole, told to the hook (if
// any), which may say stop. A file written in place cannot be given back
// once its first byte has changed: from then on such a save goes on to its
// end, the one way to leave the file whole.
class SaveProgress {
public:
    SaveProgress(SearchProgress* progress, std::uint64_t total, const ResultsFileWriter& writer)
        : m_progress(progress), m_info{0, total, 0}, m_inPlace(writer.Method() == SaveMethod::InPlace)
    {}

    // Adds `bytes` to what is done; ECANCELED when the hook says stop.
    [[nodiscard]] std::error_code Advance(std::uint64_t bytes)
    {
        m_info.done += bytes;
        if (!m_progress || m_progress->Continue(m_info)) return {};
        if (m_inPlace && m_info.done > 0) return {};
        return std::make_error_code(std::errc::operation_canceled);
    }

    // Writes `bytes` a step at a time, telling after each.
    [[nodiscard]] std::error_code Write(ResultsFileWriter& writer, std::string_view bytes)
    {
        if (!m_progress) return writer.Write(bytes);
        while (!bytes.empty()) {
            const std::string_view step = bytes.substr(0, kProgressStep);
            if (const std::error_code error = writer.Write(step)) return error;
            if (const std::error_code error = Advance(step.size())) return error;
            bytes.remove_prefix(step.size());
        }
        return {};
    }

private:
    SearchProgress* m_progress;
    SearchProgressInfo m_info;
    bool m_inPlace;
};

std::error_code WriteUtf8(const Report& report, ResultsFileWriter& writer, SearchProgress* hook)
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
    // Counted in the report's own bytes, whose whole is known before.
    SaveProgress progress(hook, hook ? report.TextSize("\n") : 0, writer);
    if (const std::error_code error = progress.Advance(0)) return error;
    Cp932ToUtf8Stream utf8;
    std::error_code error;
    report.ForEachText("\n", [&](std::string_view slice) {
        error = writer.Write(utf8.Convert(slice));
        if (!error) error = progress.Advance(slice.size());
        return !error;
    });
    if (!error) error = writer.Write(utf8.Finish());
    return error;
}

std::error_code WriteCp932(const Report& report, ResultsFileWriter& writer, SearchProgress* hook)
{
    const std::uint64_t size = report.TextSize(kCrLf);
    if (const std::error_code error = writer.Reserve(size)) return error;
    SaveProgress progress(hook, size, writer);
    if (const std::error_code error = progress.Advance(0)) return error;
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
            error = progress.Write(writer, std::string_view(buffer.bytes.get(), buffer.size));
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
        error = progress.Write(writer, std::string_view(filled.bytes.get(), filled.size));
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

std::error_code WriteReportText(const Report& report, ReportEncoding encoding, ResultsFileWriter& writer,
                                SearchProgress* progress)
{
    return encoding == ReportEncoding::Utf8Lf ? WriteUtf8(report, writer, progress)
                                              : WriteCp932(report, writer, progress);
}

SaveOutcome WriteReport(const Report& report, int fd, ReportEncoding encoding)
{
    ResultsFileWriter writer = ResultsFileWriter::ToDescriptor(fd);
    std::error_code error = WriteReportText(report, encoding, writer);
    if (!error) error = writer.Commit();
    return OutcomeOf(error);
}

SaveOutcome SaveReportFile(const Report& report, const std::string& path, ReportEncoding encoding,
                           TemporaryFile temporary, SearchProgress* progress)
{
    std::variant<ResultsFileWriter, std::error_code> begun =
        ResultsFileWriter::Begin(path, std::nullopt, temporary);
    if (const std::error_code* error = std::get_if<std::error_code>(&begun)) return OutcomeOf(*error);
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
    std::error_code error = WriteReportText(report, encoding, writer, progress);
    if (error) {
        // A stopped save is undone as a failed one: the old file as it was.
        writer.Abort();
        return OutcomeOf(error);
    }
    return OutcomeOf(writer.Commit());
}

SaveOutcome SaveTrackCsvFile(const Report& report, std::span<const std::string> snapshotNames, ValueType type,
                             const std::string& path, TemporaryFile temporary, SearchProgress* progress)
{
    std::variant<ResultsFileWriter, std::error_code> begun =
        ResultsFileWriter::Begin(path, std::nullopt, temporary);
    if (const std::error_code* error = std::get_if<std::error_code>(&begun)) return OutcomeOf(*error);
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
    std::uint64_t total = 0;
    std::error_code error;
    if (writer.NeedsSize()) {
        // Only a save in place asks: the rows are made twice then, the first
        // time only to be counted.
        error = WriteTrackCsv(report, snapshotNames, type, [&total](std::string_view bytes) {
            total += bytes.size();
            return std::error_code{};
        });
        if (!error) error = writer.Reserve(total);
    }
    if (!error) {
        SaveProgress saveProgress(progress, total, writer);
        error = saveProgress.Advance(0);
        if (!error) {
            error = WriteTrackCsv(report, snapshotNames, type,
                                  [&](std::string_view bytes) { return saveProgress.Write(writer, bytes); });
        }
    }
    if (error) {
        // A stopped save is undone as a failed one: the old file as it was.
        writer.Abort();
        return OutcomeOf(error);
    }
    return OutcomeOf(writer.Commit());
}

}  // namespace quarnel
