// The reading of blocks. The read-ahead thread plans each block, reads the
// head of every file's span and marks the offsets whose bytes it has; the
// caller reads the tail in Next(), marks the rest and puts the block
// together. Without a thread, Next() does it all. A slot
// belongs to the reader until it is published and to the caller from then
// until it is released.
#include "core/io/block_reader.h"

#include <algorithm>

#include "core/base/search_error.h"
#include "core/io/large_buffer.h"

namespace quarnel {

namespace {

// The caller's share of a block's bytes, in sixteenths. It also scans the
// block, so it reads less than the thread that does nothing else; how much
// less depends on the scan (a difference costs less than a tracked value)
// and on how fast the page cache copies, so the share follows whichever
// side was kept waiting.
constexpr int kFirstCallerShare = 6;
constexpr int kLeastCallerShare = 1;
constexpr int kMostCallerShare = 8;
// Below this a block is not worth sharing.
constexpr std::size_t kSmallestSharedSpan = std::size_t{64} << 10;
constexpr std::size_t kPage = 4096;

}  // namespace

struct BlockReader::Slot {
    Block block;
    std::vector<std::uint8_t*> data;
    // The block as planned: its first offset, its length (0: nothing is
    // left), and where the caller's share of each file's span starts.
    std::uint64_t base = 0;
    std::size_t want = 0;
    std::size_t split = 0;
    // What each file gave from the start of its span, and why it gave less.
    std::vector<std::size_t> got;
    std::vector<std::error_code> errors;
    // The block's marks, those of offsets before `markedTo` made by the
    // read-ahead thread while the bytes it read were still in its cache.
    std::vector<std::uint64_t> masks;
    std::size_t markedTo = 0;
};

// All slots' buffers in one region, so that they can share huge pages.
struct BlockReader::Slots {
    std::size_t files;
    std::size_t bytesPerFile;
    std::size_t maskSets;
    LargeBuffer memory;
    Slot slot[kSlots];

