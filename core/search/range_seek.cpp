// Seeking ranges. A range starts at a differing offset with no differing
// offset among the mergeGap + 1 before it, so whether an offset starts one
// is known from the bytes around it, not from the whole file: forward, the
// first range seen from the place is checked against the bytes just before
// the place; backward, the differing offsets are walked down a run at a time
// until a run of more than mergeGap equal bytes lies below them.
#include "core/search/range_seek.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "core/base/search_progress.h"
#include "core/io/search_file.h"
#include "core/kernels/kernel_set.h"
#include "core/search/range_builder.h"

namespace quarnel {
namespace {

constexpr std::uint64_t kBlock = BlockReader::kBlockSize;

// Blocks of the common part read anywhere, on this thread, each with its
// differing offsets marked; the last one is kept, since a walk downward
// asks of the same block many times.
class MarkedBlocks {
public:
    MarkedBlocks(const RangeFiles& files, std::uint64_t common, const KernelSet& kernels,
                 SearchProgress* progress, SearchProgressInfo& told)
        : m_files(files), m_common(common), m_kernel(kernels.bytes), m_progress(progress), m_told(told)
    {}

    // The highest offset in floor .. below - 1 that differs (`differing`) or
    // is equal (!`differing`); none when there is none, or when the reading
    // failed or was stopped (Failed() then says so).
    std::optional<std::uint64_t> Last(bool differing, std::uint64_t below, std::uint64_t floor)
    {
        std::uint64_t top = std::min(below, m_common);
        while (top > floor) {
            const std::uint64_t base = (top - 1) / kBlock * kBlock;
            if (!Load(base)) return std::nullopt;
            const std::uint64_t bottom = std::max(floor, base);
            // Words from the top one down, the bits outside bottom .. top - 1 cleared.
            for (std::uint64_t end = top; end > bottom;) {
                const std::size_t word = static_cast<std::size_t>((end - 1 - base) / 64);
                const std::uint64_t wordBase = base + word * 64;
                std::uint64_t bits = differing ? m_masks[word] : ~m_masks[word];
                const unsigned high = static_cast<unsigned>(end - wordBase);  // 1..64
                if (high < 64) bits &= (std::uint64_t{1} << high) - 1;
                const unsigned low = bottom > wordBase ? static_cast<unsigned>(bottom - wordBase) : 0;
                bits &= ~((std::uint64_t{1} << low) - 1);
                if (bits != 0) return wordBase + 63 - static_cast<unsigned>(std::countl_zero(bits));
                end = std::max(bottom, wordBase);
            }
            top = bottom;
        }
        return std::nullopt;
    }

    [[nodiscard]] const SearchResult& Failed() const { return m_failed; }

private:
    bool Load(std::uint64_t base)
    {
        if (m_size > 0 && m_base == base) return true;
        if (!m_failed.Finished()) return false;
        const auto size = static_cast<std::size_t>(std::min(kBlock, m_common - base));
        m_a.resize(size);
        m_b.resize(size);
        m_masks.assign((size + 63) / 64, 0);
        const SearchFile* files[2] = {m_files.a, m_files.b};
        std::uint8_t* buffers[2] = {m_a.data(), m_b.data()};
        for (std::size_t f = 0; f < 2; ++f) {
            std::error_code error;
            if (files[f]->ReadAt(base, buffers[f], size, error) != size) {
                m_failed = {SearchStatus::ReadFailed, f, error};
                return false;
            }
        }
        m_kernel({ScanKind::Difference, 0, 0}, m_a.data(), m_b.data(), size, m_masks.data());
        m_base = base;
        m_size = size;
        m_told.done += size;
        if (m_progress && !m_progress->Continue(m_told)) {
            m_failed = {SearchStatus::Cancelled, std::nullopt, {}};
            m_size = 0;
            return false;
        }
        return true;
    }

