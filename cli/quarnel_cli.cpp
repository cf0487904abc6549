// quarnel-cli: runs one search over two files without the windows and writes
// the report exactly as the results file would hold it.
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "core/cp932.h"
#include "core/report.h"
#include "core/report_stream.h"
#include "core/results_file.h"
#include "core/scan.h"
#include "core/searcher.h"
#include "core/texts.h"
#include "core/track_csv.h"
#include "core/version.h"

namespace {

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
void TellReason(const quarnel::cli::CliOptions& options, const quarnel::SearchResult& result)
{
    if (!result.error) return;
    if (result.file) {
        std::cerr << "quarnel-cli: " << options.request.Path(*result.file) << ": " << result.error.message()
                  << '\n';
    } else if (result.snapshot && options.track) {
        std::cerr << "quarnel-cli: " << options.track->paths[*result.snapshot] << ": "
                  << result.error.message() << '\n';
    }
}

// Runs the search the options ask for, its lines going to `sink`.
quarnel::SearchResult RunSearch(const quarnel::cli::CliOptions& options, quarnel::ReportSink& sink,
                                quarnel::MessageSink& messages)
{
    quarnel::Searcher searcher({.report = &sink, .messages = &messages});
    const quarnel::SearchResult result =
        options.track ? searcher.Run(*options.track) : searcher.Run(options.request);
    TellReason(options, result);
    return result;
}

// The save's message and the system's reason; the exit status of a failed write.
int CannotSave(int error)
{
    std::cerr << ForTerminal(quarnel::texts::kCannotSave) << " (" << std::strerror(error) << ")\n";
    return 1;
}

std::error_code WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EINTR) {
            return {errno, std::generic_category()};
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    quarnel::cli::CliOptions options;
    if (const std::optional<int> status = quarnel::cli::ParseCliOptions(argc, argv, options)) return *status;
    if (options.help) {
        std::cout << quarnel::cli::kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "quarnel-cli " << quarnel::kVersion << " (scan kernel: " << quarnel::ChosenKernel().name
                  << ")\n";
        return 0;
    }

    StderrSink messages;
    const auto encoding = options.utf8 ? quarnel::ReportEncoding::Utf8Lf : quarnel::ReportEncoding::Cp932Crlf;
    if (options.output.empty()) {
        // Standard output takes the report (or the CSV) as the search finds it.
        const auto toStdout = [](std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); };
        quarnel::ReportStream stream(toStdout, encoding);
        quarnel::CsvStream csv(toStdout, options.track ? options.track->paths : std::vector<std::string>{});
        quarnel::ReportSink& sink = options.csv ? static_cast<quarnel::ReportSink&>(csv) : stream;
        const quarnel::SearchResult result = RunSearch(options, sink, messages);
        if (result.status == quarnel::SearchStatus::NotOpened) return 1;
        std::error_code error = options.csv ? csv.Finish() : stream.Finish();
        if (!error && result.status == quarnel::SearchStatus::OutputFailed) error = result.error;
        if (error) return CannotSave(error.value());
        return result.Finished() ? 0 : 1;
    }

    quarnel::Report report;
    const quarnel::SearchResult result = RunSearch(options, report, messages);
    if (result.status == quarnel::SearchStatus::NotOpened) return 1;
    const quarnel::SaveOutcome saved = quarnel::SaveReportFile(report, options.output, encoding);
    if (!saved.ok) return CannotSave(saved.error);
    return result.Finished() ? 0 : 1;
}
