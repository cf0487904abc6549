// The house's number column: a number as "%5lu(0x%04lx)" (at least five
// decimal digits' width, at least four hexadecimal digits), as every report
// shows offsets and byte values, written without printf.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quarnel {

// Appends `value` as "%5lu(0x%04lx)" to `out`: 65 gives "   65(0x0041)",
// 70000 gives "70000(0x11170)". Returns the number of characters appended.
std::size_t AppendNumberColumn(std::string& out, std::uint64_t value);
// The same into `out`, which must have room for 32 characters.
std::size_t WriteNumberColumn(char* out, std::uint64_t value);

// Where the column's parts lie, for a writer that advances the digits in
// place instead of writing each number anew.
struct NumberColumnLayout {
    std::size_t size, decimalBegin, decimalEnd, hexBegin, hexEnd;
};
// WriteNumberColumn, telling where the decimal and hexadecimal digits lie.
NumberColumnLayout WriteNumberColumnLayout(char* out, std::uint64_t value);

// The width of "%5lu(0x%04lx)" for `value`: 13 up to 65535, wider beyond.
[[nodiscard]] std::size_t NumberColumnWidth(std::uint64_t value);

// The 13 characters of each byte value's column, "%5lu(0x%04x)" of 0..255:
// a table, since a report's lines copy them by the billion.
using ByteColumns = std::array<std::array<char, 13>, 256>;
extern const ByteColumns kByteColumns;
[[nodiscard]] inline const char* ByteColumn(std::uint8_t value)
{
    return kByteColumns[value].data();
}

}  // namespace quarnel
