// The house's number column. Saving a report of hundreds of millions of
// lines is dominated by it, so numbers are written by hand, not by snprintf.
#include "core/values/number_column.h"

#include <algorithm>
#include <cstring>

namespace quarnel {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Collects the digits least significant first, then reverses them into out. The do-while writes
// "0" for zero, and 20 digits cover the largest uint64_t.
std::size_t WriteDecimal(char* out, std::uint64_t value)
{
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

// Works like WriteDecimal but in lowercase hex, zero-padded on the left up to minDigits. Sixteen
// digits cover any uint64_t, so minDigits must stay at most 16.
std::size_t WriteHex(char* out, std::uint64_t value, std::size_t minDigits)
{
    char digits[16];
    std::size_t count = 0;
    do {
        digits[count++] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count < minDigits) digits[count++] = '0';
    for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

}  // namespace

// Writes the decimal right-aligned in five places, then "(0x", at least four hex digits and ")".
// For example, 255 gives "  255(0x00ff)", 13 chars. The layout records where each number lies in
// out.
NumberColumnLayout WriteNumberColumnLayout(char* out, std::uint64_t value)
{
    char decimal[20];
    const std::size_t decimalDigits = WriteDecimal(decimal, value);
    std::size_t pos = 0;
    for (std::size_t pad = decimalDigits; pad < 5; ++pad) out[pos++] = ' ';
    NumberColumnLayout layout{};
    layout.decimalBegin = pos;
    std::memcpy(out + pos, decimal, decimalDigits);
    pos += decimalDigits;
    layout.decimalEnd = pos;
    std::memcpy(out + pos, "(0x", 3);
    pos += 3;
    layout.hexBegin = pos;
    pos += WriteHex(out + pos, value, 4);
    layout.hexEnd = pos;
    out[pos++] = ')';
    layout.size = pos;
    return layout;
}

namespace {

ByteColumns MakeByteColumns()
{
    ByteColumns columns{};
    for (std::size_t value = 0; value < 256; ++value) {
        char text[32];
        WriteNumberColumnLayout(text, value);
        // Every byte value comes out exactly 13 chars long (at most three decimal digits padded to
        // five, plus four hex digits), so the fixed 13-byte copy takes the whole column.
        std::memcpy(columns[value].data(), text, 13);
    }
    return columns;
}

}  // namespace

const ByteColumns kByteColumns = MakeByteColumns();

// Gives the same size WriteNumberColumnLayout would write, without writing. For example, 70000 has
// 5 decimal and 5 hex digits (11170), giving 5+3+5+1 = 14.
std::size_t NumberColumnWidth(std::uint64_t value)
{
    std::size_t decimal = 1, hex = 1;
    for (std::uint64_t rest = value; rest >= 10; rest /= 10) ++decimal;
    for (std::uint64_t rest = value; rest >= 16; rest /= 16) ++hex;
    return std::max<std::size_t>(decimal, 5) + 3 + std::max<std::size_t>(hex, 4) + 1;
}

std::size_t WriteNumberColumn(char* out, std::uint64_t value)
{
    return WriteNumberColumnLayout(out, value).size;
}

std::size_t AppendNumberColumn(std::string& out, std::uint64_t value)
{
    // Forty bytes is the widest column: 20 decimal digits, "(0x", 16 hex digits and ")".
    char text[40];
    const std::size_t size = WriteNumberColumn(text, value);
    out.append(text, size);
    return size;
}

}  // namespace quarnel
