// The patch and probe commands' shared ways with files, signals and messages.
#include "cli/edit_command.h"

#include <filesystem>
#include <iostream>

#include "cli/companion.h"
#include "cli/progress_line.h"
#include "core/base/texts.h"
#include "core/io/platform.h"

namespace quarnel::cli {
namespace {

void TellFileMessage(std::string_view tail, const std::string& path, std::error_code error)
{
    std::cerr << ForTerminal(std::string(texts::kHalfWidthFile) + std::string(tail)) << '\n';
    TellReason(path, error);
}

}  // namespace

int Refuse(std::string_view why)
{
    std::cerr << "quarnel-cli: " << why << '\n';
    return 2;
}

std::string Shown(const std::string& path)
{
    return platform::PathForTerminal(path);
}

std::optional<int> OpenSource(PatchSource& source, const std::string& path)
{
    const std::error_code error = source.Open(path);
    if (!error) return std::nullopt;
    TellFileMessage(texts::kCannotOpenTail, path, error);
    return 1;
}

int CannotRead(const std::string& path, std::error_code error)
{
    TellFileMessage(texts::kCannotReadTail, path, error);
    return 1;
}

bool SameFile(const std::string& path, const std::string& target)
{
    std::error_code error;
    return std::filesystem::equivalent(path, target, error) && !error;
}

EditOutcome RunEdit(ProgressTracker& tracker, std::optional<bool> progress, const std::string& output,
                    const std::function<EditOutcome(SearchProgress&)>& work)
{
    std::optional<ProgressLine> line;
    // A copy finds no lines: the line shows the bytes alone.
    if (ShowsProgress(progress, output)) line.emplace(tracker, platform::kStandardError, std::cerr, false);
    EditOutcome outcome = work(tracker);
    line.reset();
    return outcome;
}

int TellEditEnd(const EditOutcome& outcome)
{
    switch (outcome.end) {
    case EditEnd::Done: return 0;
    case EditEnd::Stopped: return CaughtSignal() != 0 ? Interrupted() : 1;
    case EditEnd::CannotRead: CannotRead(outcome.path, outcome.error); break;
    case EditEnd::CannotSave: CannotSave(outcome.path, outcome.error); break;
    }
    if (!outcome.partlyWritten.empty()) {
        std::cerr << "quarnel-cli: " << Shown(outcome.partlyWritten)
                  << " was written in place and may be partly patched"
                  << (outcome.backup.empty() ? std::string()
                                             : "; its old bytes are in " + Shown(outcome.backup))
                  << '\n';
    }
    return 1;
}

}  // namespace quarnel::cli
