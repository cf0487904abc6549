// The tracking window's two writes into its snapshots, as the core's edit
// room does them: a value written at the selected candidates (into a copy
// beside the snapshot, or into the snapshot itself with its backup), and the
// verification copy. Each runs on the progress runner and tells how it went
// in the application's message box, in the program's words.
#pragma once

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/checksum/checksum_rule.h"
#include "core/edit/patch_plan.h"
#include "core/edit/probe.h"
#include "core/search/track_request.h"
#include "ui/edit/patch_write.h"
#include "ui/track/track_saves.h"

class QWidget;

// The candidates an edit works on: the search they came from, its snapshots
// as the window lists them, the snapshot to write (an index of both) and
// the candidates' offsets in the table's order.
struct EditSubject {
    const quarnel::TrackRequest& request;
    const QStringList& names;
    std::size_t snapshot = 0;
    std::vector<std::uint64_t> offsets;
};

// The most candidates one edit takes: a verification copy tells a few apart,
// and a value is written to a handful of places, not a table's worth.
inline constexpr std::size_t kMaxEditedCandidates = 10'000;

// Where a probe's copy of the snapshot at `path` goes: "<name>-probe<ext>"
// beside it (a patch's copy: PatchedCopyPath).
[[nodiscard]] std::string ProbeCopyPath(const std::string& path);

// Writes `plan` (checked for overlaps) into the subject's snapshot: into
// PatchedCopyPath, or with `inPlace` into the snapshot itself after its old
// bytes are kept as "<path>.bak" (or .bak.1...), then the `checksums` worked
// out over the patched bytes, each after those its range holds. The snapshot
// is opened and the plan and checksums checked against its size first; a
// write past its end is told and nothing written. Returns 0 when written
// ("値を書き換えました。" and where), 1 otherwise, having told why.
[[nodiscard]] int WritePatch(QWidget* parent, const EditSubject& subject, const quarnel::PatchPlan& plan,
                             bool inPlace, std::span<const quarnel::ChecksumRule> checksums,
                             const TrackSaveProgress& progress);

// Makes the verification copy of the subject's snapshot: reads what each
// candidate holds, chooses a value for each (ChooseProbeValues) and writes
// ProbeCopyPath (or its numbered parts), with `checksums` worked out in each,
// and its table beside it. Returns the plan written, or nothing, having told
// why.
[[nodiscard]] std::optional<quarnel::ProbePlan> WriteProbe(QWidget* parent, const EditSubject& subject,
                                                           std::span<const quarnel::ChecksumRule> checksums,
                                                           const TrackSaveProgress& progress);
