// Writing into the tracking window's snapshots on the progress runner, and
// telling how it went.
#include "ui/track/track_edits.h"

#include <QString>
#include <tuple>

#include "core/edit/checksum_writes.h"
#include "core/edit/copy_names.h"
#include "core/edit/patch_save.h"
#include "core/edit/patch_source.h"
#include "ui/app.h"
#include "ui/track/track_checksums.h"
#include "ui/widgets/progress_runner.h"

namespace {

// Opens the subject's snapshot and checks that every candidate's value lies
// inside it; tells why not.
bool OpenSnapshot(const EditSubject& subject, std::uint64_t valueSize, quarnel::PatchSource& source)
{
    // Snapshots are numbered from 1 in every message, as the user sees them listed.
    const int number = static_cast<int>(subject.snapshot) + 1;
    // A true result from Open is treated as failure and told as a file that cannot be opened.
    if (source.Open(subject.request.paths[subject.snapshot])) {
        Application->MessageBox(QStringLiteral("ﾌｧｲﾙ%1が開けません。").arg(number));
        return false;
    }
    for (const std::uint64_t offset : subject.offsets) {
        // The first test keeps Size() - offset from wrapping. With a 100-byte file and 4-byte
        // values, offset 96 passes, while 97 is refused because 3 < 4.
        if (offset > source.Size() || source.Size() - offset < valueSize) {
            Application->MessageBox(
                QStringLiteral("ｵﾌｾｯﾄ %1 の値はﾌｧｲﾙ%2の終わりを越えるため、書き込めません。\n"
                               "(ﾌｧｲﾙ%2は%3ﾊﾞｲﾄです)")
                    .arg(offset)
                    .arg(number)
                    .arg(source.Size()));
            // Only the first candidate that does not fit is told.
            return false;
        }
    }
    return true;
}

// Runs `edit` on a worker thread under the progress runner, with the dialog
// captioned `caption` past a moment.
quarnel::EditOutcome RunEdit(QWidget* parent, const QString& caption, const QString& action,
                             const TrackSaveProgress& progress,
                             const std::function<quarnel::EditOutcome(quarnel::SearchProgress&)>& edit)
{
    quarnel::EditOutcome outcome;
    // The runner's own result is discarded; what RunEdit returns comes only from `edit`, through
    // the captured reference.
    std::ignore = RunWithProgress(parent, Application->MainForm(), {caption, action, false}, progress.tracker,
                                  [&](quarnel::ProgressTracker&) { outcome = edit(progress.hook); });
    return outcome;
}

}  // namespace

std::string ProbeCopyPath(const std::string& path)
{
    return quarnel::NameBeside(path, "-probe");
}

int WritePatch(QWidget* parent, const EditSubject& subject, const quarnel::PatchPlan& plan, bool inPlace,
               std::span<const quarnel::ChecksumRule> checksums, const TrackSaveProgress& progress)
{
    quarnel::PatchSource source;
    // One value size from the query's type is used both to bound the candidates and to keep
    // checksums off their bytes.
    const std::uint64_t valueSize = quarnel::ValueSize(subject.request.query.type);
    if (!OpenSnapshot(subject, valueSize, source)) return 1;
    // ChecksumsToWrite checks the rules against the opened size and orders them; an empty result
    // means it has already told why, so only 1 is returned.
    const std::optional<std::vector<quarnel::ChecksumRule>> ordered = ChecksumsToWrite(
        checksums, source.Size(), static_cast<int>(subject.snapshot) + 1, subject.offsets, valueSize);
    if (!ordered) return 1;
    const PatchTarget target{subject.request.paths[subject.snapshot],
                             QStringLiteral("ﾌｧｲﾙ%1").arg(subject.snapshot + 1)};
    // The result of WritePatchInto is returned as it stands, keeping the same 0/1 meaning.
    return WritePatchInto(parent, target, plan, inPlace, progress.tracker, progress.hook, *ordered);
}

std::optional<quarnel::ProbePlan> WriteProbe(QWidget* parent, const EditSubject& subject,
                                             std::span<const quarnel::ChecksumRule> checksums,
                                             const TrackSaveProgress& progress)
{
    // Type and byte order both come from the query, so the held values are read in the same order
    // the copy will be written.
    const quarnel::NumberFormat format{subject.request.query.type, subject.request.query.order};
    const std::size_t size = quarnel::ValueSize(format.type);
    quarnel::PatchSource source;
    if (!OpenSnapshot(subject, size, source)) return std::nullopt;
    const std::optional<std::vector<quarnel::ChecksumRule>> ordered = ChecksumsToWrite(
        checksums, source.Size(), static_cast<int>(subject.snapshot) + 1, subject.offsets, size);
    if (!ordered) return std::nullopt;
    // What the candidates hold now, which no value of the copy may be.
    std::vector<std::uint64_t> held;
    for (const std::uint64_t offset : subject.offsets) {
        std::string bytes;
        // A true result from Read is treated as failure, and the snapshot is told as unreadable.
        if (source.Read(offset, size, bytes)) {
            Application->MessageBox(QStringLiteral("ﾌｧｲﾙ%1が読み込めません。").arg(subject.snapshot + 1));
            return std::nullopt;
        }
        // The raw bits of each value are kept, in candidate order, for ChooseProbeValues to avoid.
        held.push_back(quarnel::ReadValueBits(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              format.type, format.order));
    }
    // On failure, the core's own error is appended in parentheses below the message.
    const quarnel::ProbeValues values = quarnel::ChooseProbeValues(format.type, held);
    if (!values.Ok()) {
        Application->MessageBox(
            QStringLiteral("候補ごとに違う値を選べません。\n(%1)").arg(QString::fromStdString(values.error)));
        return std::nullopt;
    }
    // The copy's name is derived from the opened snapshot's path.
    const std::string out = ProbeCopyPath(source.Path());
    quarnel::ProbePlan plan = quarnel::PlanProbe(out, format, subject.offsets, values.values);
    // The plan's rows are written as CSV beside the copy, under the name ProbeTableName gives
    // `out`.
    const std::string table = quarnel::ProbeTableCsv(plan.rows, format.type);
    const quarnel::EditOutcome outcome =
        RunEdit(parent, QStringLiteral("作成中"), QStringLiteral("検証用ｺﾋﾟｰを作成しています。"), progress,
                [&](quarnel::SearchProgress& hook) {
                    // The ordered checksums are worked out in the copy, and the hook carries
                    // progress and a stop request.
                    return quarnel::SaveProbeWithChecksums(source, plan, *ordered,
                                                           quarnel::ProbeTableName(out), table, &hook);
                });
    if (!outcome.Ok()) {
        // A failure is told with the snapshot's path and its "ﾌｧｲﾙn" label.
        TellEditFailure(
            {subject.request.paths[subject.snapshot], QStringLiteral("ﾌｧｲﾙ%1").arg(subject.snapshot + 1)},
            outcome, QStringLiteral("検証用ｺﾋﾟｰの作成を中止しました。"));
        return std::nullopt;
    }
    // The plan is returned so the caller can match the copy's values to its candidates.
    return plan;
}
