// Writing a checked plan of values into one file from any window: into a
// copy beside it or into the file itself with its backup, on the progress
// runner, telling how it went in the application's message box.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <string>

#include "core/checksum/checksum_rule.h"
#include "core/edit/patch_plan.h"
#include "core/edit/patch_save.h"

class QWidget;
namespace quarnel {
class ProgressTracker;
class SearchProgress;
}  // namespace quarnel

// The file a patch is written into, and how the window names it in its
// messages ("ﾌｧｲﾙ2", "ﾌｧｲﾙＢ").
struct PatchTarget {
    std::string path;
    QString name;
};

// Tells in the message box why a write into `target` did not end as it
// should, `stopped` being what a stop says; nothing once the program ends.
void TellEditFailure(const PatchTarget& target, const quarnel::EditOutcome& outcome, const QString& stopped);

// Where a patch of the file at `path` goes when it is written into a copy:
// "<name>-patched<ext>" beside it.
[[nodiscard]] std::string PatchedCopyPath(const std::string& path);

// Writes `plan` (checked for overlaps) into `target`: into PatchedCopyPath,
// or with `inPlace` into the file itself after its old bytes are kept as
// "<path>.bak" (or .bak.1...). The file is opened and every write checked
// against its size first; one past its end is told and nothing written.
// `checksums`, in the order given (one over a range that holds another's
// field after it), are worked out over the patched bytes and written with
// the values. The progress dialog watches `tracker`, told through `hook`.
// Returns 0 when written ("値を書き換えました。", where, and how many
// checksums), 1 otherwise, having told why.
[[nodiscard]] int WritePatchInto(QWidget* parent, const PatchTarget& target, const quarnel::PatchPlan& plan,
                                 bool inPlace, quarnel::ProgressTracker& tracker,
                                 quarnel::SearchProgress& hook,
                                 std::span<const quarnel::ChecksumRule> checksums = {});
