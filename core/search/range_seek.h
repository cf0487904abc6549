// Going to the next or the previous difference range from a place in two
// files, across any distance: the files are read from there at reading
// speed (forward through the block reader, backward a block at a time),
// never further than the answer needs.
#pragma once

#include <cstdint>
#include <optional>

#include "core/io/block_reader.h"
#include "core/search/range_scan.h"
#include "core/search/search_result.h"

namespace quarnel {

enum class SeekDirection : std::uint8_t {
    Next,     // the first range that starts after the place
    Previous  // the last range that starts before it: the start of the range
              // the place lies in, unless the place is that start
};

struct RangeSeekEnd {
    SearchResult result;  // input: 0 for file A, 1 for file B
    // The range's start; none when no range starts on that side of the place.
    std::optional<std::uint64_t> start;
};

// The start of the next or previous range of `files` (whose sizes must be
// given) from offset `from`, the ranges being those ScanRanges makes with
// `mergeGap`, the longer file's rest included. Tells `progress` after every
// block with the bytes read of the most it may read, and stops when it says so.
[[nodiscard]] RangeSeekEnd SeekRange(const RangeFiles& files, std::uint64_t from, std::uint64_t mergeGap,
                                     SeekDirection direction, SearchProgress* progress,
                                     const KernelSet& kernels, BlockReader::Memory& memory);

}  // namespace quarnel
