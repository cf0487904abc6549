// The text column of the compare window's panes: the bytes of the rows in
// sight read as characters, one cell per byte, in the encoding the user
// chose. A character of several bytes stands in the cell of its first byte
// and leaves the cells of the others empty.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class TextEncoding : std::uint8_t {
    Cp932,  // Shift_JIS as Windows has it: ASCII, half-width katakana, two-byte characters
    Ascii,  // printable ASCII only
    Utf8
};

struct TextCell {
    // What the cell shows: a character, "." for a byte that is none, or
    // nothing for a byte that belongs to the character before it.
    QString text;
    // Cells the character takes in the fixed-pitch font (a full-width one two).
    int width = 1;
};

// One cell per byte of the first `shown` bytes of `bytes`; the bytes past
// them only complete a character that starts within.
[[nodiscard]] std::vector<TextCell> DecodeCells(std::span<const std::uint8_t> bytes, std::size_t shown,
                                                TextEncoding encoding);
