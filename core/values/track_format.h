// The texts of a tracking search's values: decimal for CSV and conditions,
// fixed-width columns for the report's candidate lines, and the CSV rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/values/track_query.h"
#include "core/values/track_text.h"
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

// A search of every type: each candidate line names its type and byte order
// after the offset, "u32 le", "u16 be" and for one-byte types "u8  -" (the
// name left-aligned in 3 characters, a space, the order in 2), and shows its
// values right-aligned in `valueWidth` characters each, the widest column of
// the types searched, so that every line's columns line up.
inline constexpr std::size_t kVariantFieldWidth = 6;
[[nodiscard]] std::string_view OrderName(const ValueVariant& variant);  // "le", "be" or "-"
[[nodiscard]] std::size_t VariantValueWidth(std::span<const ValueVariant> variants);
void AppendVariantCandidateLine(std::string& out, std::uint64_t offset, const ValueVariant& variant,
                                std::size_t valueWidth, std::span<const std::uint64_t> values);

// A text search: each snapshot's text as DecodeText shows it, in CP932 ("?"
// for what CP932 lacks), left-aligned in `columnWidth` characters, which is
// at least the text's length in bytes: no decoded text is wider in CP932.
[[nodiscard]] std::size_t TextColumnWidth(std::size_t textBytes, std::size_t snapshots);
void AppendTextCandidateLine(std::string& out, std::uint64_t offset, TextEncoding encoding,
                             std::size_t columnWidth, std::span<const std::string_view> texts);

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
// A search of every type: "offset,type,order", then the snapshots; each row
// names its type and order ("u32,le", "u8,-") after the offset.
void AppendVariantCsvHeader(std::string& out, std::span<const std::string> snapshotNames);
void AppendVariantCsvRow(std::string& out, std::uint64_t offset, const ValueVariant& variant,
                         std::span<const std::uint64_t> values);
// A text search's row: the offset, then each snapshot's text as DecodeText
// shows it, in UTF-8.
void AppendTextCsvRow(std::string& out, std::uint64_t offset, TextEncoding encoding,
                      std::span<const std::string_view> texts);

}  // namespace quarnel
