// A save on the progress runner's worker thread, and how it ended.
#include "ui/widgets/progress_save.h"

#include <cerrno>
#include <tuple>

#include "core/base/progress_tracker.h"
#include "ui/widgets/progress_runner.h"

SaveEnd SaveWithProgress(QWidget* parent, QWidget* mainWindow, const QString& action,
                         quarnel::ProgressTracker& tracker, const std::function<quarnel::SaveOutcome()>& save)
{
    quarnel::SaveOutcome outcome{};
    std::ignore = RunWithProgress(parent, mainWindow, {QStringLiteral("保存中"), action, false}, tracker,
                                  [&](quarnel::ProgressTracker&) { outcome = save(); });
    if (outcome.ok) return SaveEnd::Saved;
    // A stopped save is undone as a failed one, but the user asked for it.
    return outcome.error == ECANCELED ? SaveEnd::Stopped : SaveEnd::Failed;
}
