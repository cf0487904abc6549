// Saving the tracking window's report and CSV, and telling how it went.
#include "ui/track/track_saves.h"

#include <string>
#include <vector>

#include "core/report/report.h"
#include "core/report/results_file.h"
#include "ui/app.h"
#include "ui/widgets/path_text.h"
#include "ui/widgets/progress_save.h"
#include "ui/widgets/save_dialog.h"

namespace {

// Runs `dialog` from its first filter; whether the user chose a file.
bool AskForFile(SaveDialog& dialog)
{
    dialog.SetFilterIndex(0);
    return dialog.Execute();
}

}  // namespace

int SaveReportAs(QWidget* parent, SaveDialog& dialog, const quarnel::Report& report,
                 const TrackSaveProgress& progress)
{
    if (!AskForFile(dialog)) return 1;
    const std::string path = PathBytes(dialog.FileName());
    return TellSaveEnd(SaveWithProgress(
        parent, Application->MainForm(), QStringLiteral("結果を保存しています。"), progress.tracker, [&] {
            return quarnel::SaveReportFile(report, path, quarnel::ReportEncoding::Cp932Crlf,
                                           quarnel::TemporaryFile::Unnamed, &progress.hook);
        }));
}

int SaveCsvAs(QWidget* parent, SaveDialog& dialog, const TrackCsvSource& source,
              const TrackSaveProgress& progress)
{
    if (!AskForFile(dialog)) return 1;
    const std::string path = PathBytes(dialog.FileName());
    // The header names the snapshots as listed, in UTF-8.
    std::vector<std::string> names;
    for (const QString& name : source.snapshotNames) names.push_back(name.toStdString());
    return TellSaveEnd(SaveWithProgress(
        parent, Application->MainForm(), QStringLiteral("CSVを保存しています。"), progress.tracker, [&] {
            return quarnel::SaveTrackCsvFile(source.report, names, source.type, path,
                                             quarnel::TemporaryFile::Unnamed, &progress.hook);
        }));
}
