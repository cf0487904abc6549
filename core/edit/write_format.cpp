// Values to stored bytes and back, for the patch and probe commands.
#include "core/edit/write_format.h"

#include <cstdint>

#include "core/values/track_condition.h"
#include "core/values/track_format.h"

namespace quarnel {

EncodedValue EncodeValue(std::string_view whole, std::string_view text, const WriteFormat& format)
{
    EncodedValue encoded;
    // A number is parsed by ParseTypedNumber, which gives the type's bits or fills encoded.error.
    // On success the bytes are sized to exactly ValueSize(type) and the bits are stored in the
    // format's byte order.
    if (const auto* number = std::get_if<NumberFormat>(&format)) {
        const std::optional<std::uint64_t> bits = ParseTypedNumber(whole, text, number->type, encoded.error);
        if (!bits) return encoded;
        encoded.bytes.resize(ValueSize(number->type));
        StoreValueBits(reinterpret_cast<std::uint8_t*>(encoded.bytes.data()), number->type, number->order,
                       *bits);
        return encoded;
    }
    // The variant has only the two alternatives, so past the number branch it holds a TextFormat.
    const TextEncoding encoding = std::get<TextFormat>(format).encoding;
    std::string quoted = "'";
    // Each byte below 0x20, and 0x7F, becomes '?' so the error message stays on one line. Other
    // bytes, those of multi-byte UTF-8 characters included, pass through unchanged.
    for (const char c : whole) quoted += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    quoted += "': ";
    // An empty text is refused here, although EncodeText would accept it and give no bytes.
    if (text.empty()) {
        encoded.error = quoted + "the text is empty";
        return encoded;
    }
    EncodedText made = EncodeText(text, encoding);
    if (!made.Ok()) {
        encoded.error = quoted + made.error;
        return encoded;
    }
    encoded.bytes = std::move(made.bytes);
    return encoded;
}

std::string ShowValue(std::string_view bytes, const WriteFormat& format)
{
    if (const auto* number = std::get_if<NumberFormat>(&format)) {
        // Too few bytes show "?" instead of being read. Bytes beyond the type's size are not
        // looked at.
        if (bytes.size() < ValueSize(number->type)) return "?";
        const std::uint64_t bits =
            ReadValueBits(reinterpret_cast<const std::uint8_t*>(bytes.data()), number->type, number->order);
        return ValueText(number->type, bits);
    }
    return '"' + DecodeText(bytes, std::get<TextFormat>(format).encoding) + '"';
}

std::string ShowBytes(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string shown;
    // Each byte takes two digits and one separator, so n bytes need 3n - 1 characters: 0x4B, 0x04
    // gives "4b 04".
    shown.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (!shown.empty()) shown += ' ';
        const auto byte = static_cast<unsigned char>(c);
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 0xF];
    }
    return shown;
}

std::optional<std::size_t> FixedSize(const WriteFormat& format)
{
    // A text gives nullopt because its byte length depends on its content and encoding.
    if (const auto* number = std::get_if<NumberFormat>(&format)) return ValueSize(number->type);
    return std::nullopt;
}

}  // namespace quarnel
