// The ranges search over two files already open: their common part read a
// block at a time, its differing offsets made into difference ranges, and the
// longer file's rest as a last range of its own kind. The searcher's ranges
// request runs it after the report's heading; the compare window runs it on
// the files it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <system_error>

#include "core/io/block_reader.h"
#include "core/search/search_result.h"

namespace quarnel {

class ReportSink;
class SearchFile;
class SearchProgress;
struct KernelSet;

// File A and file B, open, with the sizes they are read to; a size that is
// none reads the file to its end (a file of the kernel's whose size says
// nothing).
struct RangeFiles {
    SearchFile* a = nullptr;
    SearchFile* b = nullptr;
    std::optional<std::uint64_t> sizeA;
    std::optional<std::uint64_t> sizeB;
};

struct RangeScanEnd {
    SearchResult result;          // input: 0 for file A, 1 for file B
    std::uint64_t ranges = 0;     // ranges handed to the sink
    std::uint64_t differing = 0;  // their differing bytes
};

// Hands `sink` the ranges of `files` with `mergeGap`, in offset order, a
// block at a time (RangeBlock), then the longer file's rest, if any, as the
// last range (OnlyA or OnlyB), which never merges with a changed range. Tells
// `progress` (if any) after every block, with the ranges so far as lines,
// and stops when it says so. A file that comes up short, or whose bytes past
// the common part cannot be read, ends the scan as ReadFailed; a sink's
// error as OutputFailed (the caller tells it). Takes its blocks' memory from
// `memory`.
[[nodiscard]] RangeScanEnd ScanRanges(const RangeFiles& files, std::uint64_t mergeGap, ReportSink& sink,
                                      SearchProgress* progress, const KernelSet& kernels,
                                      BlockReader::Memory& memory);

}  // namespace quarnel
