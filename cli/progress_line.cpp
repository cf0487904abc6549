// Drawing the progress line: a carriage return, the text, and the rest of
// the terminal's line erased.
#include "cli/progress_line.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace quarnel::cli {
namespace {

// Bytes in binary units, "512 B", "1.5 MiB".
std::string Bytes(std::uint64_t bytes)
{
    static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string Duration(double seconds)
{
    char text[32];
    const auto whole = static_cast<std::uint64_t>(seconds + 0.5);
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%" PRIu64 " s", whole);
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%" PRIu64 " min %02" PRIu64 " s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%" PRIu64 " h %02" PRIu64 " min", whole / 3600, whole / 60 % 60);
    }
    return text;
}

}  // namespace

std::string ProgressText(const ProgressTracker::Figures& figures)
{
    std::string text = Bytes(figures.done);
    if (figures.total > 0) text += " / " + Bytes(figures.total);
    if (const std::optional<int> percent = figures.Percent()) text += "  " + std::to_string(*percent) + "%";
    text += "  " + std::to_string(figures.lines) + (figures.lines == 1 ? " line" : " lines");
    if (figures.speed) text += "  " + Bytes(static_cast<std::uint64_t>(*figures.speed)) + "/s";
    if (figures.secondsLeft) text += "  " + Duration(*figures.secondsLeft) + " left";
    return text;
}

ProgressLine::ProgressLine(const ProgressTracker& tracker, int fd) : m_tracker(tracker), m_fd(fd)
{
    try {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; })) {
                Draw(ProgressText(m_tracker.Read()));
                m_drawn = true;
            }
        });
    } catch (const std::system_error&) {}
}

ProgressLine::~ProgressLine()
{
    if (!m_thread.joinable()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    if (m_drawn) Draw("");
}

void ProgressLine::Draw(const std::string& text) const
{
    const std::string line = "\r" + text + "\x1b[K";
    // A progress line that cannot be written is no failure of the search.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, line.data(), line.size());
}

}  // namespace quarnel::cli
