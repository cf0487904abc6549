// ranges: where file A and file B differ, as ranges of offsets, written as a
// report in the results file's form, as CSV or as JSON, as the search finds
// them.
#include <charconv>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/commands.h"
#include "cli/companion.h"
#include "cli/progress_line.h"
#include "cli/usage.h"
#include "core/base/progress_tracker.h"
#include "core/io/results_file_writer.h"
#include "core/report/range_table_stream.h"
#include "core/report/report_stream.h"
#include "core/search/searcher.h"

namespace quarnel::cli {
namespace {

constexpr std::string_view kRangesSynopsis =
    "quarnel-cli ranges [--merge-gap N] [--csv | --json] [-o FILE] [--utf8]\n"
    "                   [--progress | --no-progress] FILE_A FILE_B\n";
constexpr std::string_view kRangesDetails =
    "ranges lists where FILE_A and FILE_B differ, as ranges of offsets read by\n"
    "position: each range's first and last offset, its length, how many of its\n"
    "bytes differ and the first 8 bytes of each file; what only the longer file\n"
    "has is a last range of its own. The report ends with the number of ranges\n"
    "and of differing bytes.\n"
    "  --merge-gap N  one range across at most N equal bytes (default 0);\n"
    "               N is decimal or 0x hexadecimal\n"
    "  --csv        write CSV instead: start,end,length,differing,kind, then a row\n"
    "               per range in decimal, end inclusive, kind changed, only_a or\n"
    "               only_b; CR LF\n"
    "  --json       write one JSON array of objects with the CSV's keys instead\n";

enum class RangesOutput { Report, Csv, Json };

struct RangesOptions {
    RangesRequest request;
    RangesOutput format = RangesOutput::Report;
    std::string output;  // -o: never empty; empty: standard output
    bool utf8 = false;
    std::optional<bool> progress;
    bool help = false;
};

// A number of 0 or more, decimal or 0x hexadecimal, that fits 64 bits.
std::optional<std::uint64_t> ParseCount(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value, base);
    if (text.empty() || result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return value;
}

// The arguments after "ranges": long options with their value after a blank
// or "=", -o with its value after a blank or joined, options anywhere before
// "--", and exactly two files.
std::optional<int> ParseRanges(int argc, char** argv, RangesOptions& options)
{
    std::vector<std::string> files;
    std::optional<RangesOutput> table;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg.front() != '-') {
            files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The option's name, and its value when joined to it.
        std::string_view name = arg;
        std::optional<std::string_view> joined;
        if (arg.starts_with("--")) {
            if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
                name = arg.substr(0, equals);
                joined = arg.substr(equals + 1);
            }
        } else if (arg.starts_with("-o") && arg.size() > 2) {
            name = "-o";
            joined = arg.substr(2);
        }
        const auto value = [&]() -> std::optional<std::string_view> {
            if (joined) return joined;
            if (i + 1 < argc) return std::string_view(argv[++i]);
            return std::nullopt;
        };
        const auto noValue = [&] { return !joined; };
        if (name == "--merge-gap") {
            const std::optional<std::string_view> text = value();
            if (!text) return UsageError("--merge-gap needs a value");
            const std::optional<std::uint64_t> gap = ParseCount(*text);
            if (!gap) return UsageError("--merge-gap takes a number of 0 or more, not " + std::string(*text));
            options.request.mergeGap = *gap;
        } else if (name == "-o") {
            const std::optional<std::string_view> text = value();
            if (!text) return UsageError("-o needs a value");
            // An empty name is a slip (an unset variable), not a request for
            // standard output, which is what no -o means.
            if (text->empty()) return UsageError("-o needs a file name");
            options.output = *text;
        } else if ((name == "--csv" || name == "--json") && noValue()) {
            const RangesOutput asked = name == "--csv" ? RangesOutput::Csv : RangesOutput::Json;
            if (table && *table != asked) return UsageError("--csv and --json cannot be given together");
            table = asked;
        } else if (name == "--utf8" && noValue()) {
            options.utf8 = true;
        } else if (name == "--progress" && noValue()) {
            options.progress = true;
        } else if (name == "--no-progress" && noValue()) {
            options.progress = false;
        } else if ((name == "--help" || name == "-h") && noValue()) {
            options.help = true;
            return std::nullopt;
        } else {
            return UsageError("unknown argument: " + std::string(arg));
        }
    }
    if (files.size() != 2) return UsageError("ranges needs FILE_A and FILE_B");
    options.request.paths = {files[0], files[1]};
    options.format = table.value_or(RangesOutput::Report);
    return std::nullopt;
}

