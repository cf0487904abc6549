// The read-ahead thread. A slot belongs to the reader until it is published
// and to the scanner from then until it is released.
#include "core/block_reader.h"

#include <algorithm>

#include "core/large_buffer.h"

namespace quarnel {

struct BlockReader::Slot {
    Block block;
    std::uint8_t* a = nullptr;
    std::uint8_t* b = nullptr;
};

// All slots' buffers in one region, so that they can share huge pages.
struct BlockReader::Slots {
    LargeBuffer memory = AllocateLargeBuffer(std::size_t{2} * kSlots * kBlockSize);
    Slot slot[kSlots];

    Slots()
    {
        for (std::uint32_t i = 0; i < kSlots; ++i) {
            slot[i].a = memory.get() + std::size_t{2} * i * kBlockSize;
            slot[i].b = slot[i].a + kBlockSize;
        }
    }
};

void BlockReader::SlotsDelete::operator()(Slots* slots) const
{
    delete slots;
}

BlockReader::BlockReader(SearchFile& a, SearchFile* b, std::uint64_t length, bool skipHoles, Memory& memory)
    : m_a(a), m_b(b), m_length(length), m_skipHoles(skipHoles), m_home(memory), m_slots(std::move(memory))
{
    if (!m_slots) m_slots = Memory(new Slots);
    m_thread = std::thread([this] { ReadAhead(); });
}

BlockReader::~BlockReader()
{
    m_handoff.Stop();
    m_thread.join();
    m_home = std::move(m_slots);
}

bool BlockReader::Next(Block& block)
{
    block = m_slots->slot[m_handoff.AcquireFilled()].block;
    return block.want != 0;
}

void BlockReader::Release()
{
    m_handoff.Release();
}

void BlockReader::ReadAhead()
{
    std::uint64_t base = 0;
    std::uint64_t noHoleUntil = 0;  // no file has a hole before this offset
    for (;;) {
        const std::optional<std::uint32_t> free = m_handoff.AcquireFree();
        if (!free) return;
        if (m_skipHoles && base < m_length && base >= noHoleUntil) {
            std::uint64_t dataFrom = m_a.DataFrom(base);
            if (m_b) dataFrom = std::min(dataFrom, m_b->DataFrom(base));
            base = std::max(base, std::min(dataFrom, m_length));
            noHoleUntil = m_a.HoleFrom(base);
            if (m_b) noHoleUntil = std::min(noHoleUntil, m_b->HoleFrom(base));
        }
        Slot& slot = m_slots->slot[*free];
        Block& block = slot.block;
        block = Block{};
        block.base = base;
        block.want = static_cast<std::size_t>(std::min<std::uint64_t>(m_length - base, kBlockSize));
        if (block.want == 0) {  // the end
            m_handoff.Publish();
            return;
        }
        block.a = slot.a;
        block.b = m_b ? slot.b : nullptr;
        block.gotA = m_a.ReadAt(base, slot.a, block.want);
        if (block.gotA < block.want) block.errorA = m_a.LastReadError();
        block.gotB = m_b ? m_b->ReadAt(base, slot.b, block.want) : block.want;
        if (block.gotB < block.want) block.errorB = m_b->LastReadError();
        m_handoff.Publish();
        if (block.gotA < block.want || block.gotB < block.want) return;  // the last block
        base += block.want;
    }
}

}  // namespace quarnel