    const RangeFiles& m_files;
    std::uint64_t m_common;
    MaskKernel m_kernel;
    SearchProgress* m_progress;
    SearchProgressInfo& m_told;
    std::uint64_t m_base = 0;
    std::size_t m_size = 0;
    std::vector<std::uint8_t> m_a, m_b;
    std::vector<std::uint64_t> m_masks;
    SearchResult m_failed;
};

// The lowest offset that may hold a differing byte that joins a range to
// one starting at `start`.
std::uint64_t JoinFloor(std::uint64_t start, std::uint64_t mergeGap)
{
    return start > mergeGap ? start - mergeGap - 1 : 0;
}

RangeSeekEnd SeekNext(const RangeFiles& files, std::uint64_t common, std::optional<std::uint64_t> rest,
                      std::uint64_t from, std::uint64_t mergeGap, SearchProgress* progress,
                      const KernelSet& kernels, BlockReader::Memory& memory)
{
    const auto restAfter = [&]() -> std::optional<std::uint64_t> {
        if (rest && *rest > from) return rest;
        return std::nullopt;
    };
    if (from + 1 >= common) return {{}, restAfter()};

    BlockReader::Plan plan;
    plan.sources = {{files.a, false}, {files.b, false}};
    plan.start = from + 1;
    plan.length = common;
    plan.skipHoles = true;
    plan.mark = [kernel = kernels.bytes](std::uint64_t, const std::uint8_t* const* data, std::size_t count,
                                         std::uint64_t* masks) {
        kernel({ScanKind::Difference, 0, 0}, data[0], data[1], count, masks);
    };
    SearchProgressInfo told{0, common - plan.start, 0};
    if (progress && !progress->Continue(told)) return {{SearchStatus::Cancelled, std::nullopt, {}}, {}};

    RangeBuilder builder(mergeGap);
    // Whether the first range seen is one of its own or the end of a range
    // that began at or before `from`.
    std::optional<bool> firstIsNew;
    std::optional<BlockReader> reader;
    try {
        reader.emplace(plan, memory);
    } catch (const std::bad_alloc&) {
        return {
            {SearchStatus::OutputFailed, std::nullopt, std::make_error_code(std::errc::not_enough_memory)},
            {}};
    }
    for (BlockReader::Block block; reader->Next(block); reader->Release()) {
        builder.Take(block.base, block.size, block.masks, block.data[0], block.data[1]);
        std::vector<std::uint64_t> starts;
        for (const DiffRange& range : builder.Closed()) starts.push_back(range.start);
        if (builder.Open()) starts.push_back(builder.Open()->start);
        if (!starts.empty() && !firstIsNew) {
            // Only the bytes up to `from`, which this scan did not read, can
            // join the first range to an earlier one.
            const std::uint64_t floor = JoinFloor(starts.front(), mergeGap);
            if (floor > from) {
                firstIsNew = true;
            } else {
                SearchProgressInfo probeTold{0, from + 1 - floor, 0};
                MarkedBlocks before(files, common, kernels, progress, probeTold);
                const std::optional<std::uint64_t> joined = before.Last(true, from + 1, floor);
                if (!before.Failed().Finished()) return {before.Failed(), {}};
                firstIsNew = !joined;
            }
        }
        if (firstIsNew) {
            const std::size_t wanted = *firstIsNew ? 0 : 1;
            if (starts.size() > wanted) return {{}, starts[wanted]};
        }
        if (block.failed) return {{SearchStatus::ReadFailed, *block.failed, block.error}, {}};
        told.done = block.base + block.size - plan.start;
        if (progress && !progress->Continue(told)) return {{SearchStatus::Cancelled, std::nullopt, {}}, {}};
    }
    return {{}, restAfter()};
}

RangeSeekEnd SeekPrevious(const RangeFiles& files, std::uint64_t common, std::optional<std::uint64_t> rest,
                          std::uint64_t from, std::uint64_t mergeGap, SearchProgress* progress,
                          const KernelSet& kernels)
{
    if (rest && *rest < from) return {{}, rest};
    SearchProgressInfo told{0, std::min(from, common), 0};
    if (progress && !progress->Continue(told)) return {{SearchStatus::Cancelled, std::nullopt, {}}, {}};
    MarkedBlocks blocks(files, common, kernels, progress, told);
    const auto failed = [&]() -> std::optional<RangeSeekEnd> {
        if (blocks.Failed().Finished()) return std::nullopt;
        return RangeSeekEnd{blocks.Failed(), {}};
    };
    std::optional<std::uint64_t> differing = blocks.Last(true, from, 0);
    if (const auto end = failed()) return *end;
    if (!differing) return {{}, {}};
    for (;;) {
        // Down the run of differing bytes, then past equal ones while they
        // are too few to part two ranges.
        const std::optional<std::uint64_t> equal = blocks.Last(false, *differing, 0);
        if (const auto end = failed()) return *end;
        const std::uint64_t runStart = equal ? *equal + 1 : 0;
        if (runStart == 0) return {{}, 0};
        differing = blocks.Last(true, runStart, JoinFloor(runStart, mergeGap));
        if (const auto end = failed()) return *end;
        if (!differing) return {{}, runStart};
    }
}

}  // namespace

RangeSeekEnd SeekRange(const RangeFiles& files, std::uint64_t from, std::uint64_t mergeGap,
                       SeekDirection direction, SearchProgress* progress, const KernelSet& kernels,
                       BlockReader::Memory& memory)
{
    if (!files.sizeA || !files.sizeB)
        return {{SearchStatus::NotOpened, std::nullopt, std::make_error_code(std::errc::invalid_argument)},
                {}};
    const std::uint64_t common = std::min(*files.sizeA, *files.sizeB);
    // The longer file's rest is a range of its own.
    const std::optional<std::uint64_t> rest =
        *files.sizeA != *files.sizeB ? std::optional<std::uint64_t>(common) : std::nullopt;
    return direction == SeekDirection::Next
               ? SeekNext(files, common, rest, from, mergeGap, progress, kernels, memory)
               : SeekPrevious(files, common, rest, from, mergeGap, progress, kernels);
}

}  // namespace quarnel
