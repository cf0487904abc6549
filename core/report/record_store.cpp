// Chunks in memory and in the file, which the platform layer makes in the
// system's temporary folder so that nothing outlives the program.
#include "core/report/record_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>

namespace quarnel {
namespace {

// Reads all `size` bytes at `offset`; the records were written there, so a
// short read is an error too.
std::error_code ReadAllAt(const platform::File& file, std::uint8_t* data, std::size_t size,
                          std::uint64_t offset)
{
    while (size > 0) {
        std::error_code error;
        const std::size_t got = platform::ReadAt(file, offset, data, size, error);
        if (error) return error;
        if (got == 0) return std::make_error_code(std::errc::io_error);
        data += got;
        size -= got;
        offset += got;
    }
    return {};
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
    const std::optional<std::uint64_t> memory = platform::PhysicalMemory();
    return memory ? *memory / 4 : std::uint64_t{1} << 30;
}

RecordStore::RecordStore(std::uint64_t memoryBudget) : m_budget(memoryBudget) {}

RecordStore::~RecordStore() = default;

bool RecordStore::MoveToFile(std::size_t index)
{
    if (m_fileFailed) return false;
    if (!m_file.IsOpen() && platform::OpenSpillFile(m_file)) {
        m_fileFailed = true;
        return false;
    }
    Chunk& chunk = m_chunks[index];
    if (platform::WriteAllAt(m_file, m_fileEnd, chunk.memory.get(), chunk.used)) {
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
    if (const std::error_code error =
            ReadAllAt(store.m_file, m_buffer.data(), end - position, chunk.fileOffset + position)) {
        throw std::system_error(error, "reading the report's records");
    }
    m_chunk = index;
    m_from = position;
    m_to = end;
    return m_buffer.data();
}

}  // namespace quarnel
