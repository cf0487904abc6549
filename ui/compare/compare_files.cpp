// The compare window's files: opening, reading what the panes show, and
// noticing a change on disk.
#include "ui/compare/compare_files.h"

#include <QFileInfo>
#include <algorithm>

#include "ui/widgets/path_text.h"

namespace {

// What the panes read at once around what they ask for: a few screens of rows.
constexpr std::uint64_t kWindowMargin = 8 << 10;

}  // namespace

// Opens A then B in order, so a returned failure names the first side that could not be opened,
// and B is not tried when A fails.
CompareFiles::Opened CompareFiles::Open(const QString& pathA, const QString& pathB)
{
    // Closing first clears the sizes and both read windows, so no bytes of the former pair are
    // served for the new one.
    Close();
    const QString paths[2] = {pathA, pathB};
    for (int side : {kA, kB}) {
        m_paths[side] = paths[side];
        // The stamp is taken just before the open and kept for ChangedOnDisk to compare with
        // later.
        m_stamps[side] = StampOf(paths[side]);
        if (const std::error_code error = m_files[side].Open(PathBytes(paths[side]))) {
            // After a failure both files are closed again, and both paths are set even when A
            // failed before B's was stored, so Path reports what was asked for.
            Close();
            m_paths = {pathA, pathB};
            return {side, error};
        }
        // A negative length is clamped to 0, so that file shows as empty.
        m_sizes[side] = static_cast<std::uint64_t>(std::max<std::int64_t>(m_files[side].Length(), 0));
    }
    m_open = true;
    return {};
}

void CompareFiles::Close()
{
    for (quarnel::SearchFile& file : m_files) file.Close();
    m_open = false;
    m_sizes = {};
    m_windows = {};
}

std::uint64_t CompareFiles::Common() const
{
    // The bytes both files have: sizes 100 and 60 give 60.
    return std::min(m_sizes[kA], m_sizes[kB]);
}

std::uint64_t CompareFiles::Longer() const
{
    return std::max(m_sizes[kA], m_sizes[kB]);
}

std::vector<std::uint8_t> CompareFiles::Read(int side, std::uint64_t offset, std::size_t count)
{
    // Nothing is returned while closed, or from the size as opened onward, even if the file has
    // grown since.
    if (!m_open || offset >= m_sizes[side]) return {};
    const std::uint64_t end = std::min<std::uint64_t>(m_sizes[side], offset + count);
    Window& window = m_windows[side];
    // The disk is read only when the asked span does not lie wholly inside the kept window.
    if (offset < window.begin || end > window.begin + window.bytes.size()) {
        // With 8 << 10 = 8192: offset 10000, count 16 and size 20000 give a window from 1808 to
        // min(20000, 18208), that is 16400 bytes.
        const std::uint64_t begin = offset > kWindowMargin ? offset - kWindowMargin : 0;
        const std::uint64_t windowEnd = std::min<std::uint64_t>(m_sizes[side], end + kWindowMargin);
        window.begin = begin;
        window.bytes.resize(static_cast<std::size_t>(windowEnd - begin));
        std::error_code error;
        // A file that shrank or cannot be read shows as far as it was read.
        const std::size_t got = m_files[side].ReadAt(begin, window.bytes.data(), window.bytes.size(), error);
        // The window keeps only what was read, so a short read leaves it smaller.
        window.bytes.resize(got);
    }
    const std::uint64_t have = std::min<std::uint64_t>(end, window.begin + window.bytes.size());
    // After a short read the window may end at or before `offset`, and then nothing is returned.
    if (have <= offset) return {};
    const auto from = window.bytes.begin() + static_cast<std::ptrdiff_t>(offset - window.begin);
    return std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(have - offset));
}

quarnel::RangeFiles CompareFiles::Ranges()
{
    // Raw pointers into m_files, with the sizes as opened.
    return {&m_files[kA], &m_files[kB], m_sizes[kA], m_sizes[kB]};
}

CompareFiles::Stamp CompareFiles::StampOf(const QString& path)
{
    const QFileInfo info(path);
    // A missing file gets the default stamp, so one still missing compares equal and is not
    // reported again.
    if (!info.exists()) return {};
    return {true, info.size(), info.lastModified()};
}

std::array<bool, 2> CompareFiles::ChangedOnDisk() const
{
    std::array<bool, 2> changed{};
    // With no paths set at all, nothing counts as changed.
    if (m_paths[kA].isEmpty() && m_paths[kB].isEmpty()) return changed;
    for (int side : {kA, kB}) changed[side] = !(StampOf(m_paths[side]) == m_stamps[side]);
    return changed;
}
