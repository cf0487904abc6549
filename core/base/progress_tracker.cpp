// The figures a watcher shows, from what the work last stored.
#include "core/base/progress_tracker.h"

#include <algorithm>

namespace quarnel {

static_assert(std::atomic<bool>::is_always_lock_free, "Cancel must be callable from a signal handler");

std::optional<int> ProgressTracker::Figures::Percent() const
{
    if (total == 0) return std::nullopt;
    // Clamping done to total keeps the figure at most 100; e.g. done 3 of total 8 gives 300 / 8 =
    // 37, rounded down.
    return static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
}

void ProgressTracker::Start()
{
    // All four are reset, so one tracker can serve one piece of work after another.
    m_done.store(0);
    m_total.store(0);
    m_lines.store(0);
    m_cancelled.store(false);
    m_start = std::chrono::steady_clock::now();
}

bool ProgressTracker::Continue(const SearchProgressInfo& progress)
{
    // The stores are relaxed, and a watcher loads the three figures one by one, so it may pair
    // figures from two different blocks.
    m_done.store(progress.done, std::memory_order_relaxed);
    m_total.store(progress.total, std::memory_order_relaxed);
    m_lines.store(progress.lines, std::memory_order_relaxed);
    return !m_cancelled.load(std::memory_order_relaxed);
}

void ProgressTracker::Cancel() noexcept
{
    m_cancelled.store(true);
}

bool ProgressTracker::Cancelled() const noexcept
{
    return m_cancelled.load();
}

ProgressTracker::Figures ProgressTracker::Read() const
{
    Figures figures;
    figures.done = m_done.load(std::memory_order_relaxed);
    figures.total = m_total.load(std::memory_order_relaxed);
    figures.lines = m_lines.load(std::memory_order_relaxed);
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // Too early a speed swings wildly: none before a tenth of a second.
    if (figures.seconds >= 0.1 && figures.done > 0) {
        figures.speed = static_cast<double>(figures.done) / figures.seconds;
        if (figures.total >= figures.done && figures.total > 0) {
            // The total >= done check keeps the unsigned subtraction from wrapping; e.g. 50 MiB
            // done in 2 s is 25 MiB/s, and a 100 MiB total leaves 50 / 25 = 2 seconds.
            figures.secondsLeft = static_cast<double>(figures.total - figures.done) / *figures.speed;
        }
    }
    return figures;
}

}  // namespace quarnel
