// A save of a report or an export as every window runs one: on a worker
// thread under the progress runner, with the dialog past a moment and its
// stop, so that the windows go on painting however large the file.
#pragma once

#include <QString>
#include <functional>

#include "core/report/results_file.h"

class QWidget;
namespace quarnel {
class ProgressTracker;
}  // namespace quarnel

// How a save ended, for the window to tell.
enum class SaveEnd {
    Saved,    // the file holds the new bytes
    Stopped,  // stopped from the dialog or by the program's end: the old file as it was
    Failed,   // could not be written completely: the old file as it was
};

// Runs `save` under RunWithProgress (over `parent`; `mainWindow` as there),
// the dialog captioned "保存中" with `action` as its first line and no line
// count, watching `tracker`. `save` must tell `tracker` (or a hook that
// passes on to it) and heed its stop, as the core's saves (SaveReportFile...)
// do; an outcome of ECANCELED is a stop.
[[nodiscard]] SaveEnd SaveWithProgress(QWidget* parent, QWidget* mainWindow, const QString& action,
                                       quarnel::ProgressTracker& tracker,
                                       const std::function<quarnel::SaveOutcome()>& save);
