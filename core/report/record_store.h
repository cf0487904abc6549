// The memory of a report's match records: chunks kept in memory up to a
// budget, and past it in a temporary file of their own, so that a report of
// any size fits. The file has no name (it goes with the process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/io/platform.h"

namespace quarnel {

// The memory a report's records may take before they go to a file: the
// environment variable QUARNEL_REPORT_MEMORY (bytes) when set, else a quarter
// of the machine's memory.
[[nodiscard]] std::uint64_t DefaultReportMemory();

class RecordStore {
public:
    explicit RecordStore(std::uint64_t memoryBudget);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Finishes the chunk being written (`used` bytes of it are records) and
    // starts a new one of at least `size` bytes, returning its memory. When
    // the budget is spent, or memory runs out, the finished chunk goes to the
    // file and its memory is used again. Throws std::bad_alloc when neither
    // memory nor the file can take more; the store is then as it was.
    std::uint8_t* StartChunk(std::size_t used, std::size_t size);

    [[nodiscard]] std::size_t ChunkCount() const { return m_chunks.size(); }

    // A reader's window on the chunks: bytes of a chunk in memory are read
    // where they are; bytes in the file are copied into the window's own
    // buffer. One window per reader, so readers on other threads do not meet.
    class Window {
    public:
        // The bytes of chunk `chunk` from `position` on, at least `least` of
        // them (fewer only where the chunk's records end), and up to the end
        // of the chunk's records when `ahead`.
        [[nodiscard]] const std::uint8_t* Bytes(const RecordStore& store, std::size_t chunk,
                                                std::size_t position, std::size_t least, bool ahead);

    private:
        std::vector<std::uint8_t> m_buffer;
        std::size_t m_chunk = SIZE_MAX;
        std::size_t m_from = 0, m_to = 0;  // the chunk's bytes the buffer holds
    };

    // Bytes in memory, and bytes in the file.
    [[nodiscard]] std::uint64_t MemoryBytes() const { return m_memoryBytes; }
    [[nodiscard]] std::uint64_t FileBytes() const { return m_fileEnd; }

private:
    struct Chunk {
        std::unique_ptr<std::uint8_t[]> memory;  // null once in the file
        std::uint64_t fileOffset = 0;
        std::size_t size = 0;  // capacity
        std::size_t used = 0;  // bytes of records, once finished
    };

    // Moves chunk `index` to the file; false when the file cannot take it.
    bool MoveToFile(std::size_t index);

    std::uint64_t m_budget;
    std::vector<Chunk> m_chunks;
    std::uint64_t m_memoryBytes = 0;
    platform::File m_file;  // the file, once needed
    bool m_fileFailed = false;
    std::uint64_t m_fileEnd = 0;
};

}  // namespace quarnel
