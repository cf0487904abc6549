// The reading of blocks, on the read-ahead thread or in Next(). A slot
// belongs to the reader until it is published and to the caller from then
// until it is released.
#include "core/block_reader.h"

#include <algorithm>

#include "core/large_buffer.h"
#include "core/search_result.h"

namespace quarnel {

struct BlockReader::Slot {
    Block block;
    std::vector<std::uint8_t*> data;
};

// All slots' buffers in one region, so that they can share huge pages.
struct BlockReader::Slots {
    std::size_t files;
    std::size_t bytesPerFile;
    LargeBuffer memory;
    Slot slot[kSlots];

    Slots(std::size_t fileCount, std::size_t bytes)
        : files(fileCount), bytesPerFile(bytes), memory(AllocateLargeBuffer(kSlots * fileCount * bytes))
    {
        for (std::uint32_t i = 0; i < kSlots; ++i) {
            for (std::size_t f = 0; f < files; ++f) {
                slot[i].data.push_back(memory.get() + (i * files + f) * bytesPerFile);
            }
        }
    }
};

void BlockReader::SlotsDelete::operator()(Slots* slots) const
{
    delete slots;
}

BlockReader::BlockReader(const Plan& plan, Memory& memory)
    : m_plan(plan),
      // A small search gets a small block: no more memory than its files.
      m_blockSize(static_cast<std::size_t>(
          std::min<std::uint64_t>(kBlockSize, std::max<std::uint64_t>(plan.length, 1)))),
      m_home(memory)
{
    const std::size_t bytes = m_blockSize + m_plan.overlap;
    if (memory && memory->files == m_plan.sources.size() && memory->bytesPerFile >= bytes) {
        m_slots = std::move(memory);
    } else {
        m_slots = Memory(new Slots(m_plan.sources.size(), bytes));
    }
    // One block needs no thread; and where no thread can be had (tight
    // limits), the blocks are read in Next() instead.
    if (m_plan.length > m_blockSize) {
        try {
            m_thread = std::thread([this] { ReadAhead(); });
        } catch (const std::system_error&) {}
    }
}

BlockReader::~BlockReader()
{
    if (m_thread.joinable()) {
        m_handoff.Stop();
        m_thread.join();
    }
    m_home = std::move(m_slots);
}

bool BlockReader::Next(Block& block)
{
    if (m_thread.joinable()) {
        block = m_slots->slot[m_handoff.AcquireFilled()].block;
    } else {
        Fill(0);
        block = m_slots->slot[0].block;
    }
    return block.data != nullptr;
}

void BlockReader::Release()
{
    if (m_thread.joinable()) m_handoff.Release();
}

void BlockReader::ReadAhead()
{
    for (;;) {
        const std::optional<std::uint32_t> free = m_handoff.AcquireFree();
        if (!free) return;
        Fill(*free);
        m_handoff.Publish();
        // A block without data tells the caller that nothing is left.
        if (!m_slots->slot[*free].block.data) return;
    }
}

void BlockReader::Fill(std::uint32_t index)
{
    Slot& slot = m_slots->slot[index];
    Block& block = slot.block;
    block = Block{};
    if (m_done) return;
    const std::vector<Source>& sources = m_plan.sources;
    if (m_plan.skipHoles && m_base < m_plan.length && m_base >= m_noHoleUntil) {
        std::uint64_t dataFrom = m_plan.length;
        for (const Source& source : sources) dataFrom = std::min(dataFrom, source.file->DataFrom(m_base));
        m_base = std::max(m_base, dataFrom);
        m_noHoleUntil = m_plan.length;
        for (const Source& source : sources)
            m_noHoleUntil = std::min(m_noHoleUntil, source.file->HoleFrom(m_base));
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_plan.length - m_base, m_blockSize));
    if (want == 0) {
        m_done = true;
        return;
    }
    // Every file's bytes for the block and the overlap past it. A file read
    // to its end that ends here ends the search; any other file that comes
    // up short fails it, unless the search ended before that offset.
    std::size_t end = want + m_plan.overlap;  // bytes every file gave
    std::size_t naturalEnd = end;
    std::optional<std::size_t> failed;
    std::size_t failedAt = end;
    for (std::size_t f = 0; f < sources.size(); ++f) {
        SearchFile& file = *sources[f].file;
        const std::size_t got = file.ReadAt(m_base, slot.data[f], want + m_plan.overlap);
        if (got == want + m_plan.overlap) continue;
        const std::error_code error = file.LastReadError();
        if (sources[f].toItsEnd && error == SearchError::EndedEarly) {
            naturalEnd = std::min(naturalEnd, got);
        } else if (got < failedAt) {
            failed = f;
            failedAt = got;
            block.error = error;
        }
        end = std::min(end, got);
    }
    if (failed && failedAt < naturalEnd) {
        block.failed = failed;
    } else {
        block.error.clear();
    }
    block.base = m_base;
    block.size = end > m_plan.overlap ? end - m_plan.overlap : 0;
    block.data = slot.data.data();
    m_base += want;
    // A block cut short is the last, whether the cut was a failure or an end.
    if (end < want + m_plan.overlap) m_done = true;
}

}  // namespace quarnel
