// The ranges scan: the block reader and the difference kernel give the
// differing offsets, the range builder makes ranges of them, and what lies
// past the common part is read on its own.
#include "core/search/range_scan.h"

#include <algorithm>
#include <vector>

#include "core/base/search_progress.h"
#include "core/io/search_file.h"
#include "core/kernels/kernel_set.h"
#include "core/report/report_sink.h"
#include "core/search/range_builder.h"

namespace quarnel {
namespace {

SearchResult ReadFailure(std::size_t input, std::error_code error)
{
    return {SearchStatus::ReadFailed, input, error};
}

// The size of a file read to its end: what lies past `from`, read until it ends.
std::optional<std::uint64_t> SizeByReading(const SearchFile& file, std::uint64_t from, std::error_code& error)
{
    std::vector<std::uint8_t> buffer(std::size_t{64} << 10);
    for (std::uint64_t at = from;;) {
        const std::size_t got = file.ReadAt(at, buffer.data(), buffer.size(), error);
        at += got;
        if (got < buffer.size()) {
            if (error == SearchError::EndedEarly) {
                error.clear();
                return at;
            }
            return std::nullopt;
        }
    }
}

// Reads what `range`'s head of one file lacks, up to the file's `size`.
std::error_code TopUpHead(const SearchFile& file, std::uint64_t size, std::uint64_t start,
                          std::array<std::uint8_t, kRangeHeadBytes>& head, std::uint8_t& headSize)
{
    const std::uint64_t from = start + headSize;
    if (headSize >= kRangeHeadBytes || from >= size) return {};
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kRangeHeadBytes - headSize, size - from));
    std::error_code error;
    const std::size_t got = file.ReadAt(from, head.data() + headSize, want, error);
    headSize = static_cast<std::uint8_t>(headSize + got);
    return got == want ? std::error_code{} : error;
}

}  // namespace

RangeScanEnd ScanRanges(const RangeFiles& files, std::uint64_t mergeGap, ReportSink& sink,
                        SearchProgress* progress, const KernelSet& kernels, BlockReader::Memory& memory)
{
    RangeScanEnd end;
    const auto outputFailed = [&](std::error_code error) {
        end.result = {SearchStatus::OutputFailed, std::nullopt, error};
        return end;
    };
    BlockReader::Plan plan;
    plan.sources = {{files.a, !files.sizeA}, {files.b, !files.sizeB}};
    std::uint64_t common = BlockReader::kToTheEnd;
    for (const std::optional<std::uint64_t>& size : {files.sizeA, files.sizeB}) {
        if (size) common = std::min(common, *size);
    }
    plan.length = common;
    // A file read to its end may end before `common`: then where the blocks
    // stop is where the common part ends, and no hole may be passed over.
    const bool toAnEnd = !files.sizeA || !files.sizeB;
    // Where both files have a hole every byte is an equal 0.
    plan.skipHoles = !toAnEnd;
    plan.mark = [kernel = kernels.bytes](std::uint64_t, const std::uint8_t* const* data, std::size_t count,
                                         std::uint64_t* masks) {
        kernel({ScanKind::Difference, 0, 0}, data[0], data[1], count, masks);
    };

    SearchProgressInfo told{0, common == BlockReader::kToTheEnd ? 0 : common, 0};
    const SearchResult cancelled{SearchStatus::Cancelled, std::nullopt, {}};
    if (progress && !progress->Continue(told)) {
        end.result = cancelled;
        return end;
    }
    RangeBuilder builder(mergeGap);
    std::uint64_t scanned = 0;
    {
        std::optional<BlockReader> reader;
        try {
            reader.emplace(plan, memory);
        } catch (const std::bad_alloc&) {
            return outputFailed(std::make_error_code(std::errc::not_enough_memory));
        }
        for (BlockReader::Block block; reader->Next(block); reader->Release()) {
            builder.Take(block.base, block.size, block.masks, block.data[0], block.data[1]);
            const std::span<const DiffRange> ready = builder.Ready();
            if (const std::error_code error = sink.AppendRanges({ready, block.base, block.size, block.masks}))
                return outputFailed(error);
            end.ranges += ready.size();
            for (const DiffRange& range : ready) end.differing += range.differing;
            builder.DropReady();
            if (block.failed) {
                end.result = ReadFailure(*block.failed, block.error);
                return end;
            }
            scanned = block.base + block.size;
            told.done = scanned;
            told.lines = builder.ClosedRanges();
            if (progress && !progress->Continue(told)) {
                end.result = cancelled;
                return end;
            }
        }
    }

    // The common part ends where the shorter file does (the blocks may stop
    // short of it at a hole both files end with).
    const std::uint64_t commonEnd = toAnEnd ? scanned : common;
    builder.EndCommon(commonEnd);
    std::uint64_t sizes[2] = {0, 0};
    const std::optional<std::uint64_t> given[2] = {files.sizeA, files.sizeB};
    const SearchFile* const opened[2] = {files.a, files.b};
    for (std::size_t f = 0; f < 2; ++f) {
        if (given[f]) {
            sizes[f] = *given[f];
            continue;
        }
        std::error_code error;
        const std::optional<std::uint64_t> size = SizeByReading(*opened[f], commonEnd, error);
        if (!size) {
            end.result = ReadFailure(f, error);
            return end;
        }
        sizes[f] = *size;
    }

    std::vector<DiffRange> last(builder.Closed().begin(), builder.Closed().end());
    for (DiffRange& range : last) {
        for (std::size_t f = 0; f < 2; ++f) {
            const std::error_code error =
                TopUpHead(*opened[f], sizes[f], range.start, f == 0 ? range.headA : range.headB,
                          f == 0 ? range.headSizeA : range.headSizeB);
            if (error) {
                end.result = ReadFailure(f, error);
                return end;
            }
        }
    }
    if (sizes[0] != sizes[1]) {
        const std::size_t longer = sizes[0] > sizes[1] ? 0 : 1;
        DiffRange rest;
        rest.start = commonEnd;
        rest.last = sizes[longer] - 1;
        rest.differing = rest.Length();
        rest.kind = longer == 0 ? RangeKind::OnlyA : RangeKind::OnlyB;
        const std::error_code error =
            TopUpHead(*opened[longer], sizes[longer], rest.start, longer == 0 ? rest.headA : rest.headB,
                      longer == 0 ? rest.headSizeA : rest.headSizeB);
        if (error) {
            end.result = ReadFailure(longer, error);
            return end;
        }
        last.push_back(rest);
    }
    if (const std::error_code error = sink.AppendRanges({last, commonEnd, 0, nullptr}))
        return outputFailed(error);
    end.ranges += last.size();
    for (const DiffRange& range : last) end.differing += range.differing;
    return end;
}

}  // namespace quarnel
