// The texts of difference ranges: the report's range lines and the lines
// around them, and the rows of the CSV and the objects of the JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/report/diff_range.h"

namespace quarnel {

// The name the CSV and JSON give a kind: "changed", "only_a" or "only_b".
[[nodiscard]] std::string_view RangeKindName(RangeKind kind);

// The report's column header over the range lines (CP932).
[[nodiscard]] std::string RangeColumnHeader();

// Appends one range's report line, without line end: its first and last
// offset in the house column joined by "-", "|", its length and the count of
// its differing bytes in ten columns each, then "|" and the first eight bytes
// of file A, "|" and those of file B, in hexadecimal ("--" where the file has
// no byte). ASCII, so it is its own CP932:
// "   16(0x0010)-   17(0x0011)|         2          2|41 42 43 44 45 46 47 48|41 00 43 44 45 46 47 48"
void AppendRangeLine(std::string& out, const DiffRange& range);

// The closing line of a finished ranges report (CP932):
// "相違範囲 <ranges> 個、相違バイト <differing> 個".
[[nodiscard]] std::string RangesClosingLine(std::uint64_t ranges, std::uint64_t differing);

// CSV (RFC 4180, CR LF): the header record, and one record per range with its
// first and last offset (inclusive), its length and its differing bytes in
// decimal, and its kind.
inline constexpr std::string_view kRangeCsvHeader = "start,end,length,differing,kind\r\n";
void AppendRangeCsvRow(std::string& out, const DiffRange& range);

// JSON: one object per range with the CSV's keys, numbers as numbers:
// {"start":16,"end":17,"length":2,"differing":2,"kind":"changed"}
void AppendRangeJson(std::string& out, const DiffRange& range);

}  // namespace quarnel
