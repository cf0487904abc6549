// The texts of a tracking search's values: decimal for CSV and conditions,
// fixed-width columns for the report's candidate lines, and the CSV rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/values/track_value.h"

namespace quarnel {

// The decimal text of a value given as its type's bits (see track_value.h):
// integers exactly ("-128", "18446744073709551615"); f32 and f64 in the
// shortest text that reads back as the same value of the type ("3.5", "1e+20",
// "-0"), "inf", "-inf", "nan" or "-nan".
[[nodiscard]] std::string ValueText(ValueType type, std::uint64_t bits);

// The characters of a value's report column, the same for every value of a
// type so that columns line up in a fixed-pitch font. Integers show the
// decimal right-aligned in the width of the type's longest value (at least 5,
// as the byte searches' columns), then the type's bits in hexadecimal with
// 2 digits per byte (at least 4): "%5lu(0x%04lx)" for u8 and u16, "%5ld" for
// s8, "%6ld" for s16, "%10lu(0x%08lx)" for u32, "%11ld" for s32, "%20lu(0x%016lx)"
// for u64, "%20ld" for s64, signed types' hexadecimal being their two's
// complement bits ("   -1(0x00ff)" for a s8 -1). f32 and f64 show ValueText
// right-aligned in 15 and 24 characters, the longest it can be.
[[nodiscard]] std::size_t ValueColumnWidth(ValueType type);
void AppendValueColumn(std::string& out, ValueType type, std::uint64_t bits);

// Appends one candidate's report line, without line end: the offset in the
// house column ("%5lu(0x%04lx)"), "|", then each snapshot's value column,
// separated by one space. ASCII, so it is its own CP932.
void AppendCandidateLine(std::string& out, std::uint64_t offset, ValueType type,
                         std::span<const std::uint64_t> values);

// CSV as RFC 4180 has it: fields separated by commas, records ended by CR LF,
// and a field holding a comma, a double quote, a CR or a LF written between
// double quotes with its double quotes doubled.
inline constexpr std::string_view kCsvLineEnd = "\r\n";
void AppendCsvField(std::string& out, std::string_view field);
// The header record: "offset", then one field per snapshot name (bytes as
// given, e.g. the UTF-8 of a file name).
void AppendCsvHeader(std::string& out, std::span<const std::string> snapshotNames);
// One candidate's record: the offset and each snapshot's value, in decimal.
void AppendCsvRow(std::string& out, std::uint64_t offset, ValueType type,
                  std::span<const std::uint64_t> values);

}  // namespace quarnel
