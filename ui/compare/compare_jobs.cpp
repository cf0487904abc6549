// The compare window's seeks and its save, handed to the progress runner.
#include "ui/compare/compare_jobs.h"

#include <QString>
#include <tuple>

#include "core/base/progress_tracker.h"
#include "core/kernels/kernel_set.h"
#include "core/search/range_save.h"
#include "ui/app.h"
#include "ui/compare/compare_files.h"
#include "ui/widgets/path_text.h"
#include "ui/widgets/progress_runner.h"
#include "ui/widgets/progress_save.h"
#include "ui/widgets/save_dialog.h"

// Runs SeekRange as the progress runner's job and returns what it found; the runner's own result
// is dropped.
quarnel::RangeSeekEnd SeekWithProgress(QWidget* parent, CompareFiles& files, std::uint64_t from,
                                       std::uint64_t mergeGap, quarnel::SeekDirection direction,
                                       quarnel::ProgressTracker& tracker, quarnel::SearchProgress& hook,
                                       quarnel::BlockReader::Memory& memory)
{
    quarnel::RangeSeekEnd end;
    const QString action = direction == quarnel::SeekDirection::Next
                               ? QStringLiteral("次の相違を探しています。")
                               : QStringLiteral("前の相違を探しています。");
    // The pair is taken once, before the job, with the sizes as opened.
    const quarnel::RangeFiles ranges = files.Ranges();
    std::ignore = RunWithProgress(parent, Application->MainForm(), {QStringLiteral("検索中"), action, false},
                                  tracker, [&](quarnel::ProgressTracker&) {
                                      // The lambda writes `end` by reference, which is what this
                                      // function returns; `hook` is told after each block, and
                                      // `memory` comes from the caller.
                                      end = quarnel::SeekRange(ranges, from, mergeGap, direction, &hook,
                                                               quarnel::ChosenKernelSet(), memory);
                                  });
    return end;
}

// Returns 0 when the table was saved, and 1 when the dialog was cancelled, the save was stopped or
// it failed.
int SaveRangesAsCsv(QWidget* parent, SaveDialog& dialog, CompareFiles& files, std::uint64_t mergeGap,
                    quarnel::ProgressTracker& tracker, quarnel::SearchProgress& hook)
{
    // The first filter is chosen again before each dialog.
    dialog.SetFilterIndex(0);
    if (!dialog.Execute()) return 1;
    const std::string path = PathBytes(dialog.FileName());
    const quarnel::RangeFiles ranges = files.Ranges();
    quarnel::RangeSaveEnd end;
    const SaveEnd saved = SaveWithProgress(
        parent, Application->MainForm(), QStringLiteral("相違範囲を保存しています。"), tracker, [&] {
            end = quarnel::SaveRangeTable(ranges, mergeGap, quarnel::RangeTableFormat::Csv, path, &hook,
                                          quarnel::ChosenKernelSet());
            return end.saved;
        });
    switch (saved) {
    case SaveEnd::Saved: return 0;
    case SaveEnd::Stopped:
        // No message is shown while the application is terminating.
        if (!Application->Terminated()) Application->MessageBox(QStringLiteral("保存を中止しました。"));
        return 1;
    // A failure falls through, so the message can come from the scan's own status.
    case SaveEnd::Failed: break;
    }
    // A read failure names the file by end.scan.input: 1 is file B and any other value file A; any
    // other failure is told as the file not being saved.
    if (end.scan.status == quarnel::SearchStatus::ReadFailed) {
        Application->MessageBox(end.scan.input == 1 ? QStringLiteral("ﾌｧｲﾙＢが読み込めません。")
                                                    : QStringLiteral("ﾌｧｲﾙＡが読み込めません。"));
    } else {
        Application->MessageBox(QStringLiteral("ﾌｧｲﾙが保存できません。"));
    }
    return 1;
}
