// Findings and rules as people and scripts read them: the companion's lines,
// the CSV, and the pieces the windows show.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/checksum/checksum_finder.h"

namespace quarnel {

// "12(0x000c)..28(0x001c)", "12(0x000c)..end" or "all".
[[nodiscard]] std::string RangeText(const ChecksumRule& rule);
// "4 be", "2 le", "1": the field's bytes and order.
[[nodiscard]] std::string FieldText(const ChecksumRule& rule);
// The note under a finding, or empty: where else the range's free end may
// lie, and how many more ranges were not listed.
[[nodiscard]] std::string AlsoText(const ChecksumFinding& finding);

// The companion's report: a heading with the snapshots' count, a column
// header and a line per finding with its notes below, lines ending in LF;
// or one line saying nothing was found.
[[nodiscard]] std::string FindingsReport(const FindResult& result, std::size_t snapshots);

// "offset,width,order,algorithm,first,last,changed,spec" and a row per
// finding, decimal, first and last empty for all and last for a range to the
// end; each line ending in `lineEnd`.
[[nodiscard]] std::string FindingsCsv(std::span<const ChecksumFinding> findings, std::string_view lineEnd);

// Why nothing was found, in one line of English.
[[nodiscard]] std::string NothingFoundText(const FindResult& result);

}  // namespace quarnel
