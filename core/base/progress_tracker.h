// Progress and cancel shared between the thread doing long work (a search,
// a save) and a thread that watches it: the windows' progress dialog, the
// companion's progress line. Lock-free, so the work pays almost nothing and
// Cancel may be called from a signal handler.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/base/search_progress.h"

namespace quarnel {

class ProgressTracker final : public SearchProgress {
public:
    // Figures as the watcher reads them.
    struct Figures {
        std::uint64_t done = 0;   // bytes (offsets) done
        std::uint64_t total = 0;  // 0 when not known
        std::uint64_t lines = 0;  // lines found
        double seconds = 0;       // since Start
        // Bytes per second, once some time has passed; the time left, when
        // the total is known too.
        std::optional<double> speed;
        std::optional<double> secondsLeft;
        // 0..100 when the total is known.
        [[nodiscard]] std::optional<int> Percent() const;
    };

    // Begins a new piece of work: nothing done, not cancelled, the clock
    // started. Call before the work starts.
    void Start();
    // From the working thread, after each block: keeps the figures; false
    // once Cancel has been called.
    [[nodiscard]] bool Continue(const SearchProgressInfo& progress) override;
    // From any thread, or from a signal handler.
    void Cancel() noexcept;
    [[nodiscard]] bool Cancelled() const noexcept;
    [[nodiscard]] Figures Read() const;

private:
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_lines{0};
    std::atomic<bool> m_cancelled{false};
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace quarnel
