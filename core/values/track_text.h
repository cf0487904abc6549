// Text as a tracking search looks for it: the encodings a name may be stored
// in, a typed text turned into the bytes it is stored as, and stored bytes
// turned back into text to show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

enum class TextEncoding : std::uint8_t { Cp932, Utf8, Utf16Le, Utf16Be };

// Every encoding, in the order the companion's help and the window list them.
inline constexpr TextEncoding kTextEncodings[] = {TextEncoding::Cp932, TextEncoding::Utf8,
                                                  TextEncoding::Utf16Le, TextEncoding::Utf16Be};

// The encoding named exactly "cp932", "utf-8", "utf-16le" or "utf-16be";
// empty for anything else.
[[nodiscard]] std::optional<TextEncoding> ParseTextEncoding(std::string_view name);
// The name ParseTextEncoding takes, e.g. "utf-16le".
[[nodiscard]] std::string_view TextEncodingName(TextEncoding encoding);
// The bytes of one code unit: 2 for UTF-16, else 1. Aligned text searches
// look only at offsets that are multiples of it.
[[nodiscard]] constexpr std::size_t CodeUnitSize(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be ? 2 : 1;
}

// A text's bytes in an encoding, or why it has none.
struct EncodedText {
    std::string bytes;
    std::string error;  // empty when encoded; else one line of English, no line end
    [[nodiscard]] bool Ok() const { return error.empty(); }
};

// The bytes UTF-8 `text` is stored as in `encoding`, without a byte order
// mark or terminator; refused when `text` is no UTF-8 (a surrogate's or an
// overlong form included) or holds a character the encoding cannot store
// (CP932 lacks most of Unicode), naming the first one ("cp932 cannot hold
// 'é' (U+00E9)"). An empty text encodes to no bytes.
[[nodiscard]] EncodedText EncodeText(std::string_view utf8, TextEncoding encoding);

// Stored `bytes` read in `encoding`, as UTF-8 to show: one "?" for each byte
// (UTF-16: each code unit, or lone half of a pair) that does not decode, and
// for each control character or character that changes the writing
// direction, so that what is shown stays one line read left to right, as the
// report's path lines do.
[[nodiscard]] std::string DecodeText(std::string_view bytes, TextEncoding encoding);

}  // namespace quarnel