// The search, its output going to `write` in the form asked for; returns how
// it ended and the error of the output, if any.
struct Ran {
    SearchResult result;
    std::error_code outputError;
};

Ran RunRanges(const RangesOptions& options, const RangeTableStream::Output& write, ProgressTracker& tracker)
{
    std::optional<ReportStream> report;
    std::optional<RangeTableStream> table;
    if (options.format == RangesOutput::Report) {
        report.emplace(write, options.utf8 ? ReportEncoding::Utf8Lf : ReportEncoding::Cp932Crlf);
    } else {
        table.emplace(write,
                      options.format == RangesOutput::Csv ? RangeTableFormat::Csv : RangeTableFormat::Json);
    }
    ReportSink& sink = report ? static_cast<ReportSink&>(*report) : *table;
    StderrSink messages;
    Searcher searcher({.report = &sink, .messages = &messages, .progress = &tracker});
    Ran ran{searcher.Run(options.request), {}};
    if (ran.result.error && ran.result.input)
        TellReason(options.request.paths.at(*ran.result.input), ran.result.error);
    // What was found is written, also when the search was cut short.
    ran.outputError = report ? report->Finish() : table->Finish();
    if (!ran.outputError && ran.result.status == SearchStatus::OutputFailed)
        ran.outputError = ran.result.error;
    return ran;
}

// How a run ends the program, once its output has been written to `writer`.
int Settle(const RangesOptions& options, ResultsFileWriter& writer, const Ran& ran)
{
    if (ran.result.status == SearchStatus::NotOpened) {
        writer.Abort();
        return 1;
    }
    if (CaughtSignal() != 0) {
        writer.Abort();
        return Interrupted();
    }
    std::error_code error = ran.outputError;
    // A file is committed only for a search that ran to its end: a part of a
    // CSV, which has no end marker, would look whole.
    if (!error && !ran.result.Finished()) {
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

int RunRangesCommand(int argc, char** argv)
{
    RangesOptions options;
    if (const std::optional<int> status = ParseRanges(argc, argv, options)) return *status;
    if (options.help) {
        std::cout << Usage();
        return 0;
    }

    ProgressTracker tracker;
    tracker.Start();
    CatchSignals(&tracker);
    // The output is settled before the search, so that a file that cannot
    // be written is told at once.
    std::variant<ResultsFileWriter, std::error_code> begun = BeginOutput(options.output);
    if (const std::error_code* error = std::get_if<std::error_code>(&begun))
        return CaughtSignal() != 0 ? Interrupted() : CannotSave(options.output, *error);
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);

    const std::unique_ptr<ProgressLine> progressLine =
        StartProgressLine(tracker, options.progress, options.output);
    if (!writer.NeedsSize()) {
        const Ran ran = RunRanges(
            options, [&writer](std::string_view bytes) { return writer.Write(bytes); }, tracker);
        return Settle(options, writer, ran);
    }
    // A file written in place must learn its size first: the output is held
    // in memory until the search ends (ranges are few next to the bytes read).
    std::string held;
    Ran ran = RunRanges(
        options,
        [&held](std::string_view bytes) {
            try {
                held += bytes;
            } catch (const std::bad_alloc&) {
                return std::make_error_code(std::errc::not_enough_memory);
            }
            return std::error_code{};
        },
        tracker);
    if (!ran.outputError && ran.result.Finished() && CaughtSignal() == 0) {
        ran.outputError = writer.Reserve(held.size());
        if (!ran.outputError) ran.outputError = writer.Write(held);
    }
    return Settle(options, writer, ran);
}

}  // namespace

const Command& RangesCommand()
{
    static const Command command{"ranges", kRangesSynopsis, kRangesDetails, RunRangesCommand};
    return command;
}

}  // namespace quarnel::cli
