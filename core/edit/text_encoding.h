// The encodings a text is written in by the patch command: encoding a UTF-8
// text strictly (a character the encoding lacks is refused, never replaced)
// and decoding stored bytes for showing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

enum class TextEncoding : std::uint8_t { Cp932, Utf8, Utf16Le, Utf16Be };

// Every encoding, in the order the companion's help lists them.
inline constexpr TextEncoding kTextEncodings[] = {TextEncoding::Cp932, TextEncoding::Utf8,
                                                  TextEncoding::Utf16Le, TextEncoding::Utf16Be};

// The encoding named exactly "cp932", "utf-8", "utf-16le" or "utf-16be";
// empty for anything else.
[[nodiscard]] std::optional<TextEncoding> ParseTextEncoding(std::string_view name);
[[nodiscard]] std::string_view TextEncodingName(TextEncoding encoding);

// A text's bytes in an encoding, or why it has none.
struct EncodedText {
    std::string bytes;
    std::string error;  // empty when encoded; else one line of English, no line end
    [[nodiscard]] bool Ok() const { return error.empty(); }
};

// Encodes `utf8` into `encoding`, without a byte order mark or terminator.
// Refuses bytes that are no UTF-8 (a surrogate's or an overlong form
// included), and a character `encoding` cannot hold, naming the first one
// ("cp932 cannot hold 'é'"). An empty text encodes to no bytes.
[[nodiscard]] EncodedText EncodeText(std::string_view utf8, TextEncoding encoding);

// The text `bytes` hold in `encoding`, as UTF-8 for showing: what does not
// decode (a byte, an unpaired surrogate) and each control character is "?".
[[nodiscard]] std::string DecodeText(std::string_view bytes, TextEncoding encoding);

}  // namespace quarnel
