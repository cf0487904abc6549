// Reading offsets.
#include "core/values/offset_text.h"

#include <algorithm>
#include <charconv>

namespace quarnel {

std::optional<std::uint64_t> ParseOffset(std::string_view text)
{
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would take a sign of its own: the digits are checked first.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [base](char c) {
        return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
    if (!digits) return std::nullopt;
    std::uint64_t offset = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), offset, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return offset;
}

}  // namespace quarnel
