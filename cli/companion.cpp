// The companion's shared ways: signals, messages, output.
#include "cli/companion.h"

#include <atomic>
#include <iostream>

#include "cli/progress_line.h"
#include "core/base/cp932.h"
#include "core/base/progress_tracker.h"
#include "core/base/texts.h"
#include "core/io/platform.h"

namespace quarnel::cli {
namespace {

// The signal that interrupted the program, and the work it stops.
std::atomic<int> g_signal{0};
// CatchSignals sets this; while it is null, a signal cancels nothing.
ProgressTracker* g_tracker = nullptr;

// The signal handler writes g_signal, which is only usable there if the atomic is lock-free.
static_assert(std::atomic<int>::is_always_lock_free);

// Runs as the signal handler: it records which signal came, cancels the tracked work, and removes
// any pending save files.
void OnSignal(int signal)
{
    g_signal.store(signal);
    if (g_tracker) g_tracker->Cancel();
    RemovePendingSaveFiles();
}

}  // namespace

void CatchSignals(ProgressTracker* tracker)
{
    g_tracker = tracker;
    platform::CatchStops(OnSignal);
}

int CaughtSignal()
{
    return g_signal.load();
}

int Interrupted()
{
    // For example, SIGINT (2) gives 130. With no signal caught this is 128.
    return 128 + g_signal.load();
}

std::string ForTerminal(std::string_view cp932)
{
    // CP932 text passes through unchanged where the terminal uses CP932; otherwise it is converted
    // to UTF-8.
    return platform::TerminalIsCp932() ? std::string(cp932) : Cp932ToUtf8(cp932);
}

std::string Utf8ForTerminal(std::string_view utf8)
{
    return platform::TerminalIsCp932() ? Utf8ToCp932(utf8) : std::string(utf8);
}

void StderrSink::ShowMessage(std::string_view cp932)
{
    std::cerr << ForTerminal(cp932) << '\n';
}

void TellReason(std::string_view path, std::error_code error)
{
    std::cerr << "quarnel-cli: " << platform::PathForTerminal(path) << ": " << platform::ErrorText(error)
              << '\n';
}

int CannotSave(const std::string& output, std::error_code error)
{
    std::cerr << ForTerminal(texts::kCannotSave) << '\n';
    // An empty output is reported as "standard output".
    TellReason(output.empty() ? "standard output" : output, error);
    return 1;
}

std::variant<ResultsFileWriter, std::error_code> BeginOutput(const std::string& output)
{
    // An empty name writes to the standard-output descriptor instead of opening a file.
    return output.empty() ? ResultsFileWriter::ToDescriptor(platform::kStandardOutput)
                          : ResultsFileWriter::Begin(output);
}

bool ShowsProgress(std::optional<bool> asked, const std::string& output)
{
    // --progress or --no-progress decides outright. When neither was given, for example with "-o
    // out.txt" and a terminal on standard error the line shows, while without -o it never does.
    return asked.value_or(!output.empty() && platform::IsTerminal(platform::kStandardError));
}

std::unique_ptr<ProgressLine> StartProgressLine(const ProgressTracker& tracker, std::optional<bool> asked,
                                                const std::string& output)
{
    if (!ShowsProgress(asked, output)) return nullptr;
    return std::make_unique<ProgressLine>(tracker, STDERR_FILENO, std::cerr);
}

}  // namespace quarnel::cli