    Slots(std::size_t fileCount, std::size_t bytes, std::size_t sets)
        : files(fileCount),
          bytesPerFile(bytes),
          maskSets(sets),
          memory(AllocateLargeBuffer(kSlots * fileCount * bytes))
    {
        for (std::uint32_t i = 0; i < kSlots; ++i) {
            for (std::size_t f = 0; f < files; ++f) {
                slot[i].data.push_back(memory.get() + (i * files + f) * bytesPerFile);
            }
            slot[i].got.resize(files);
            slot[i].errors.resize(files);
            slot[i].masks.resize((bytesPerFile + 63) / 64 * maskSets);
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
      m_blockSize(static_cast<std::size_t>(std::min<std::uint64_t>(
          kBlockSize, std::max<std::uint64_t>(plan.length - std::min(plan.start, plan.length), 1)))),
      m_home(memory),
      m_base(std::min(plan.start, plan.length))
{
    const std::size_t bytes = m_blockSize + m_plan.overlap;
    if (memory && memory->files == m_plan.sources.size() && memory->bytesPerFile >= bytes &&
        memory->maskSets == m_plan.maskSets) {
        m_slots = std::move(memory);
    } else {
        m_slots = Memory(new Slots(m_plan.sources.size(), bytes, m_plan.maskSets));
    }
    m_callerPointers.resize(m_plan.sources.size());
    m_readerPointers.resize(m_plan.sources.size());
    m_callerShare.store(kFirstCallerShare, std::memory_order_relaxed);
    m_shareReading = std::none_of(m_plan.sources.begin(), m_plan.sources.end(),
                                  [](const Source& source) { return source.toItsEnd; });
    // One block needs no thread; and where no thread can be had (tight
    // limits), the blocks are read in Next() instead.
    if (m_plan.length - m_base > m_blockSize) {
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
    block = Block{};
    if (m_callerDone) return false;
    Slot* slot = nullptr;
    if (m_thread.joinable()) {
        if (!m_handoff.AnyFilled()) MoveCallerShare(+1);
        slot = &m_slots->slot[m_handoff.AcquireFilled()];
    } else {
        slot = &m_slots->slot[0];
        if (PlanNext(*slot)) ReadSpan(*slot, 0, slot->split);
    }
    if (slot->want == 0) {
        m_callerDone = true;
        return false;
    }
    ReadSpan(*slot, slot->split, slot->want + m_plan.overlap);
    m_callerDone = Finish(*slot);
    if (m_plan.mark) {
        // The read-ahead thread's marks stand for a block cut after them;
        // one cut before them is marked again from its start.
        const std::size_t size = slot->block.size;
        Mark(*slot, slot->markedTo <= size ? slot->markedTo : 0, size, m_callerPointers);
        slot->block.masks = slot->masks.data();
    }
    block = slot->block;
    return true;
}

void BlockReader::Release()
{
    if (m_thread.joinable()) m_handoff.Release();
}

void BlockReader::ReadAhead()
{
    for (;;) {
        if (!m_handoff.AnyFree()) MoveCallerShare(-1);
        const std::optional<std::uint32_t> free = m_handoff.AcquireFree();
        if (!free) return;
        Slot& slot = m_slots->slot[*free];
        const bool planned = PlanNext(slot);
        if (planned) {
            ReadSpan(slot, 0, slot.split);
            // A file short of its head cuts this block, so it is the last.
            m_done = std::any_of(slot.got.begin(), slot.got.end(),
                                 [&](std::size_t got) { return got < slot.split; });
            // The offsets whose values lie wholly in the head.
            if (m_plan.mark && !m_done) {
                const std::size_t whole =
                    std::min(slot.want, slot.split > m_plan.overlap ? slot.split - m_plan.overlap : 0);
                Mark(slot, 0, whole / 64 * 64, m_readerPointers);
            }
        }
        m_handoff.Publish();
        // A slot planned empty tells the caller that nothing is left.
        if (!planned) return;
    }
}

bool BlockReader::PlanNext(Slot& slot)
{
    slot.want = 0;
    if (m_done) return false;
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
        return false;
    }
    const std::size_t span = want + m_plan.overlap;
    slot.base = m_base;
    slot.want = want;
    // A file read to its end is read by one thread only: the kernel's files
    // make up their content as they are read, from the start.
    const auto share = static_cast<std::size_t>(m_callerShare.load(std::memory_order_relaxed));
    slot.split =
        m_shareReading && span >= kSmallestSharedSpan ? span - span * share / 16 / kPage * kPage : span;
    std::fill(slot.got.begin(), slot.got.end(), std::size_t{0});
    slot.markedTo = 0;
    m_base += want;
    return true;
}

void BlockReader::MoveCallerShare(int step)
{
    int share = m_callerShare.load(std::memory_order_relaxed);
    while (share + step >= kLeastCallerShare && share + step <= kMostCallerShare &&
           !m_callerShare.compare_exchange_weak(share, share + step, std::memory_order_relaxed)) {}
}

void BlockReader::ReadSpan(Slot& slot, std::size_t from, std::size_t to) const
{
    if (from >= to) return;
    for (std::size_t f = 0; f < m_plan.sources.size(); ++f) {
        if (slot.got[f] < from) continue;  // short already: the rest is not needed
        const std::size_t got =
            m_plan.sources[f].file->ReadAt(slot.base + from, slot.data[f] + from, to - from, slot.errors[f]);
        slot.got[f] = from + got;
    }
}

void BlockReader::Mark(Slot& slot, std::size_t from, std::size_t to,
                       std::vector<const std::uint8_t*>& pointers) const
{
    if (from < to) {
        for (std::size_t f = 0; f < pointers.size(); ++f) pointers[f] = slot.data[f] + from;
        m_plan.mark(slot.base + from, pointers.data(), to - from,
                    slot.masks.data() + from / 64 * m_plan.maskSets);
    }
    slot.markedTo = std::max(slot.markedTo, to);
}

bool BlockReader::Finish(Slot& slot) const
{
    // A file read to its end that ends here ends the search; any other file
    // that comes up short fails it, unless the search ended before that
    // offset.
    const std::size_t span = slot.want + m_plan.overlap;
    // The last block's files may end up to `tail` bytes into its overlap.
    const bool last = m_plan.length != kToTheEnd && slot.base + slot.want == m_plan.length;
    const std::size_t needed = last ? span - std::min(m_plan.tail, m_plan.overlap) : span;
    for (std::size_t f = 0; f < m_plan.sources.size(); ++f) {
        std::size_t& got = slot.got[f];
        if (got >= needed && got < span && slot.errors[f] == SearchError::EndedEarly) {
            std::fill(slot.data[f] + got, slot.data[f] + span, std::uint8_t{0});
            got = span;
            slot.errors[f].clear();
        }
    }
    Block& block = slot.block;
    block = Block{};
    std::size_t end = span;  // bytes every file gave
    std::size_t naturalEnd = span;
    std::optional<std::size_t> failed;
    std::size_t failedAt = span;
    for (std::size_t f = 0; f < m_plan.sources.size(); ++f) {
        const std::size_t got = slot.got[f];
        if (got == span) continue;
        if (m_plan.sources[f].toItsEnd && slot.errors[f] == SearchError::EndedEarly) {
            naturalEnd = std::min(naturalEnd, got);
        } else if (got < failedAt) {
            failed = f;
            failedAt = got;
            block.error = slot.errors[f];
        }
        end = std::min(end, got);
    }
    if (failed && failedAt < naturalEnd) {
        block.failed = failed;
    } else {
        block.error.clear();
    }
    block.base = slot.base;
    block.size = end > m_plan.overlap ? end - m_plan.overlap : 0;
    block.data = slot.data.data();
    // A block cut short is the last, whether the cut was a failure or an end.
    return end < span;
}

}  // namespace quarnel
