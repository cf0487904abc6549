// The table of code page 932 that both systems convert with, so that a report
// is the same bytes on Linux and Windows: made by scripts/make-cp932-table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel::cp932 {

// Two-byte codes: lead bytes 0x81..0x9F and 0xE0..0xFC, trail bytes
// 0x40..0xFC; the character of each, 0 where the code has none.
inline constexpr int kLeadBytes = 31 + 29;
inline constexpr int kTrailFirst = 0x40;
inline constexpr int kTrailBytes = 0xFC - kTrailFirst + 1;
extern const std::uint16_t kDoubleByte[kLeadBytes * kTrailBytes];

// A character (above U+007F) and its code: one byte, or two as lead << 8 | trail.
struct Encoding {
    std::uint16_t character;
    std::uint16_t code;
};
// Sorted by character.
extern const Encoding kEncodings[];
extern const std::size_t kEncodingCount;

}  // namespace quarnel::cp932
