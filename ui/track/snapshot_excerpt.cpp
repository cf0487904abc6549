// Reading a few bytes of a snapshot with pread, a short read at the end of
// the file apart from a failed one.
#include "ui/track/snapshot_excerpt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Closes the descriptor however the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

SnapshotExcerpt ReadSnapshotExcerpt(const std::string& path, std::uint64_t begin, std::size_t length)
{
    SnapshotExcerpt excerpt;
    excerpt.begin = begin;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // A FIFO or a device would not give the bytes at an offset, or never end.
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        excerpt.status = ExcerptStatus::NotOpened;
        return excerpt;
    }
    excerpt.bytes.resize(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n =
            ::pread(file.Get(), excerpt.bytes.data() + got, length - got, static_cast<off_t>(begin + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            excerpt.status = ExcerptStatus::ReadFailed;
            break;
        }
        if (n == 0) break;  // the end of the file
        got += static_cast<std::size_t>(n);
    }
    excerpt.bytes.resize(got);
    return excerpt;
}
