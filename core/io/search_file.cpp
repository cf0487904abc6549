// Opening and reading a search file with plain descriptors: large reads, no
// per-byte calls, and nothing that can block on a FIFO or a device.
#include "core/io/search_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/search_error.h"

namespace quarnel {

std::error_code SearchFile::Open(const std::string& path)
{
    Close();
    // O_NONBLOCK keeps a FIFO with no writer from blocking the open; a regular
    // file reads the same with or without it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {errno, std::generic_category()};
    struct stat info {};
    std::error_code error;
    if (::fstat(fd, &info) != 0) {
        error = {errno, std::generic_category()};
    } else if (S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        error = SearchError::NotARegularFile;
    }
    if (error) {
        ::close(fd);
        return error;
    }
    m_fd = fd;
    return {};
}

void SearchFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::int64_t SearchFile::Length() const
{
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool SearchFile::ReadsToItsEnd() const
{
    struct statfs system {};
    if (m_fd >= 0 && ::fstatfs(m_fd, &system) == 0 &&
        (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC)) {
        return true;
    }
    return Length() == 0;
}

std::size_t SearchFile::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size,
                               std::error_code& error) const
{
    error.clear();
    if (m_fd < 0) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return 0;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            error = SearchError::EndedEarly;  // before the length taken at the start
            break;
        } else if (errno != EINTR) {
            error = {errno, std::generic_category()};
            break;
        }
    }
    return done;
}

std::uint64_t SearchFile::DataFrom(std::uint64_t offset) const
{
    if (m_fd < 0) return offset;
    const off_t data = ::lseek(m_fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) return static_cast<std::uint64_t>(data);
    if (errno != ENXIO) return offset;
    // No data after `offset`: a hole up to the end of the file, if the file
    // still reaches that far.
    const std::int64_t size = Length();
    return size > 0 && static_cast<std::uint64_t>(size) > offset ? static_cast<std::uint64_t>(size) : offset;
}

std::uint64_t SearchFile::HoleFrom(std::uint64_t offset) const
{
    if (m_fd < 0) return offset;
    const off_t hole = ::lseek(m_fd, static_cast<off_t>(offset), SEEK_HOLE);
    return hole >= 0 ? static_cast<std::uint64_t>(hole) : offset;
}

}  // namespace quarnel
