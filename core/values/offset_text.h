// An offset as the companion's commands and rules take it: decimal, or 0x
// and hexadecimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarnel {

// Decimal digits, or "0x"/"0X" and hexadecimal digits, making up all of
// `text` and below 2^64; empty for anything else (a sign, a blank, nothing).
[[nodiscard]] std::optional<std::uint64_t> ParseOffset(std::string_view text);

}  // namespace quarnel
