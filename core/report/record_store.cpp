// Chunks in memory and in the file. The file is made in the system's
// temporary folder without a name (O_TMPFILE), or named and removed at once
// where the folder's file system cannot do that.
#include "core/report/record_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace quarnel {
namespace {

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

int OpenSpillFile()
{
    const std::string folder = TemporaryFolder();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/quarnel-report-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            offset += static_cast<std::uint64_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool ReadAllAt(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got > 0) {
            data += got;
            size -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::uint64_t DefaultReportMemory()
{
    if (const char* text = std::getenv("QUARNEL_REPORT_MEMORY")) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long bytes = std::strtoull(text, &end, 10);
        if (errno == 0 && end != text && *end == '\0') return bytes;
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::uint64_t{1} << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
}

RecordStore::RecordStore(std::uint64_t memoryBudget) : m_budget(memoryBudget) {}

RecordStore::~RecordStore()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool RecordStore::MoveToFile(std::size_t index)
{
    if (m_fileFailed) return false;
    if (m_fd < 0) {
        m_fd = OpenSpillFile();
        if (m_fd < 0) {
            m_fileFailed = true;
            return false;
        }
    }
    Chunk& chunk = m_chunks[index];
    if (!WriteAllAt(m_fd, chunk.memory.get(), chunk.used, m_fileEnd)) {
        // What was written past m_fileEnd is not counted; the next try
        // writes over it.
        return false;
    }
    chunk.fileOffset = m_fileEnd;
    m_fileEnd += chunk.used;
    return true;
}

std::uint8_t* RecordStore::StartChunk(std::size_t used, std::size_t size)
{
    size = std::max<std::size_t>(size, 1);
    // Room first, so that a failure leaves the store as it was.
    if (m_chunks.size() == m_chunks.capacity()) m_chunks.reserve(m_chunks.capacity() * 2 + 16);
    if (!m_chunks.empty()) m_chunks.back().used = used;

    std::unique_ptr<std::uint8_t[]> memory;
    const bool overBudget = m_memoryBytes + size > m_budget;
    if (!overBudget) {
        try {
            memory = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        } catch (const std::bad_alloc&) {
            // Memory ran out before the budget: from here on the records go
            // to the file, and those in memory go there now, so that what
            // else the program needs (the index, the windows) finds memory.
            m_budget = 0;
            for (std::size_t i = 0; i + 1 < m_chunks.size(); ++i) {
                if (m_chunks[i].memory && MoveToFile(i)) {
                    m_chunks[i].memory.reset();
                    m_memoryBytes -= m_chunks[i].size;
                }
            }
        }
    }
    if (!memory) {
        // The finished chunk goes to the file, and its memory holds the new
        // one when it is large enough.
        if (!m_chunks.empty() && m_chunks.back().memory && MoveToFile(m_chunks.size() - 1)) {
            Chunk& finished = m_chunks.back();
            m_memoryBytes -= finished.size;
            if (finished.size >= size) {
                memory = std::move(finished.memory);
                size = finished.size;
            } else {
                finished.memory.reset();
            }
        }
    }
    if (!memory)
        memory = std::make_unique_for_overwrite<std::uint8_t[]>(size);  // throws when nothing is left
    Chunk chunk;
    chunk.memory = std::move(memory);
    chunk.size = size;
    m_memoryBytes += size;
    std::uint8_t* data = chunk.memory.get();
    m_chunks.push_back(std::move(chunk));
    return data;
}

const std::uint8_t* RecordStore::Window::Bytes(const RecordStore& store, std::size_t index,
                                               std::size_t position, std::size_t least, bool ahead)
{
    const Chunk& chunk = store.m_chunks[index];
    if (chunk.memory) return chunk.memory.get() + position;
    const std::size_t end = std::min(chunk.used, ahead ? chunk.used : position + least);
    if (index == m_chunk && position >= m_from && std::min(chunk.used, position + least) <= m_to) {
        return m_buffer.data() + (position - m_from);
    }
    m_buffer.resize(std::max(end - position, m_buffer.size()));
    if (!ReadAllAt(store.m_fd, m_buffer.data(), end - position, chunk.fileOffset + position)) {
        throw std::system_error(errno ? errno : EIO, std::generic_category(), "reading the report's records");
    }
    m_chunk = index;
    m_from = position;
    m_to = end;
    return m_buffer.data();
}

}  // namespace quarnel
