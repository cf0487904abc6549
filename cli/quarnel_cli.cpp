// quarnel-cli: runs one search without the windows and writes its report
// exactly as the results file would hold it (or, for track --csv, its rows),
// as the search finds it.
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/cli_options.h"
#include "cli/progress_line.h"
#include "core/base/cp932.h"
#include "core/base/message_sink.h"
#include "core/base/progress_tracker.h"
#include "core/base/texts.h"
#include "core/base/version.h"
#include "core/io/results_file_writer.h"
#include "core/kernels/kernel_set.h"
#include "core/report/report.h"
#include "core/report/report_stream.h"
#include "core/report/results_file.h"
#include "core/report/track_csv.h"
#include "core/search/searcher.h"

namespace {

using quarnel::cli::CliOptions;

// The signal that interrupted the program, and the work it stops.
std::atomic<int> g_signal{0};
quarnel::ProgressTracker* g_tracker = nullptr;

static_assert(std::atomic<int>::is_always_lock_free);

// Stops the search (or the save) where it is; the program then ends cleanly
// with 128 + the signal. A second signal of the same kind ends it at once.
void OnSignal(int signal)
{
    g_signal.store(signal);
    if (g_tracker) g_tracker->Cancel();
    quarnel::RemovePendingSaveFiles();
}

void CatchSignals()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // no SA_RESTART: a blocked write returns
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// Texts for the user: CP932 as it is where the terminal speaks it, else UTF-8.
std::string ForTerminal(std::string_view cp932)
{
    const std::string_view codeset = nl_langinfo(CODESET);
    if (codeset == "CP932" || codeset == "SHIFT_JIS" || codeset == "SJIS") return std::string(cp932);
    return quarnel::Cp932ToUtf8(cp932);
}

class StderrSink final : public quarnel::MessageSink {
public:
    void ShowMessage(std::string_view cp932) override { std::cerr << ForTerminal(cp932) << '\n'; }
};

// After the program's own message, the file and the system's reason, as cmp
// words them: "quarnel-cli: PATH: No such file or directory".
void TellReason(const CliOptions& options, const quarnel::SearchResult& result)
{
    if (!result.error) return;
    if (!result.input) return;
    const std::string& path =
        options.track ? options.track->paths.at(*result.input) : options.request.paths.at(*result.input);
    std::cerr << "quarnel-cli: " << path << ": " << result.error.message() << '\n';
}

// The save's message, then the file and the system's reason as for a file
// that cannot be read; the exit status of a failed write.
int CannotSave(const CliOptions& options, std::error_code error)
{
    std::cerr << ForTerminal(quarnel::texts::kCannotSave) << '\n'
              << "quarnel-cli: " << (options.output.empty() ? "standard output" : options.output) << ": "
              << error.message() << '\n';
    return 1;
}

// The exit status of an interrupted run.
int Interrupted()
{
    return 128 + g_signal.load();
}

// Runs the search the options ask for, its lines going to `sink`.
quarnel::SearchResult RunSearch(const CliOptions& options, quarnel::ReportSink& sink,
                                quarnel::ProgressTracker& tracker)
{
    StderrSink messages;
    quarnel::Searcher searcher({.report = &sink, .messages = &messages, .progress = &tracker});
    const quarnel::SearchResult result =
        options.track ? searcher.Run(*options.track) : searcher.Run(options.request);
    TellReason(options, result);
    return result;
}

std::vector<std::string> SnapshotNames(const CliOptions& options)
{
    return options.track ? options.track->paths : std::vector<std::string>{};
}

// The usual way: the report (or CSV) goes to the writer as the search finds
// it, through bounded buffers.
int Stream(const CliOptions& options, quarnel::ResultsFileWriter& writer, quarnel::ProgressTracker& tracker)
{
    const auto encoding = options.utf8 ? quarnel::ReportEncoding::Utf8Lf : quarnel::ReportEncoding::Cp932Crlf;
    const auto write = [&writer](std::string_view bytes) { return writer.Write(bytes); };
    std::optional<quarnel::ReportStream> report;
    std::optional<quarnel::CsvStream> csv;
    if (options.csv) {
        csv.emplace(write, SnapshotNames(options));
    } else {
        report.emplace(write, encoding);
    }
    quarnel::ReportSink& sink = csv ? static_cast<quarnel::ReportSink&>(*csv) : *report;
    const quarnel::SearchResult result = RunSearch(options, sink, tracker);
    if (result.status == quarnel::SearchStatus::NotOpened) {
        writer.Abort();
        return 1;
    }
    // What was found is written, also when interrupted or cut short by a
    // file that could not be read: on standard output it stays there without
    // its end marker; a file is committed only for a search that ran to its
    // end, since a part of a CSV, which has no end marker, would look whole.
    std::error_code error = csv ? csv->Finish() : report->Finish();
    if (g_signal.load() != 0) {
        writer.Abort();
        return Interrupted();
    }
    if (!error && result.status == quarnel::SearchStatus::OutputFailed) error = result.error;
    if (!error && !result.Finished()) {
        writer.Abort();
        return 1;
    }
    if (!error) error = writer.Commit();
    if (error) {
        writer.Abort();
        return CannotSave(options, error);
    }
    return 0;
}

// A file written in place must learn its size first, so the report is held
// (in memory, and past its budget in a temporary file) and saved at the end.
int HoldThenSave(const CliOptions& options, quarnel::ResultsFileWriter& writer,
                 quarnel::ProgressTracker& tracker)
{
    quarnel::Report report;
    const quarnel::SearchResult result = RunSearch(options, report, tracker);
    if (result.status == quarnel::SearchStatus::NotOpened || g_signal.load() != 0) {
        writer.Abort();
        return result.status == quarnel::SearchStatus::NotOpened ? 1 : Interrupted();
    }
    // A search cut short (a file it could not read, a report too large to
    // hold) leaves the file as it was: nothing of it has been written yet.
    if (!result.Finished()) {
        writer.Abort();
        return 1;
    }
    std::error_code error;
    if (options.csv) {
        const std::vector<std::string> names = SnapshotNames(options);
        const quarnel::ValueType type = options.track->spec.type;
        std::uint64_t size = 0;
        error = quarnel::WriteTrackCsv(report, names, type, [&](std::string_view bytes) {
            size += bytes.size();
            return std::error_code{};
        });
        if (!error) error = writer.Reserve(size);
        if (!error) {
            error = quarnel::WriteTrackCsv(report, names, type,
                                           [&](std::string_view bytes) { return writer.Write(bytes); });
        }
    } else {
        error = quarnel::WriteReportText(
            report, options.utf8 ? quarnel::ReportEncoding::Utf8Lf : quarnel::ReportEncoding::Cp932Crlf,
            writer);
    }
    if (g_signal.load() != 0) {
        writer.Abort();
        return Interrupted();
    }
    if (!error) error = writer.Commit();
    if (error) {
        writer.Abort();
        return CannotSave(options, error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    CliOptions options;
    if (const std::optional<int> status = quarnel::cli::ParseCliOptions(argc, argv, options)) return *status;
    if (options.help) {
        std::cout << quarnel::cli::kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "quarnel-cli " << quarnel::kVersion
                  << " (scan kernel: " << quarnel::ChosenKernelSet().name << ")\n";
        return 0;
    }

    quarnel::ProgressTracker tracker;
    tracker.Start();
    g_tracker = &tracker;
    CatchSignals();

    // The output is settled before the search, so that a file that cannot
    // be written is told at once.
    std::variant<quarnel::ResultsFileWriter, std::error_code> begun =
        options.output.empty() ? quarnel::ResultsFileWriter::ToDescriptor(STDOUT_FILENO)
                               : quarnel::ResultsFileWriter::Begin(options.output);
    // A signal while it waits (a FIFO's open waits for a reader) is an
    // interruption like any other, not a file that cannot be written.
    if (const std::error_code* error = std::get_if<std::error_code>(&begun))
        return g_signal.load() != 0 ? Interrupted() : CannotSave(options, *error);
    quarnel::ResultsFileWriter& writer = std::get<quarnel::ResultsFileWriter>(begun);

    const bool showProgress = options.progress.value_or(!options.output.empty() && ::isatty(STDERR_FILENO));
    std::optional<quarnel::cli::ProgressLine> progressLine;
    if (showProgress) progressLine.emplace(tracker, STDERR_FILENO, std::cerr);
    const int status =
        writer.NeedsSize() ? HoldThenSave(options, writer, tracker) : Stream(options, writer, tracker);
    progressLine.reset();
    return status;
}
