// The text lines of a report other than its match lines, as CP932: a path's
// line, the timestamp and the column headers.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "core/values/track_value.h"

namespace quarnel {

// A file's path as its report line: the path's UTF-8 converted to CP932,
// with one "?" for each character CP932 lacks, each byte that is no UTF-8
// and each control character.
[[nodiscard]] std::string PathLine(const std::string& path);

// The local time as "%s %s %02d %02d:%02d:%02d %4d" with English day and
// month names: "Sun Mar 07 09:05:03 1999" (the day with a leading zero).
[[nodiscard]] std::string TimestampLine(const std::tm& local);

// The one-column header, or the two-column one when `columns` > 1.
[[nodiscard]] std::string ColumnHeader(int columns);

// A tracking search's column header: the one-column header's "   オフセット|",
// then "ファイル1", "ファイル2"... each right-aligned over its value column.
[[nodiscard]] std::string TrackColumnHeader(ValueType type, std::size_t snapshots);
// A search of every type's: "   オフセット|", "型" and spaces over the
// type's field ("u32 le"), "|", then the captions right-aligned over value
// columns of `valueWidth`.
[[nodiscard]] std::string VariantColumnHeader(std::size_t valueWidth, std::size_t snapshots);
// A text search's: "   オフセット|", then the captions left-aligned over text
// columns of `columnWidth`.
[[nodiscard]] std::string TextColumnHeader(std::size_t columnWidth, std::size_t snapshots);

}  // namespace quarnel
