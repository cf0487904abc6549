// The companion's progress display: one line on standard error, redrawn in
// place at most ten times a second while a search or a save runs, and
// cleared when it ends, so that it never mixes into standard output.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/progress_tracker.h"

namespace quarnel::cli {

// "1.5 GiB / 4.0 GiB  37%  1,234 lines  750 MB/s  3 s left": what is known.
[[nodiscard]] std::string ProgressText(const ProgressTracker::Figures& figures);

class ProgressLine {
public:
    // Starts redrawing what `tracker` holds on descriptor `fd`. Shows nothing
    // where no thread can be had.
    ProgressLine(const ProgressTracker& tracker, int fd);
    // Stops, and clears the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    void Draw(const std::string& text) const;

    const ProgressTracker& m_tracker;
    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_drawn = false;
    std::thread m_thread;
};

}  // namespace quarnel::cli
