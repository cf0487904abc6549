// What patch and probe share: the file they start from, the targets that
// must not be that file, the run with signals and the progress line, and
// telling how a write ended.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/progress_tracker.h"
#include "core/checksum/checksum_rule.h"
#include "core/edit/patch_plan.h"
#include "core/edit/patch_save.h"
#include "core/edit/patch_source.h"

namespace quarnel::cli {

// A refusal found in the files, not in the command line: "quarnel-cli:
// <why>" on one line, and the exit status of a usage error, 2.
int Refuse(std::string_view why);

// A path for a message or a printed line, in the terminal's encoding.
[[nodiscard]] std::string Shown(const std::string& path);

// Opens `path` for `source`; on failure tells "ﾌｧｲﾙが開けません。" with the
// file and the reason, and gives the exit status 1.
[[nodiscard]] std::optional<int> OpenSource(PatchSource& source, const std::string& path);

// Tells that the file `path` could not be read ("ﾌｧｲﾙが読み込めません。")
// and why; returns 1.
int CannotRead(const std::string& path, std::error_code error);

// Whether `target` names the file `path` names, by another name or link too.
[[nodiscard]] bool SameFile(const std::string& path, const std::string& target);

// Runs `work` with the progress line shown as asked (ShowsProgress, for
// output to `output`), SIGINT, SIGTERM and SIGHUP stopping it through
// `tracker`, which CatchSignals was given before any file was opened.
[[nodiscard]] EditOutcome RunEdit(ProgressTracker& tracker, std::optional<bool> progress,
                                  const std::string& output,
                                  const std::function<EditOutcome(SearchProgress&)>& work);

// A value write's line as patch prints it once written, from its index in
// the plan and the bytes it replaced.
using WriteLineOf = std::function<std::string(std::size_t write, const std::string& old)>;

// What patch and checksum fix share: opens `file`, refuses (2) a plan or
// rules that do not fit it (`assignments` name the plan's writes in
// messages), reads the bytes each write replaces, then writes `plan` with
// the checksums of `rules` appended, worked out in their order, into
// `output` or, without one, into `file` itself with its backup; and prints
// each write (values by `valueLine`, checksums with their rule) and the
// backup's name. Returns the exit status.
[[nodiscard]] int WriteChecksummedPatch(const std::string& file, const std::optional<std::string>& output,
                                        std::optional<bool> progress, PatchPlan& plan,
                                        const std::vector<std::string>& assignments,
                                        std::span<const ChecksumRule> rules, const WriteLineOf& valueLine);

// Tells why a write did not end as it should and returns the exit status:
// 128 + the signal when one stopped it, else 1.
int TellEditEnd(const EditOutcome& outcome);

}  // namespace quarnel::cli
