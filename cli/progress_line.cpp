// Drawing the progress line: a carriage return, the text, and the rest of
// the terminal's line erased; a message clears it the same way first.
#include "cli/progress_line.h"

#include "core/io/platform.h"

#include <cinttypes>
#include <cstdio>
#include <streambuf>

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

std::string ProgressText(const ProgressTracker::Figures& figures, bool countsLines)
{
    std::string text = Bytes(figures.done);
    if (figures.total > 0) text += " / " + Bytes(figures.total);
    if (const std::optional<int> percent = figures.Percent()) text += "  " + std::to_string(*percent) + "%";
    if (countsLines) text += "  " + std::to_string(figures.lines) + (figures.lines == 1 ? " line" : " lines");
    if (figures.speed) text += "  " + Bytes(static_cast<std::uint64_t>(*figures.speed)) + "/s";
    if (figures.secondsLeft) text += "  " + Duration(*figures.secondsLeft) + " left";
    return text;
}

// What the program writes to its messages stream while the line is shown:
// held until a line is whole (std::cerr hands over each piece of a message
// as it is put), then written above the progress line.
class ProgressLine::MessageBuffer final : public std::streambuf {
public:
    explicit MessageBuffer(ProgressLine& line) : m_line(line) {}

    // Whatever is left that no '\n' ended.
    [[nodiscard]] const std::string& Rest() const { return m_pending; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        xsputn(&byte, 1);
        return c;
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        m_pending.append(bytes, static_cast<std::size_t>(count));
        const std::size_t lineEnd = m_pending.rfind('\n');
        if (lineEnd != std::string::npos) {
            m_line.WriteAbove(std::string_view(m_pending).substr(0, lineEnd + 1));
            m_pending.erase(0, lineEnd + 1);
        }
        return count;
    }

private:
    ProgressLine& m_line;
    std::string m_pending;
};

ProgressLine::ProgressLine(const ProgressTracker& tracker, int fd, std::ostream& messages, bool countsLines)
    : m_tracker(tracker),
      m_fd(fd),
      m_countsLines(countsLines),
      m_messages(messages),
      m_messageBuffer(std::make_unique<MessageBuffer>(*this))
{
    try {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; })) {
                Draw(ProgressText(m_tracker.Read(), m_countsLines));
                m_drawn = true;
            }
        });
    } catch (const std::system_error&) {
        return;
    }
    m_messages.flush();
    m_messagesBefore = m_messages.rdbuf(m_messageBuffer.get());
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
    m_messages.rdbuf(m_messagesBefore);
    platform::WriteToStream(m_fd, m_messageBuffer->Rest());
}

void ProgressLine::WriteAbove(std::string_view lines)
{
    const std::lock_guard lock(m_mutex);
    if (m_drawn) Draw("");
    m_drawn = false;
    platform::WriteToStream(m_fd, lines);
}

void ProgressLine::Draw(const std::string& text) const
{
    // A progress line that cannot be written is no failure of the search.
    platform::WriteToStream(m_fd, "\r" + text + "\x1b[K");
}

}  // namespace quarnel::cli
