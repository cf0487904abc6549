// The companion's progress display: one line on standard error, redrawn in
// place at most ten times a second while a search or a save runs, and
// cleared when it ends, so that it never mixes into standard output; the
// program's messages meanwhile go on lines of their own above it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "core/base/progress_tracker.h"

namespace quarnel::cli {

// "1.5 GiB / 4.0 GiB  37%  1,234 lines  750 MB/s  3 s left": what is known;
// without the lines for work that finds none (a copy).
[[nodiscard]] std::string ProgressText(const ProgressTracker::Figures& figures, bool countsLines = true);

class ProgressLine {
public:
    // Starts redrawing what `tracker` holds on descriptor `fd`, and takes
    // over `messages` (std::cerr, which writes to the same descriptor) until
    // it ends: what is written there goes out a whole line at a time through
    // WriteAbove. Shows nothing, and takes nothing over, where no thread can
    // be had.
    ProgressLine(const ProgressTracker& tracker, int fd, std::ostream& messages, bool countsLines = true);
    // Stops, clears the line, and gives `messages` back with any part of a
    // line still held written out.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Writes `lines` (whole lines, each ending in '\n') on the descriptor:
    // the progress line is cleared first, so that they start at the left
    // edge, and is drawn again below them at its next redraw.
    void WriteAbove(std::string_view lines);

private:
    class MessageBuffer;

    void Draw(const std::string& text) const;

    const ProgressTracker& m_tracker;
    int m_fd;
    bool m_countsLines;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_drawn = false;  // the line shows progress text, which a message must clear first
    std::thread m_thread;
    std::ostream& m_messages;
    std::unique_ptr<MessageBuffer> m_messageBuffer;
    std::streambuf* m_messagesBefore = nullptr;
};

}  // namespace quarnel::cli
