// The companion's shared ways: signals, messages, output.
#include "cli/companion.h"

#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>

#include "cli/progress_line.h"
#include "core/base/cp932.h"
#include "core/base/progress_tracker.h"
#include "core/base/texts.h"

namespace quarnel::cli {
namespace {

// The signal that interrupted the program, and the work it stops.
std::atomic<int> g_signal{0};
ProgressTracker* g_tracker = nullptr;

static_assert(std::atomic<int>::is_always_lock_free);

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
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // no SA_RESTART: a blocked write returns
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int CaughtSignal()
{
    return g_signal.load();
}

int Interrupted()
{
    return 128 + g_signal.load();
}

std::string ForTerminal(std::string_view cp932)
{
    const std::string_view codeset = nl_langinfo(CODESET);
    if (codeset == "CP932" || codeset == "SHIFT_JIS" || codeset == "SJIS") return std::string(cp932);
    return Cp932ToUtf8(cp932);
}

void StderrSink::ShowMessage(std::string_view cp932)
{
    std::cerr << ForTerminal(cp932) << '\n';
}

void TellReason(std::string_view path, std::error_code error)
{
    std::cerr << "quarnel-cli: " << path << ": " << error.message() << '\n';
}

int CannotSave(const std::string& output, std::error_code error)
{
    std::cerr << ForTerminal(texts::kCannotSave) << '\n';
    TellReason(output.empty() ? "standard output" : output, error);
    return 1;
}

std::variant<ResultsFileWriter, std::error_code> BeginOutput(const std::string& output)
{
    return output.empty() ? ResultsFileWriter::ToDescriptor(STDOUT_FILENO) : ResultsFileWriter::Begin(output);
}

bool ShowsProgress(std::optional<bool> asked, const std::string& output)
{
    return asked.value_or(!output.empty() && ::isatty(STDERR_FILENO));
}

std::unique_ptr<ProgressLine> StartProgressLine(const ProgressTracker& tracker, std::optional<bool> asked,
                                                const std::string& output)
{
    if (!ShowsProgress(asked, output)) return nullptr;
    return std::make_unique<ProgressLine>(tracker, STDERR_FILENO, std::cerr);
}

}  // namespace quarnel::cli
