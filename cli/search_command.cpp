// The five searches and track: one search without the windows, its report
// written exactly as the results file would hold it (or, for track --csv,
// its rows), as the search finds it.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/companion.h"
#include "cli/progress_line.h"
#include "cli/usage.h"
#include "core/base/progress_tracker.h"
#include "core/base/version.h"
#include "core/io/platform.h"
#include "core/io/results_file_writer.h"
#include "core/kernels/kernel_set.h"
#include "core/report/report.h"
#include "core/report/report_stream.h"
#include "core/report/results_file.h"
#include "core/report/track_csv.h"
#include "core/search/searcher.h"

namespace quarnel::cli {
namespace {

// How --help shows the five searches and track.
constexpr std::string_view kSearchSynopsis =
    "quarnel-cli --mode value|pair|match|change|diff [-A FILE_A] [-B FILE_B]\n"
    "                   [--value-a N] [--value-b N] [--target A|B] [--sign +|-]\n"
    "                   [-o REPORT] [--utf8] [--progress | --no-progress]\n"
    "       quarnel-cli track --type T [--byte-order le|be|both] [--big-endian]\n"
    "                   [--encoding E] [--aligned] [--csv] [--stats] [-o REPORT]\n"
    "                   [--utf8] [--progress | --no-progress] FILE COND [FILE COND]...\n"
    "       quarnel-cli track --workspace WORKSPACE [--type T] [other options of track]\n";
constexpr std::string_view kSearchDetails =
    "  --mode       value (0): offsets of FILE holding --value-a (file --target)\n"
    "               pair (1): A holds --value-a and B holds --value-b\n"
    "               match (2): A and B agree    diff (4): A and B differ\n"
    "               change (3): B = A + --value-a (--sign +) or A - --value-a (--sign -)\n"
    "  --value-a N, --value-b N   a byte 0..255: 65, $41, 0x41, x41 (default 0)\n"
    "  -o REPORT    write the report to REPORT instead of standard output\n"
    "  --utf8       write UTF-8 with LF line ends, for reading in a terminal\n"
    "  --progress, --no-progress  a progress line on standard error, or none\n"
    "               (default: shown when standard error is a terminal and -o is given)\n"
    "  --version    print the version and the scan kernel in use\n"
    "\n"
    "track follows one value across snapshots of a file, in order: an offset is a\n"
    "candidate when the value there meets every snapshot's condition.\n"
    "  --type T     u8 s8 u16 s16 u24 s24 u32 s32 u64 s64 f32 f64; any: every one of\n"
    "               them in one pass, leaving out those that cannot hold a number\n"
    "               the conditions name (the report says which); text: a text\n"
    "  --byte-order le, be or both (both only with any, its default; else le)\n"
    "  --big-endian the same as --byte-order be\n"
    "  --encoding E text's: cp932 (default), utf-8, utf-16le or utf-16be\n"
    "  --aligned    only offsets that are multiples of the type's size (text: of\n"
    "               its code unit)\n"
    "  --csv        write CSV instead: a header row, offset and the FILEs as given,\n"
    "               then offset,value1,...,valueN in decimal; CR LF (any: offset,\n"
    "               type,order first; text: the texts)\n"
    "  --stats      tell on standard error how many candidates each snapshot left\n"
    "               (any: each type in each byte order counts)\n"
    "  --workspace WORKSPACE  the snapshots, conditions, type, byte order, encoding\n"
    "               and alignment of a workspace; an option given overrides its\n"
    "               part. Refused while a snapshot differs from what WORKSPACE holds.\n"
    "  COND         *  anything       =V  equals V       V..W  from V to W\n"
    "               and, after the first snapshot, against the one before or the\n"
    "               snapshot k (1 is the first) named by @k:\n"
    "               ==  unchanged  !=  changed  >  increased  <  decreased\n"
    "               +K  increased by K          -K  decreased by K\n"
    "               e.g. ==@1 holds the first snapshot's value, +5@2 is 5 more.\n"
    "               Numbers are decimal or 0x hexadecimal (f32 and f64: decimal);\n"
    "               for f32 and f64, =V, +K and -K match within 1e-6 relative.\n"
    "               text: *, =\"TEXT\", == and != (each with @k); the texts of =\n"
    "               must be as long as each other in the encoding.\n";

// The file that could not be opened or read, and why.
void TellInputReason(const CliOptions& options, const SearchResult& result)
{
    if (!result.error || !result.input) return;
    TellReason(
        options.track ? options.track->paths.at(*result.input) : options.request.paths.at(*result.input),
        result.error);
}

// Runs the search the options ask for, its lines going to `sink`; `ended`
// keeps how it ended, for the narrowing counts.
SearchResult RunSearch(const CliOptions& options, ReportSink& sink, ProgressTracker& tracker,
                       SearchResult& ended)
{
    StderrSink messages;
    Searcher searcher({.report = &sink, .messages = &messages, .progress = &tracker});
    const SearchResult result = options.track ? searcher.Run(*options.track) : searcher.Run(options.request);
    TellInputReason(options, result);
    ended = result;
    return result;
}

// --stats: after each snapshot, with its condition, the candidates left.
void TellNarrowing(const CliOptions& options, const SearchResult& result)
{
    if (!options.stats || !options.track || result.narrowing.empty()) return;
    const TrackRequest& track = *options.track;
    std::string text = result.Finished() ? "quarnel-cli: candidates after each snapshot:\n"
                                         : "quarnel-cli: candidates after each snapshot, in the offsets "
                                           "searched before the search ended:\n";
    for (std::size_t k = 0; k < result.narrowing.size(); ++k) {
        const TrackQuery& query = track.query;
        std::string condition;
        switch (query.subject) {
        case TrackSubject::OneType: condition = ConditionText(query.conditions[k], query.type); break;
        case TrackSubject::EveryType: condition = query.conditionTexts[k]; break;
        case TrackSubject::Text: condition = TextConditionText(query.conditions[k], query.encoding); break;
        }
        text += "  " + std::to_string(k + 1) + "  " + track.paths[k] + "  " + condition + "  " +
                std::to_string(result.narrowing[k]) + "\n";
    }
    std::cerr << text << std::flush;
}

std::vector<std::string> SnapshotNames(const CliOptions& options)
{
    return options.track ? options.track->paths : std::vector<std::string>{};
}

// The usual way: the report (or CSV) goes to the writer as the search finds
// it, through bounded buffers.
int Stream(const CliOptions& options, ResultsFileWriter& writer, ProgressTracker& tracker,
           SearchResult& ended)
{
    const auto encoding = options.utf8 ? ReportEncoding::Utf8Lf : ReportEncoding::Cp932Crlf;
    const auto write = [&writer](std::string_view bytes) { return writer.Write(bytes); };
    std::optional<ReportStream> report;
    std::optional<CsvStream> csv;
    if (options.csv) {
        csv.emplace(write, SnapshotNames(options));
    } else {
        report.emplace(write, encoding);
    }
    ReportSink& sink = csv ? static_cast<ReportSink&>(*csv) : *report;
    const SearchResult result = RunSearch(options, sink, tracker, ended);
    if (result.status == SearchStatus::NotOpened) {
        writer.Abort();
        return 1;
    }
    // What was found is written, also when interrupted or cut short by a
    // file that could not be read: on standard output it stays there without
    // its end marker; a file is committed only for a search that ran to its
    // end, since a part of a CSV, which has no end marker, would look whole.
    std::error_code error = csv ? csv->Finish() : report->Finish();
    if (CaughtSignal() != 0) {
        writer.Abort();
        return Interrupted();
    }
    if (!error && result.status == SearchStatus::OutputFailed) error = result.error;
    if (!error && !result.Finished()) {
        writer.Abort();
        return 1;
    }
    if (!error) error = writer.Commit();
    if (error) {
        writer.Abort();
        return CannotSave(options.output, error);
    }
    return 0;
}

// A file written in place must learn its size first, so the report is held
// (in memory, and past its budget in a temporary file) and saved at the end.
int HoldThenSave(const CliOptions& options, ResultsFileWriter& writer, ProgressTracker& tracker,
                 SearchResult& ended)
{
    Report report;
    const SearchResult result = RunSearch(options, report, tracker, ended);
    if (result.status == SearchStatus::NotOpened || CaughtSignal() != 0) {
        writer.Abort();
        return result.status == SearchStatus::NotOpened ? 1 : Interrupted();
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
        const ValueType type = options.track->query.type;
        std::uint64_t size = 0;
        error = WriteTrackCsv(report, names, type, [&](std::string_view bytes) {
            size += bytes.size();
            return std::error_code{};
        });
        if (!error) error = writer.Reserve(size);
        if (!error) {
            error = WriteTrackCsv(report, names, type,
                                  [&](std::string_view bytes) { return writer.Write(bytes); });
        }
    } else {
        error = WriteReportText(report, options.utf8 ? ReportEncoding::Utf8Lf : ReportEncoding::Cp932Crlf,
                                writer);
    }
    if (CaughtSignal() != 0) {
        writer.Abort();
        return Interrupted();
    }
    if (!error) error = writer.Commit();
    if (error) {
        writer.Abort();
        return CannotSave(options.output, error);
    }
    return 0;
}

// The five searches and track, from the whole command line.
int RunSearchCommand(int argc, char** argv)
{
    CliOptions options;
    if (const std::optional<int> status = ParseCliOptions(argc, argv, options)) return *status;
    if (options.help) {
        std::cout << Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "quarnel-cli " << kVersion << " (scan kernel: " << ChosenKernelSet().name << ")\n";
        return 0;
    }

    ProgressTracker tracker;
    tracker.Start();
    CatchSignals(&tracker);

    // The output is settled before the search, so that a file that cannot
    // be written is told at once.
    std::variant<ResultsFileWriter, std::error_code> begun = BeginOutput(options.output);
    // A signal while it waits (a FIFO's open waits for a reader) is an
    // interruption like any other, not a file that cannot be written.
    if (const std::error_code* error = std::get_if<std::error_code>(&begun))
        return CaughtSignal() != 0 ? Interrupted() : CannotSave(options.output, *error);
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);

    std::optional<ProgressLine> progressLine;
    if (ShowsProgress(options.progress, options.output))
        progressLine.emplace(tracker, platform::kStandardError, std::cerr);
    SearchResult ended;
    const int status = writer.NeedsSize() ? HoldThenSave(options, writer, tracker, ended)
                                          : Stream(options, writer, tracker, ended);
    progressLine.reset();
    TellNarrowing(options, ended);
    return status;
}

}  // namespace

const Command& SearchCommand()
{
    static const Command command{"", kSearchSynopsis, kSearchDetails, RunSearchCommand};
    return command;
}

}  // namespace quarnel::cli
