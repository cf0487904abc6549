// The tracking window's search with collaborators of its own (report, progress
// tracker, searcher, and the application message box, which leaves the results
// window alone), run under the progress runner; it shares nothing with the main window's.
#pragma once

#include <optional>

#include "core/base/progress_tracker.h"
#include "core/report/report.h"
#include "core/search/search_result.h"
#include "core/search/searcher.h"
#include "core/search/track_request.h"

class QWidget;
namespace quarnel {
class Clock;
class MessageSink;
class SearchProgress;
}  // namespace quarnel

class TrackSearch {
public:
    // Failures are told to `messages`, which must outlive this object.
    explicit TrackSearch(quarnel::MessageSink& messages);
    TrackSearch(const TrackSearch&) = delete;
    TrackSearch& operator=(const TrackSearch&) = delete;

    // The report of the last search; a new search empties it first.
    [[nodiscard]] quarnel::Report& TrackReport() { return m_report; }
    [[nodiscard]] const quarnel::Report& TrackReport() const { return m_report; }
    // The progress and stop of this window's long work, its searches and its
    // saves, which the progress runner watches; and what that work tells
    // after each block: Progress() itself unless a test set a hook.
    [[nodiscard]] quarnel::ProgressTracker& Progress() { return m_progress; }
    [[nodiscard]] quarnel::SearchProgress& ProgressHook() { return *m_with.progress; }

    // Seams for tests, each alive while set: the clock that stamps the report
    // (null: the system's), and a hook the window's searches and saves tell
    // after each block in place of Progress() (null: Progress() itself). A
    // hook must pass on to Progress(), which the runner watches and stops.
    void SetClock(const quarnel::Clock* clock);
    void SetProgressHook(quarnel::SearchProgress* hook);

    // Empties the report, then runs `request` into it on a worker thread
    // under RunWithProgress (the dialog over `parent`, `mainWindow` as
    // there), and returns how it ended. A snapshot that cannot be opened or
    // read has been told by then.
    [[nodiscard]] quarnel::SearchResult Run(QWidget* parent, QWidget* mainWindow,
                                            const quarnel::TrackRequest& request);

private:
    quarnel::Searcher& ReadySearcher();

    quarnel::Report m_report;
    quarnel::ProgressTracker m_progress;
    quarnel::SearchCollaborators m_with;
    // Made from m_with when first needed, and again when a seam changes it;
    // it keeps its read buffers from one search to the next.
    std::optional<quarnel::Searcher> m_searcher;
};
