// The compare window's long work, each run on a worker thread under the
// progress runner (the dialog past 0.3 s, Escape or 中止 to stop): going to
// the next or previous difference range, and saving the ranges as CSV.
#pragma once

#include <cstdint>

#include "core/io/block_reader.h"
#include "core/search/range_seek.h"

class CompareFiles;
class QWidget;
class SaveDialog;
namespace quarnel {
class ProgressTracker;
class SearchProgress;
}  // namespace quarnel

// Where the next or previous range starts from `from`, by SeekRange over
// `files` with `mergeGap`. `hook` (reporting to `tracker`, or `tracker`
// itself) is told after every block; the runner watches `tracker`.
[[nodiscard]] quarnel::RangeSeekEnd SeekWithProgress(QWidget* parent, CompareFiles& files, std::uint64_t from,
                                                     std::uint64_t mergeGap, quarnel::SeekDirection direction,
                                                     quarnel::ProgressTracker& tracker,
                                                     quarnel::SearchProgress& hook,
                                                     quarnel::BlockReader::Memory& memory);

// Asks for a file name with `dialog` and saves every range of `files` with
// `mergeGap` there as the companion's CSV (reading the files again), telling
// the user how it ended unless it was saved. Returns 0 when saved, 1 when
// cancelled, stopped or failed.
[[nodiscard]] int SaveRangesAsCsv(QWidget* parent, SaveDialog& dialog, CompareFiles& files,
                                  std::uint64_t mergeGap, quarnel::ProgressTracker& tracker,
                                  quarnel::SearchProgress& hook);
