// Runs long work (a search, a save) on a worker thread while the windows keep
// painting and take no input, and shows the progress dialog once the work has
// run a while, from which the user can stop it.
#pragma once

#include <functional>

#include "ui/widgets/progress_dialog.h"

class QWidget;
namespace quarnel {
class ProgressTracker;
}

// How long work runs before the progress dialog shows: work that ends
// sooner looks as if it had run inside the handler that started it.
inline constexpr int kProgressDialogDelayMs = 300;
// How often the dialog shows the tracker's figures.
inline constexpr int kProgressRefreshMs = 200;

// Starts `tracker`, runs `work(tracker)` on a worker thread and returns once
// `work` has returned; `work` must report to `tracker` and heed its Cancel
// (the core's searches and saves stop within a block of a MiB or so).
//
// Meanwhile this thread goes on dispatching events: the windows paint,
// timers and queued calls run, but user input waits, as it would for work
// run here, for the first kProgressDialogDelayMs; then the progress dialog
// (over `parent`, modal to the whole application) shows `task` and the
// tracker's figures until the work ends. Its button, Escape and its close box
// call tracker.Cancel(). The close of `mainWindow`, whose closing ends the
// program, is let through meanwhile (null lets no close through). When the
// application is told to end meanwhile (QCoreApplication::exit), the work is
// cancelled and waited for.
//
// `work` must not touch Qt: it may reach this thread through blocking queued
// calls (the message box), which are served while it runs. An exception
// that escapes it is thrown again here. Where no thread can be had, `work`
// runs on this thread, with no dialog.
//
// Returns whether a cancel was asked (the work may have ended anyway: its
// own result says how it ended).
[[nodiscard]] bool RunWithProgress(QWidget* parent, QWidget* mainWindow, const ProgressTask& task,
                                   quarnel::ProgressTracker& tracker,
                                   const std::function<void(quarnel::ProgressTracker&)>& work);
