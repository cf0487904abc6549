// Reads the blocks of a search's files in offset order, ahead of the caller
// on a thread of its own when there is more than one block, so that reading
// the next block and scanning this one overlap. The caller reads the tail of
// each block itself, and each thread marks the matches in what it read:
// copying out of the page cache is most of a search's time, two threads
// copy at once faster than one, and bytes just copied scan fastest on the
// processor that copied them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/io/slot_handoff.h"
#include "core/io/search_file.h"

namespace quarnel {

class BlockReader {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1024} << 10;
    static constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

    // One file of a search.
    struct Source {
        SearchFile* file = nullptr;
        // The file's size says nothing (a /proc file reads as 0 bytes): it is
        // read to its end, and its end ends the search instead of failing it.
        bool toItsEnd = false;
    };

    struct Plan {
        std::vector<Source> sources;
        // The offsets read: from `start` up to `length`, or kToTheEnd to
        // read until a file ends.
        std::uint64_t start = 0;
        std::uint64_t length = 0;
        // Bytes each block gives past its last offset, so that a value of
        // overlap + 1 bytes starting at any offset of the block is whole.
        std::size_t overlap = 0;
        // Bytes of that overlap which the last block of a plan with a length
        // may lack at the files' end: values of several sizes are read with
        // the widest's overlap, while `length` counts the offsets where the
        // narrowest is whole. Those bytes read as zeros; at most `overlap`.
        std::size_t tail = 0;
        // Pass over ranges where every file has a hole (reads as zeros).
        bool skipHoles = false;
        // Mask words per 64 offsets: a search that marks several things at
        // once (a value of several types) interleaves them.
        std::size_t maskSets = 1;
        // Marks the offsets base .. base + count - 1 that the search wants:
        // bit i % 64 of masks[(i / 64) * maskSets + set] for offset base + i,
        // with `data` one pointer per file to offset `base`. Called on either
        // thread for parts of a block (starting at multiples of 64), so it
        // must not keep state of its own. None: blocks are not marked.
        std::function<void(std::uint64_t base, const std::uint8_t* const* data, std::size_t count,
                           std::uint64_t* masks)>
            mark;
    };

    // The bytes of every file for offsets base .. base + size - 1 (and
    // `overlap` bytes past them), valid until Release().
    struct Block {
        std::uint64_t base = 0;
        std::size_t size = 0;
        // The file that came up short (it shrank, or a read failed) and why;
        // the block then holds the offsets before the failure and is the last.
        std::optional<std::size_t> failed;
        std::error_code error;
        const std::uint8_t* const* data = nullptr;  // one pointer per source
        // The plan's marks of offsets base .. base + size - 1, maskSets
        // words per 64 offsets.
        const std::uint64_t* masks = nullptr;
    };

    struct Slot;
    struct Slots;
    struct SlotsDelete {
        void operator()(Slots* slots) const;
    };
    // The memory of a reader's blocks. A caller that searches again keeps it
    // from one reader to the next: fresh memory costs a page fault per page,
    // which shows next to a search of a few hundred MiB.
    using Memory = std::unique_ptr<Slots, SlotsDelete>;

    // Takes its memory from `memory` when it fits the plan (or makes memory
    // the plan's size: little for small files) and gives it back there when
    // done. Throws std::bad_alloc when there is no memory for the blocks.
    BlockReader(const Plan& plan, Memory& memory);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Waits for the next block; false when none is left.
    [[nodiscard]] bool Next(Block& block);
    void Release();

private:
    static constexpr std::uint32_t kSlots = 3;

    // The next block's first offset and length, passing over holes; false
    // when nothing is left.
    bool PlanNext(Slot& slot);
    // Reads bytes from .. to of every file's span of the slot's block, for
    // the files that did not come up short before `from`.
    void ReadSpan(Slot& slot, std::size_t from, std::size_t to) const;
    // Marks the slot's offsets from .. to (`from` a multiple of 64), with
    // `pointers` as room for the files' pointers to `from`.
    void Mark(Slot& slot, std::size_t from, std::size_t to, std::vector<const std::uint8_t*>& pointers) const;
    // The slot's block from what every file gave; true when it is the last.
    bool Finish(Slot& slot) const;
    void ReadAhead();
    // Gives the caller a larger (+1) or smaller (-1) share of the next blocks.
    void MoveCallerShare(int step);

    Plan m_plan;
    std::size_t m_blockSize;
    Memory& m_home;
    Memory m_slots;
    std::uint64_t m_base = 0;
    std::uint64_t m_noHoleUntil = 0;    // no file has a hole before this offset
    bool m_done = false;                // the reading side planned its last block
    bool m_callerDone = false;          // the caller was given the last block
    std::atomic<int> m_callerShare{0};  // sixteenths of each block
    bool m_shareReading = true;         // the caller reads the tail of each block
    std::vector<const std::uint8_t*> m_callerPointers, m_readerPointers;
    SlotHandoff m_handoff{kSlots};
    std::thread m_thread;  // none: blocks are read in Next()
};

}  // namespace quarnel
