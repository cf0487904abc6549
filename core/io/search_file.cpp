// Opening and reading a search file: large reads at offsets, no per-byte
// calls, and nothing that can block on a FIFO or a device.
#include "core/io/search_file.h"

#include "core/base/search_error.h"

namespace quarnel {

// Close comes first, so a failed open leaves the object closed rather than still holding the
// previous file. The kind is taken from the descriptor just opened, not from the path, so the
// check applies to the file actually opened. A directory gets is_a_directory; any other
// non-regular kind gets NotARegularFile. m_file is assigned only after every check passes, so on
// any failure IsOpen() stays false.
std::error_code SearchFile::Open(const std::string& path)
{
    Close();
    platform::File file;
    if (const std::error_code error = platform::OpenForReading(path, file)) return error;
    platform::FileStatus status;
    if (const std::error_code error = platform::Status(file, status)) return error;
    if (status.kind == platform::FileKind::Directory) return std::make_error_code(std::errc::is_a_directory);
    if (status.kind != platform::FileKind::Regular) return SearchError::NotARegularFile;
    m_file = std::move(file);
    return {};
}

void SearchFile::Close()
{
    m_file.CloseQuietly();
}

// The status is fetched fresh on each call, so the value follows a file that grows or shrinks. A
// closed file, or a failed status call, gives -1.
std::int64_t SearchFile::Length() const
{
    platform::FileStatus status;
    if (!m_file.IsOpen() || platform::Status(m_file, status)) return -1;
    return static_cast<std::int64_t>(status.size);
}

// A closed file falls through to Length(), which gives -1, so the answer is false.
bool SearchFile::ReadsToItsEnd() const
{
    if (m_file.IsOpen() && platform::IsMadeUpAsRead(m_file)) return true;
    return Length() == 0;
}

std::size_t SearchFile::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size,
                               std::error_code& error) const
{
    error.clear();
    if (!m_file.IsOpen()) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return 0;
    }
    // platform::ReadAt may return fewer bytes than asked, so the loop resumes at offset + done.
    // For example, with size 4096 and 1000 bytes left from offset, the first read gives 1000 and
    // the next gives 0. That sets EndedEarly, and 1000 is returned.
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = platform::ReadAt(m_file, offset + done, buffer + done, size - done, error);
        if (error) break;
        if (got == 0) {
            error = SearchError::EndedEarly;  // before the length taken at the start
            break;
        }
        done += got;
    }
    return done;
}

std::uint64_t SearchFile::DataFrom(std::uint64_t offset) const
{
    // A closed file, or a platform with no answer, gives `offset` itself, so the caller simply
    // reads from there.
    if (!m_file.IsOpen()) return offset;
    return platform::DataFrom(m_file, offset).value_or(offset);
}

std::uint64_t SearchFile::HoleFrom(std::uint64_t offset) const
{
    if (!m_file.IsOpen()) return offset;
    return platform::HoleFrom(m_file, offset).value_or(offset);
}

}  // namespace quarnel
