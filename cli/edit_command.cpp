// The patch and probe commands' shared ways with files, signals and messages.
#include "cli/edit_command.h"

#include <filesystem>
#include <iostream>

#include "core/edit/write_format.h"

#include "cli/companion.h"
#include "cli/progress_line.h"
#include "core/base/texts.h"
#include "core/edit/checksum_writes.h"
#include "core/io/platform.h"
#include "core/values/number_column.h"

namespace quarnel::cli {
namespace {

// The user sees the file prefix joined with the tail in the terminal's encoding, then TellReason's
// line with the system's reason.
void TellFileMessage(std::string_view tail, const std::string& path, std::error_code error)
{
    std::cerr << ForTerminal(std::string(texts::kHalfWidthFile) + std::string(tail)) << '\n';
    TellReason(path, error);
}

}  // namespace

// This returns 2, the same status ParseCliOptions gives for a usage error.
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
    // equivalent fails when either path does not exist, for example an -o file not yet created, so
    // that case counts as a different file.
    return std::filesystem::equivalent(path, target, error) && !error;
}

EditOutcome RunEdit(ProgressTracker& tracker, std::optional<bool> progress, const std::string& output,
                    const std::function<EditOutcome(SearchProgress&)>& work)
{
    std::optional<ProgressLine> line;
    // A copy finds no lines: the line shows the bytes alone.
    if (ShowsProgress(progress, output)) line.emplace(tracker, platform::kStandardError, std::cerr, false);
    EditOutcome outcome = work(tracker);
    // The progress line is removed before returning, so it is gone before the caller prints
    // results.
    line.reset();
    return outcome;
}

int WriteChecksummedPatch(const std::string& file, const std::optional<std::string>& output,
                          std::optional<bool> progress, PatchPlan& plan,
                          const std::vector<std::string>& assignments, std::span<const ChecksumRule> rules,
                          const WriteLineOf& valueLine)
{
    ProgressTracker tracker;
    tracker.Start();
    // The tracker is started and signals are caught before any file is opened, so an interrupt
    // during the reads below is recorded.
    CatchSignals(&tracker);
    PatchSource source;
    if (const std::optional<int> status = OpenSource(source, file)) return *status;
    // -o may not name FILE itself; an -o file that does not exist yet passes this check.
    if (output && SameFile(file, *output)) {
        return Refuse("-o names FILE itself; --in-place patches it and keeps its old bytes as " + file +
                      ".bak");
    }
    if (const PlanCheck check = CheckPlan(plan, source.Size()); check.fault == PlanFault::PastTheEnd) {
        // check.first indexes `assignments`, so the assignments must line up with plan.writes one
        // for one.
        return Refuse("'" + assignments[check.first] + "' runs past the end of " + Shown(file) + " (" +
                      std::to_string(source.Size()) + " bytes)");
    }
    if (const std::string problem = ChecksumPlanProblem(rules, plan, source.Size()); !problem.empty())
        return Refuse(problem + (problem.find("bytes)") == std::string::npos ? "" : " in " + Shown(file)));
    // The bytes each write replaces, to be printed once it is written.
    const std::size_t values = plan.writes.size();
    // `old` has one slot per value write followed by one per checksum rule. With 2 writes and 1
    // rule, old[0] and old[1] come from the writes and old[2] from rules[0].
    std::vector<std::string> old(values + rules.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        const std::uint64_t offset = i < values ? plan.writes[i].offset : rules[i - values].offset;
        const std::size_t size = i < values ? plan.writes[i].bytes.size() : rules[i - values].FieldBytes();
        if (const std::error_code error = source.Read(offset, size, old[i])) return CannotRead(file, error);
    }
    // A signal during the reads ends the run here, before anything is written.
    if (CaughtSignal() != 0) return Interrupted();

    // `target` is used only to decide whether the progress line shows.
    const std::string target = output.value_or(file);
    const EditOutcome outcome = RunEdit(tracker, progress, target, [&](SearchProgress& hook) {
        return SavePatchWithChecksums(source, plan, rules, output, &hook);
    });
    if (!outcome.Ok()) return TellEditEnd(outcome);
    std::string printed;
    for (std::size_t i = 0; i < values; ++i) printed += valueLine(i, old[i]) + "\n";
    // Writes at index `values` or later are each paired with rules[i - values] and old[i]. Each
    // line shows the offset, the old bytes, the new bytes and the rule.
    for (std::size_t i = values; i < plan.writes.size(); ++i) {
        std::string line;
        AppendNumberColumn(line, plan.writes[i].offset);
        line += "  " + ShowBytes(old[i]) + " -> " + ShowBytes(plan.writes[i].bytes) + "  " +
                FormatRule(rules[i - values]);
        printed += line + "\n";
    }
    if (!outcome.backup.empty()) printed += "old file kept as " + Shown(outcome.backup) + "\n";
    // Everything is printed in one go after a successful save, so a failed save prints none of
    // these lines.
    std::cout << printed << std::flush;
    return 0;
}

int TellEditEnd(const EditOutcome& outcome)
{
    switch (outcome.end) {
    case EditEnd::Done: return 0;
    // A stop caused by a signal exits with 128 + the signal; any other stop exits with 1.
    case EditEnd::Stopped: return CaughtSignal() != 0 ? Interrupted() : 1;
    // These cases break rather than return, so the partly-written note below can still be added
    // before returning 1.
    case EditEnd::CannotRead: CannotRead(outcome.path, outcome.error); break;
    case EditEnd::CannotSave: CannotSave(outcome.path, outcome.error); break;
    }
    // A failure partway through an in-place write says which file may be half patched and, if
    // there is a backup, where the old bytes are.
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
