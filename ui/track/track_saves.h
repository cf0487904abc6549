// The tracking window's two saves, its report as a results file (CP932, CR LF)
// and its candidates as CSV, both through the core's results-file writer under
// the progress runner, as the results window saves, with the same care and stop.
#pragma once

#include <QStringList>

#include "core/values/track_value.h"

class QWidget;
class SaveDialog;
namespace quarnel {
class ProgressTracker;
class Report;
class SearchProgress;
}  // namespace quarnel

// What the CSV is made of: a tracking search's report and what it was
// searched with.
struct TrackCsvSource {
    const quarnel::Report& report;
    QStringList snapshotNames;  // the snapshots as listed, for the header
    quarnel::ValueType type;    // the values' type, for the rows
};

// Where a save tells how far it is: `tracker`, which the progress dialog
// watches, through `hook` (the tracker itself, or a test's hook that passes
// on to it).
struct TrackSaveProgress {
    quarnel::ProgressTracker& tracker;
    quarnel::SearchProgress& hook;
};

// Asks for a file name with `dialog` (starting on its first filter, offering
// the name chosen last), then writes `report` there (SaveReportAs) or the
// candidates as CSV (SaveCsvAs), the progress dialog over `parent`. Returns 0 when the file is written; 1
// when the user cancelled the file dialog, stopped the save ("保存を中止しました。") or the file could not be
// written completely ("ﾌｧｲﾙが保存できません。"). A file that was there stays as it was unless the save
// succeeds.
[[nodiscard]] int SaveReportAs(QWidget* parent, SaveDialog& dialog, const quarnel::Report& report,
                               const TrackSaveProgress& progress);
[[nodiscard]] int SaveCsvAs(QWidget* parent, SaveDialog& dialog, const TrackCsvSource& source,
                            const TrackSaveProgress& progress);
