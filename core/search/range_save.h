// Saving the ranges of two open files as CSV or JSON, with the care every
// save of the program takes: the old file stays as it was unless the whole
// new one is written. The compare window's "save the list" runs it, reading
// the files again so that the file holds every range, however many.
#pragma once

#include <cstdint>
#include <string>

#include "core/report/range_table_stream.h"
#include "core/report/results_file.h"
#include "core/search/range_scan.h"

namespace quarnel {

struct RangeSaveEnd {
    SaveOutcome saved;  // ok only when the file holds the whole table
    SearchResult scan;  // how reading the files went: a file that came up short is named here
};

// Writes the ranges of `files` with `mergeGap` to `path` as `format`,
// through a ResultsFileWriter. Tells `progress` (if any) after every block
// read and stops when it says so (ECANCELED, the old file as it was). A save
// in place (see ResultsFileWriter) holds the table in memory until the scan
// ends and writes it then. `temporary` is for tests.
[[nodiscard]] RangeSaveEnd SaveRangeTable(const RangeFiles& files, std::uint64_t mergeGap,
                                          RangeTableFormat format, const std::string& path,
                                          SearchProgress* progress, const KernelSet& kernels,
                                          TemporaryFile temporary = TemporaryFile::Unnamed);

}  // namespace quarnel
