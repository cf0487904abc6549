// The tracking window's searcher and the run of one search.
#include "ui/track/track_search.h"

#include <QString>
#include <tuple>

#include "ui/widgets/progress_runner.h"

TrackSearch::TrackSearch(quarnel::MessageSink& messages)
    : m_with{.report = &m_report, .messages = &messages, .progress = &m_progress}
{}

void TrackSearch::SetClock(const quarnel::Clock* clock)
{
    m_with.clock = clock;
    m_searcher.reset();
}

void TrackSearch::SetProgressHook(quarnel::SearchProgress* hook)
{
    m_with.progress = hook ? hook : &m_progress;
    m_searcher.reset();
}

quarnel::Searcher& TrackSearch::ReadySearcher()
{
    if (!m_searcher) m_searcher.emplace(m_with);
    return *m_searcher;
}

quarnel::SearchResult TrackSearch::Run(QWidget* parent, QWidget* mainWindow,
                                       const quarnel::TrackRequest& request)
{
    m_report.Clear();
    quarnel::Searcher& searcher = ReadySearcher();
    quarnel::SearchResult result;
    // A long search shows the progress dialog and can be stopped; the caller
    // waits for its end, the windows painting meanwhile.
    std::ignore = RunWithProgress(
        parent, mainWindow, {QStringLiteral("検索中"), QStringLiteral("ｽﾅｯﾌﾟｼｮｯﾄを検索しています。"), true},
        m_progress, [&](quarnel::ProgressTracker&) { result = searcher.Run(request); });
    return result;
}
